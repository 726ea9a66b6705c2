#include "cli/TerminationWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>

#include "platform/desktop/TerminationSignals.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/uikit/UIApplication.h"

namespace quillora::cli {

using platform::TerminationSignals;
using platform::ThreadStart;

namespace {

constexpr int kNoneReadable = -2;

// Waits until one of `fds` (those not -1) is readable; its index, or -1 on an error. With a
// timeout (milliseconds) kNoneReadable once it has passed.
int awaitReadable(std::initializer_list<int> fds, int timeout = -1) {
    pollfd polled[2];
    nfds_t count = 0;
    int indexOf[2] = {-1, -1};
    int index = 0;
    for (int fd : fds) {
        if (fd >= 0 && count < 2) {
            indexOf[count] = index;
            polled[count++] = pollfd{fd, POLLIN, 0};
        }
        ++index;
    }
    while (true) {
        const int n = poll(polled, count, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && timeout >= 0) return kNoneReadable;
        if (n <= 0) return -1;
        for (nfds_t i = 0; i < count; ++i)
            if (polled[i].revents) return indexOf[i];
    }
}

// Waits until standard input or the end is readable, as awaitReadable does; on the real clock the
// run loop turns meanwhile (the countdown, the partials, a timer), as it does between two touches
// in the window. Whether standard input is the one readable.
// Without a thread to wait in (the process at its limit of threads), the main thread waits on the
// input and the end itself, no longer than until the loop's next deadline, and turns the loop in
// between: what falls due runs on time, and what another thread posts within a short slice.
int awaitInputOnLoop(platform::RunLoop& loop) {
    constexpr double kSlice = 0.02;
    while (true) {
        loop.runUntilIdle();
        double wait = kSlice;
        if (auto next = loop.nextDeadline()) wait = std::clamp(*next - loop.now(), 0.0, kSlice);
        const int ready =
            awaitReadable({STDIN_FILENO, TerminationSignals::fd()}, static_cast<int>(std::ceil(wait * 1000)));
        if (ready != kNoneReadable) return ready;
    }
}

bool awaitInput() {
    auto& loop = platform::RunLoop::main();
    if (loop.isVirtual()) return awaitReadable({STDIN_FILENO, TerminationSignals::fd()}) == 0;
    std::atomic<int> readable{kNoneReadable};
    std::string why;
    auto waiter = ThreadStart::start(
        [&] {
            readable = awaitReadable({STDIN_FILENO, TerminationSignals::fd()});
            loop.schedule(0, [] {}); // wakes the loop to look
        },
        &why);
    if (!waiter) {
        static bool told = false;
        if (!told)
            platform::console().print("The script's input is read on the main thread: " +
                                      ThreadStart::failure(why));
        told = true;
        readable = awaitInputOnLoop(loop);
    }
    while (readable == kNoneReadable)
        loop.runUntil([&] { return readable != kNoneReadable; }, 3600);
    if (waiter) waiter->join();
    // What the waiter woke the loop with, and what came due meanwhile, runs before the line.
    loop.runUntilIdle();
    return readable == 0;
}

} // namespace

TerminationWatch::TerminationWatch() {
    const int signalled = TerminationSignals::fd();
    if (signalled < 0 || pipe2(quit_, O_CLOEXEC) != 0) return;
    std::string why;
    auto watcher = ThreadStart::start(
        [signalled, quit = quit_[0]] {
            if (awaitReadable({signalled, quit}) != 0) return;
            // On the main thread, inside whatever wait it is in: that wait ends. A wait for a worker
            // ends too, within the time the termination gives its workers, so that a worker that never
            // answers cannot hold up the end.
            auto& loop = platform::RunLoop::main();
            loop.endExternalWaitsWithin(platform::UIApplication::kTerminationWait);
            loop.schedule(0, [&loop] { loop.stop(); });
        },
        &why);
    if (watcher) {
        thread_ = std::move(*watcher);
    } else {
        // The end is still heard where the script waits for its input, between two lines.
        platform::console().print("The end from outside is heard between lines only: " +
                                  ThreadStart::failure(why));
    }
}

TerminationWatch::~TerminationWatch() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(quit_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : quit_)
        if (fd >= 0) close(fd);
}

TerminationWatch::InputBuffer::int_type TerminationWatch::InputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // A person typing a script, or a pipe left open: the end does not wait for the next line.
    if (TerminationSignals::requested() || !awaitInput() || TerminationSignals::requested())
        return traits_type::eof();
    ssize_t got;
    do
        got = read(STDIN_FILENO, buffer_, sizeof buffer_);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

} // namespace quillora::cli
