// Where the data folder is when none is given: the XDG rules' folders, a relative one ignored, so
// that runs started from two folders keep one data folder.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Sandbox.h"

using platform::Sandbox;

namespace {

// Sets (or, with none, unsets) environment variables for the life of the object.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            saved_[name] = before ? std::optional<std::string>(before) : std::nullopt;
            set(name, value);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : saved_)
            set(name, value);
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace

TEST(SandboxTest, ARelativeDataOrHomeFolderIsIgnored) {
    const passwd* account = getpwuid(geteuid());
    ASSERT_TRUE(account && account->pw_dir && account->pw_dir[0] == '/');
    const std::string own = account->pw_dir;
    struct Case {
        std::optional<std::string> home, data;
        std::string root;
    };
    const Case cases[] = {
        {"/h", std::nullopt, "/h/.local/share/quillora"},
        {"/h", "/d", "/d/quillora"},
        {"/h", "d", "/h/.local/share/quillora"},
        {"/h", "./d", "/h/.local/share/quillora"},
        {"h", std::nullopt, own + "/.local/share/quillora"},
        {".", "d", own + "/.local/share/quillora"},
        {"", "", own + "/.local/share/quillora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("HOME=" + c.home.value_or("(unset)") + " XDG_DATA_HOME=" + c.data.value_or("(unset)"));
        Environment environment(
            {{"HOME", c.home}, {"XDG_DATA_HOME", c.data}, {"QUILLORA_HOME", std::nullopt}});
        EXPECT_EQ(Sandbox::defaultRoot(), std::filesystem::path(c.root));
    }
}
