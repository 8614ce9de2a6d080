// Runs the game executable headless against servers that never answer: the run ends as soon as its frames
// are done rather than waiting for the requests, and says so when that left --exec lines unrun.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/Files.h"
#include "tests/support/EngineFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A TCP server on 127.0.0.1 that accepts connections and never sends a byte.
class SilentServer {
public:
    SilentServer() {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(_listener, 8) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] {
            std::vector<int> held;
            while (!_stop) {
                pollfd p{_listener, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                held.push_back(fd);
                ++_accepted;
            }
            for (int fd : held) ::close(fd);
        });
    }
    ~SilentServer() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        ::close(_listener);
    }
    int port() const { return _port; }
    int accepted() const { return _accepted; }

private:
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _accepted{0};
    std::thread _thread;
};

struct RunResult {
    bool ended = false;  // false when the hang guard had to stop it
    int status = -1;
};

// Runs the game with the extra environment; a hang guard (not a timing) stops it after a minute.
RunResult RunFarm(const std::vector<std::string>& args, const std::map<std::string, std::string>& extraEnv,
                  const fs::path& outputFile) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : extraEnv) env[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = FARM_EXECUTABLE;
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    RunResult result;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > guard) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.ended = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace

TEST(GameRunTest, QuitDoesNotWaitForNetworkClockRequestsInFlight) {
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    engine::testing::TempDir dir;
    const fs::path marker = dir.path() / "lookup-started";
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::string(std::getenv("ASAN_OPTIONS")) + ":" : "";

    struct Case {
        const char* what;
        std::string site;
        bool preloadResolver;
    } cases[] = {
        {"a server that never answers", "https://127.0.0.1:" + std::to_string(server.port()), false},
        {"a name that never resolves", "https://clock.hang.invalid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path data = dir.path() / (std::string("data-") + (c.preloadResolver ? "dns" : "server"));
        fs::create_directories(dir.path() / "home");
        std::map<std::string, std::string> env = {
            {"HOME", (dir.path() / "home").string()},
            {"XDG_DATA_HOME", (dir.path() / "home" / ".local" / "share").string()},
            {"FARM_TIME_SITES", c.site},
        };
        if (c.preloadResolver) {
            env["LD_PRELOAD"] = HANGING_RESOLVER;
            env["FARM_TEST_LOOKUP_MARKER"] = marker.string();
            // The preloaded library comes before the sanitizer's runtime in sanitizer builds.
            env["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
        }
        RunResult r =
            RunFarm({"--headless", "--frames", "600", "--data-dir", data.string()}, env, dir.path() / "output");
        ASSERT_TRUE(r.ended) << "the game was still running after its frames";
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(fs::exists(data / "save.json"));
        // The request was under way when the game quit.
        if (c.preloadResolver)
            EXPECT_TRUE(fs::exists(marker));
        else
            EXPECT_GE(server.accepted(), 1);
    }
}

// A console line given with --exec that never runs, because the farm was still waiting for its
// configuration when the frames ran out, makes the run end with status 1 after its normal quit.
TEST(GameRunTest, ExecLineNeverRunBecauseTheFarmHadNotStartedEndsWithStatus1) {
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    engine::testing::TempDir dir;
    fs::create_directories(dir.path() / "home");
    std::map<std::string, std::string> env = {
        {"HOME", (dir.path() / "home").string()},
        {"XDG_DATA_HOME", (dir.path() / "home" / ".local" / "share").string()},
        {"FARM_TIME_SITES", "https://127.0.0.1:" + std::to_string(server.port())},
    };
    const fs::path output = dir.path() / "output";
    RunResult r = RunFarm({"--headless", "--frames", "1", "--data-dir", (dir.path() / "data").string(), "--config-url",
                           "https://127.0.0.1:" + std::to_string(server.port()) + "/config.txt", "--console", "--exec",
                           "SetCurrency 5 2"},
                          env, output);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    std::string text = engine::ReadFile(output).value_or("");
    EXPECT_NE(text.find("farm: --exec \"SetCurrency 5 2\" was not run: the farm had not started when the game quit"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("farm: quit after 1 frames"), std::string::npos) << text;
}

// The window opens while the scene is built: a run that finds no display still ends with status 1 and says
// why, after the scene it built has been put away, and the next start in that data folder is a normal one.
TEST(GameRunTest, WindowedRunWithoutADisplayEndsWithStatus1AndLeavesItsDataUsable) {
    engine::testing::TempDir dir;
    fs::create_directories(dir.path() / "home");
    const fs::path data = dir.path() / "data";
    std::map<std::string, std::string> env = {
        {"HOME", (dir.path() / "home").string()},
        {"XDG_DATA_HOME", (dir.path() / "home" / ".local" / "share").string()},
        {"FARM_TIME_SITES", "https://127.0.0.1:9"},
        {"DISPLAY", ":9999"},
        {"SDL_VIDEODRIVER", "x11"},  // no falling back on a display of another kind
    };
    const fs::path output = dir.path() / "output";
    RunResult r = RunFarm({"--frames", "1", "--data-dir", data.string()}, env, output);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    std::string text = engine::ReadFile(output).value_or("");
    EXPECT_NE(text.find("farm: cannot open the game window (use --headless to run without one)"), std::string::npos)
        << text;

    r = RunFarm({"--headless", "--frames", "30", "--data-dir", data.string()}, env, output);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0) << engine::ReadFile(output).value_or("");
    EXPECT_TRUE(fs::exists(data / "save.json"));
}
