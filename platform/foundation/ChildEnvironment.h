#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The environment the program was started with, which is what the programs it starts are given.
// The program sets a few variables for itself (the window's renderer) at its entry, before any
// thread runs, and never after: a change beside another thread's reading is not safe. So a child
// is handed this copy rather than the process's environment.
class ChildEnvironment {
public:
    // Keeps the environment as it is now. Called at the program's entry before it sets anything;
    // without it, the first use keeps it.
    static void keep();
    // "NAME=value" each, as the program was given them, less the launch's startup-notification
    // ids (DESKTOP_STARTUP_ID, DESKTOP_AUTOSTART_ID), which are this program's alone.
    static const std::vector<std::string>& entries();
    // For posix_spawn: the entries less those naming one of `leaveOut`, then a null pointer. The
    // pointers stay valid for the life of the process.
    static std::vector<char*> forSpawn(std::initializer_list<std::string_view> leaveOut = {});
};

} // namespace platform
