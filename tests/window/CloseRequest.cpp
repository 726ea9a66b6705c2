/*
 * Sends the window the close request a window manager sends: a WM_PROTOCOLS client message
 * carrying WM_DELETE_WINDOW. It opens the named display, sends, flushes and closes it again within
 * each call, returning false when the display cannot be opened.
 */
#include "tests/window/CloseRequest.h"

#include <X11/Xlib.h>

namespace quillora::test {

bool sendCloseRequest(const std::string& display, unsigned long window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const int sent = XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    return sent != 0;
}

} // namespace quillora::test
