/*
 * Holds the test switch that makes thread starts fail, and the wording of a failed start.
 */
#include "platform/foundation/ThreadStart.h"

#include <atomic>

#include "platform/foundation/Sandbox.h"

namespace platform {

namespace {
std::atomic<bool> refusing{false};
} // namespace

std::string ThreadStart::failure(const std::string& why) {
    return "no thread could be made (" + why + ")";
}

void ThreadStart::refuseForTesting(bool refuse) {
    // The reset is registered on the first call only, so every later test starts with threads
    // allowed again.
    static const bool registered = [] {
        registerSharedInstanceReset([] { refusing = false; });
        return true;
    }();
    (void)registered;
    refusing = refuse;
}

bool ThreadStart::refused() {
    return refusing;
}

} // namespace platform
