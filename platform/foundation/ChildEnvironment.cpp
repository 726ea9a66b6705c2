#include "platform/foundation/ChildEnvironment.h"

#include <algorithm>
#include <string_view>

extern char** environ;

namespace platform {

void ChildEnvironment::keep() {
    entries();
}

const std::vector<std::string>& ChildEnvironment::entries() {
    static const std::vector<std::string> kept = [] {
        std::vector<std::string> all;
        // A launch's startup-notification id is this program's: a child handed it would answer
        // for a launch that is not its own (and the window's toolkit has taken it by then).
        for (char** e = environ; e && *e; ++e) {
            const std::string_view entry(*e);
            if (entry.starts_with("DESKTOP_STARTUP_ID=") || entry.starts_with("DESKTOP_AUTOSTART_ID="))
                continue;
            all.emplace_back(entry);
        }
        return all;
    }();
    return kept;
}

std::vector<char*> ChildEnvironment::forSpawn(std::initializer_list<std::string_view> leaveOut) {
    std::vector<char*> out;
    for (const std::string& entry : entries()) {
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
        out.push_back(const_cast<char*>(entry.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace platform
