// Runs the game executable headless against a local https server that serves the sample configuration,
// trusted through --ca-file, and checks that the chosen panel is applied at start-up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigCipher.h"
#include "engine/services/Files.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TlsLoopbackServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The exit status of the game run with these arguments (-1 when a minute's hang guard stopped it); its
// standard output and error go to `outputFile`. Once `done` holds for the output so far, the game is
// asked to stop (SIGTERM, which it handles as a quit): frames run headless at any speed, while the
// download takes its real time.
int RunFarm(std::vector<std::string> args, const fs::path& outputFile,
            const std::function<bool(const std::string&)>& done = nullptr) {
    args.insert(args.begin(), FARM_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, FARM_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool asked = false;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > guard) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        if (!asked && done && done(engine::ReadFile(outputFile).value_or(""))) {
            ::kill(pid, SIGTERM);
            asked = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class RemoteConfigRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<engine::testing::TlsLoopbackServer>(certDir.path());
        ASSERT_TRUE(server->valid());
        std::optional<std::string> sample = engine::ReadFile(FARM_SAMPLE_CONFIG);
        ASSERT_TRUE(sample);
        served = farm::ConfigCipher::Encrypt(*sample);
        server->routes().Get("/config.bin", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(served, "application/octet-stream");
        });
        ASSERT_GT(server->Start(), 0);
    }

    std::vector<std::string> Args(const fs::path& data) const {
        return {"--headless",
                "--frames",
                "10000000",
                "--data-dir",
                data.string(),
                "--config-url",
                server->Url("/config.bin")};
    }
    std::string Output() const { return engine::ReadFile(dir.path() / "output").value_or(""); }

    engine::testing::TempDir certDir, dir;
    std::unique_ptr<engine::testing::TlsLoopbackServer> server;
    std::string served;
    std::atomic<int> requests{0};
};

}  // namespace

TEST_F(RemoteConfigRunTest, TheGameStartsWithTheDownloadedPanelApplied) {
    fs::path data = dir.path() / "data";
    std::vector<std::string> args = Args(data);
    args.insert(args.end(), {"--ca-file", server->certFile().string(), "--console", "--exec", "DumpConfig"});
    auto started = [](const std::string& out) {
        return Has(out, "Console> DumpConfig") && Has(out, "Session:GameInitialized");
    };
    ASSERT_EQ(RunFarm(args, dir.path() / "output", started), 0) << Output();
    std::string out = Output();
    EXPECT_EQ(requests, 1);

    std::optional<std::string> save = engine::ReadFile(data / "save.json");
    ASSERT_TRUE(save) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*save, m, std::regex("\"ABTestPanel\"\\s*:\\s*\"(\\w+)\""))) << *save;
    const std::string panel = m[1];
    ASSERT_TRUE(panel == "Control" || panel == "CheapSkins") << panel << "\n" << out;
    EXPECT_NE(out.find("CFG sample: hello from the configuration"), std::string::npos) << out;
    EXPECT_NE(out.find("CFG sample: panel " + panel + " applied, skin price multiplier " +
                       (panel == "CheapSkins" ? "0.5" : "")),
              std::string::npos)
        << out;
    // The console's dump: the global set and the save's panel.
    EXPECT_NE(out.find("config global:\n  Game.MiniGameCooldownSec = 240\n"), std::string::npos) << out;
    EXPECT_NE(out.find("panel " + panel + ":\n"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(data / "config.txtr"));
}

TEST_F(RemoteConfigRunTest, WithoutTheTrustRootTheServerIsRefusedAndTheGameStillStarts) {
    fs::path data = dir.path() / "data";
    auto started = [](const std::string& out) { return Has(out, "Session:GameInitialized"); };
    ASSERT_EQ(RunFarm(Args(data), dir.path() / "output", started), 0) << Output();
    std::string out = Output();
    EXPECT_EQ(requests, 0);
    EXPECT_NE(out.find("Error loading config : "), std::string::npos) << out;
    EXPECT_EQ(out.find("CFG sample:"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(data / "save.json"));
}

TEST_F(RemoteConfigRunTest, ATrustFileWithoutCertificatesIsRefusedAtStart) {
    fs::path bad = dir.path() / "empty.pem";
    ASSERT_TRUE(engine::WriteFileAtomic(bad, "not a certificate\n"));
    std::vector<std::string> args = Args(dir.path() / "data");
    args.push_back("--ca-file");
    args.push_back(bad.string());
    EXPECT_NE(RunFarm(args, dir.path() / "output"), 0);
    EXPECT_NE(Output().find("--ca-file"), std::string::npos) << Output();
    EXPECT_EQ(requests, 0);
}
