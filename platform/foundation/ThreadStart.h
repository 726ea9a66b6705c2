#pragma once
// Every thread of the program is started here. A process at its limit of threads (a pids cgroup)
// or of address space (ulimit -v) cannot have another: std::thread throws, and a throw nobody
// catches aborts the program with whatever it had not saved. Here that failure is a value its
// caller tells and works around, and tests can refuse threads as such a limit does.

#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

class ThreadStart {
public:
    // A thread running `body` (given a std::stop_token when it takes one), or none, with `why` set
    // to the system's reason, when no thread could be made.
    template <typename Body>
    static std::optional<std::jthread> start(Body&& body, std::string* why = nullptr) {
        try {
            if (refused())
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::jthread(std::forward<Body>(body));
        } catch (const std::system_error& error) {
            if (why) *why = error.code().message();
            return std::nullopt;
        }
    }
    // How a failed start is told: "no thread could be made (WHY)".
    static std::string failure(const std::string& why);

    // Tests: while set, every start fails as at the limit of threads. Each test starts without it.
    static void refuseForTesting(bool refuse);
    static bool refused();
};

} // namespace platform
