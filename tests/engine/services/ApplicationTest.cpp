/*
 * Checks the settings and services that Application keeps for the whole process: data folder,
 * build names, quit flag, URL opening, clipboard and network state. Since this state outlives a
 * test, tests clear what they installed before they end. That matters most for the URL opener and
 * the clipboard backend, whose lambdas refer to locals of the test. The data folder tests change
 * environment variables through ScopedEnv and read the path while it is in scope.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Restores the environment variable and the data path after each test.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied into a string before the change,
    // because the storage getenv points to may not survive setenv.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (_old)
            ::setenv(_name, _old->c_str(), 1);
        else
            ::unsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object, as the string literals used
    // here do.
    const char* _name;
    // Empty means the variable was not set at all, which differs from set to an empty string. The
    // destructor unsets it in the first case and writes the text back in the second.
    std::optional<std::string> _old;
};

}  // namespace

TEST(Application, DataPathFromSettingOrXdgIsCreatedOnFirstUse) {
    engine::testing::TempDir dir;
    Application::SetPersistentDataPath(dir.path() / "custom" / "data");
    EXPECT_EQ(Application::persistentDataPath(), dir.path() / "custom" / "data");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "custom" / "data"));

    {
        ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
        // An empty path drops the custom folder set above, so the next read works out the default
        // from the environment as it is now.
        Application::SetPersistentDataPath({});
        EXPECT_EQ(Application::persistentDataPath(), dir.path() / "farm");
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "farm"));
    }
    {
        // A relative XDG_DATA_HOME is ignored.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
        // The temporary path ends with this statement. That is fine because setenv copies the
        // value and ScopedEnv does not keep the pointer.
        ScopedEnv home("HOME", (dir.path() / "home").c_str());
        Application::SetPersistentDataPath({});
        EXPECT_EQ(Application::persistentDataPath(), dir.path() / "home" / ".local" / "share" / "farm");
    }
    // Both overrides have ended here. Without this reset, later tests would go on using a path
    // chosen under them.
    Application::SetPersistentDataPath({});
}

// Without HOME or XDG_DATA_HOME the data folder is in the account's own home, never a shared folder.
TEST(Application, DataPathWithoutHomeComesFromTheAccount) {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    // The account database is looked up by user id, so the expected folder does not depend on the
    // HOME variable that was just removed.
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account && account->pw_dir && *account->pw_dir) << "this account has no home folder";
    auto path = Application::DefaultDataPath();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, std::filesystem::path(account->pw_dir) / ".local" / "share" / "farm");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 would
    // mean the path begins with the temporary folder.
    EXPECT_NE(path->string().rfind(std::filesystem::temp_directory_path().string(), 0), 0u);
}

TEST(Application, VersionAndNamesComeFromTheBuild) {
    EXPECT_EQ(Application::version(), "0.1.0");
    EXPECT_EQ(Application::productName(), "Farm");
    EXPECT_FALSE(Application::identifier().empty());
}

TEST(Application, QuitRequest) {
    Application::ClearQuitRequest();
    EXPECT_FALSE(Application::IsQuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    Application::ClearQuitRequest();
    EXPECT_FALSE(Application::IsQuitRequested());
}

TEST(Application, OpenUrlAcceptsOnlyWellFormedHttps) {
    std::vector<std::string> opened;
    // Stands in for the system's opener and keeps a copy of each URL that gets through the check.
    Application::SetUrlOpener([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    LogCapture capture;
    // The accepted rows show that the scheme may be in capitals and that a port, a fragment and a
    // bracketed IPv6 host are allowed. The refused ones cover other schemes, three forms of
    // missing host, user info, a space, a newline and backticks. The $(reboot) row fails for its
    // newline, since the same punctuation passes in a later row.
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=com.x", true},
        {"HTTPS://example.com:8443/a#b", true},
        {"https://[::1]:443/", true},
        {"http://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:80/", false},
        {"https://user:pw@example.com/", false},
        {"https://example.com/a b", false},
        {"https://example.com/$(reboot)\n", false},
        {"https://example.com/;$(id)&x=1", true},  // harmless: no shell ever sees it
        {"https://example.com/`id`", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Application::OpenURL(c.url), c.ok) << c.url;
    // Four rows are marked as accepted, so the refused URLs never reached the opener.
    EXPECT_EQ(opened.size(), 4u);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "not a valid https URL"));
    Application::SetUrlOpener({});
}

TEST(Application, HeadlessWithoutOpenerOnlyLogs) {
    Application::SetUrlOpener({});
    Application::SetHeadless(true);
    LogCapture capture;
    EXPECT_FALSE(Application::OpenURL("https://example.com/"));
    EXPECT_TRUE(capture.Contains(LogLevel::Message, "headless"));
    Application::SetHeadless(false);
}

TEST(Application, ClipboardInProcessAndThroughBackend) {
    Application::SetClipboard("code-123");
    EXPECT_EQ(Application::clipboard(), "code-123");
    std::string system;
    Application::SetClipboardBackend([&] { return system; }, [&](const std::string& t) { system = t; });
    // With a backend in place the text goes only there. The in-process text stays "code-123" and
    // shows again once the backend is removed.
    Application::SetClipboard("via backend");
    EXPECT_EQ(system, "via backend");
    EXPECT_EQ(Application::clipboard(), "via backend");
    Application::SetClipboardBackend({}, {});
    EXPECT_EQ(Application::clipboard(), "code-123");
}

TEST(Application, ReachabilityCanBeSetForTests) {
    using R = Application::NetworkReachability;
    EXPECT_EQ(Application::internetReachability(), R::ReachableViaLocalAreaNetwork);
    Application::SetInternetReachability(R::NotReachable);
    EXPECT_EQ(Application::internetReachability(), R::NotReachable);
    // Puts back the value that the first check of this test expects, so the test can be repeated
    // in one process.
    Application::SetInternetReachability(R::ReachableViaLocalAreaNetwork);
}
