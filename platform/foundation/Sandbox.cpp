#include "platform/foundation/Sandbox.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"

namespace platform {

namespace {
std::filesystem::path& rootPath() {
    static std::filesystem::path root;
    return root;
}

std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

std::optional<std::string> Sandbox::setRoot(const std::filesystem::path& root) {
    rootPath() = root;
    std::optional<std::string> first;
    for (const auto& folder : {root / "Documents", root / "tmp", root / "Library" / "Preferences"})
        if (auto why = makeFolder(folder); why && !first) first = std::move(why);
    return first;
}

std::optional<std::string> Sandbox::makeFolder(const std::filesystem::path& folder) {
    auto error = NSFileManager::defaultManager().createDirectoryAtPath_withIntermediateDirectories(
        folder.string(), true);
    if (!error) return std::nullopt;
    const int err = error->domain == NSPOSIXErrorDomain ? static_cast<int>(error->code) : ENOENT;
    // The making stopped at the first folder on the way that is not there as a folder.
    std::filesystem::path at;
    for (const auto& part : folder) {
        at /= part;
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
    }
    return at.string() + ": " + std::strerror(err);
}

const std::filesystem::path& Sandbox::root() {
    if (rootPath().empty()) {
        auto root = defaultRoot();
        if (!root) fatalError("There is no home folder to keep the application's data in.");
        setRoot(*root);
    }
    return rootPath();
}

std::filesystem::path Sandbox::documents() {
    return root() / "Documents";
}
std::filesystem::path Sandbox::tmp() {
    return root() / "tmp";
}
std::filesystem::path Sandbox::preferences() {
    return root() / "Library" / "Preferences";
}

std::optional<std::filesystem::path> Sandbox::defaultRoot() {
    if (const char* home = std::getenv("QUILLORA_HOME"); home && *home) return home;
    // A relative value would put the data wherever the program happens to be started, one folder
    // per working directory: ignored, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "quillora";
    auto home = homeFolder();
    if (!home) return std::nullopt;
    return *home / ".local" / "share" / "quillora";
}

std::optional<std::filesystem::path> Sandbox::homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    // A service or a cron job may run without HOME: the account's own home is still known.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

void registerSharedInstanceReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

void resetSharedInstances() {
    for (auto& reset : resets())
        reset();
}

} // namespace platform
