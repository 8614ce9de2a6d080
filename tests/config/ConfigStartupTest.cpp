// The configuration at start-up, against a local https server trusted through an extra trust file:
// download, cipher, cache, fallbacks, the time-out, and the panel applied to the running game.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "config/ConfigCipher.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Files.h"
#include "engine/services/Http.h"
#include "engine/services/PlayerPrefs.h"
#include "framework/GameManager.h"
#include "framework/JSONUtils.h"
#include "platform/PublisherSdk.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TlsLoopbackServer.h"

using namespace farm;
using namespace std::chrono_literals;
using engine::GameObject;
using engine::LogLevel;

namespace {

struct Progress : GameSpecificSave {
    int Coins = 0;
};
const auto PROGRESS = engine::reflect::Class<Progress>("ConfigTest.Progress").Field("Coins", &Progress::Coins);

// Instance is null when the current manager is missing or of another type. The default of 100
// differs from the values in DOCUMENT, so a test can tell which layer set the field last.
class TestGameManager : public GameManager<Progress> {
public:
    ENGINE_COMPONENT(TestGameManager)
    static TestGameManager* Instance() { return dynamic_cast<TestGameManager*>(GameManagerBase::Instance()); }
    // The game's own defaults, which the panel's patches then override.
    void ApplyDefaultSettings() override { SecondsBeforeFirstInterstitial = 100; }
};
// DOCUMENT's alias Manager stands for TestGameManager.Instance, so its patches and scripts find
// the running manager through the class name and static property registered here.
const auto TEST_MANAGER = engine::reflect::Class<TestGameManager>("TestGameManager")
                              .Base<GameManagerBase>()
                              .Scriptable()
                              .StaticProperty("Instance", [] { return TestGameManager::Instance(); });

const char* DOCUMENT =
    "#alias Barn /Island/Barn\n"
    "#alias Manager TestGameManager.Instance\n"
    "Manager.SecondsBetweenInterstitials = 42\n"
    "Manager.SecondsBeforeFirstInterstitial = 1\n"
    "nonsense\n"
    "panel A 100\n"
    "  Manager.SecondsBeforeFirstInterstitial = 7\n"
    "  #script\n"
    "  Console.WriteLine(\"panel A on \" + Barn.name);\n"
    "  Barn.SetActive(false);\n"
    "  #endscript\n"
    "panel B 0\n"
    "  Manager.SecondsBeforeFirstInterstitial = 9\n";

class ConfigStartupTest : public farm::testing::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        platform::SetPublisherSdk(&sdk);
        engine::Application::SetInternetReachability(
            engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
        server = std::make_unique<engine::testing::TlsLoopbackServer>(certDir.path());
        ASSERT_TRUE(server->valid());
        std::string error;
        ASSERT_TRUE(engine::HttpClient::SetExtraTrustFile(server->certFile(), &error)) << error;
        // The path picks the behaviour: a .bin answer is the served text enciphered, a .txt answer
        // is the text as it is. "slow" holds the answer back, and "garbage" sends bytes that were
        // never enciphered. The handler runs on the server's side while the test steps frames, so
        // a test sets served before it starts the game.
        server->routes().Get(R"(/(\w+)\.(bin|txt))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The lock covers only the list, so a slow answer does not hold it while waiting.
                std::lock_guard lock(mutex);
                targets.push_back(req.target);
            }
            std::string name = req.matches[1];
            // 1000 waits of 5 ms make about 5 s at most, far longer than the time-out the slow
            // test sets; release ends the wait early.
            if (name == "slow")
                for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(5ms);
            std::string body = name == "garbage" ? std::string("not a cipher text") : served;
            if (req.matches[2] == "bin" && name != "garbage") body = ConfigCipher::Encrypt(body);
            res.set_content(body, "application/octet-stream");
        });
        ASSERT_GT(server->Start(), 0);
    }
    // release is set before the server stops, so that a handler still in the slow loop can finish.
    // The trust file, time-out and SDK pointer are static settings that outlive the test; the
    // pointer in particular refers to a member of this fixture and must not remain set.
    void TearDown() override {
        release = true;
        server->Stop();
        engine::HttpClient::SetExtraTrustFile({});
        ConfigManager::SetDownloadTimeout(ConfigManager::DEFAULT_DOWNLOAD_TIMEOUT);
        platform::SetPublisherSdk(nullptr);
        ConfigTest::TearDown();
    }

    // The game scene's objects, then frames (real time passing for the server) until the game is
    // initialised or `limit` has passed. The seconds it took.
    double StartGame(const std::string& url, std::chrono::seconds limit = 10s) {
        // Barn hangs under Island because DOCUMENT addresses it by the path /Island/Barn.
        island = GameObject::Create("Island");
        barn = GameObject::Create("Barn", island->transform());
        GameObject::Create("Config")->AddComponent<ConfigManager>();
        manager = GameObject::Create("Game")->AddComponent<TestGameManager>();
        manager->ConfigUrl = url;
        auto start = std::chrono::steady_clock::now();
        // The loop also ends at the limit, so the returned time does not say that the game was
        // initialised; tests check that themselves. The short sleep gives the server real time to
        // answer.
        while (!GameManagerBase::IsGameInitialized() && std::chrono::steady_clock::now() - start < limit) {
            Step();
            std::this_thread::sleep_for(1ms);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The raw bytes as stored, still enciphered, or nothing when there is no cache file.
    std::optional<std::string> Cache() { return engine::ReadFile(dataDir() / "config.txtr"); }
    // Enciphers the text, because the cache is read back through the cipher. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void WriteCache(const std::string& text) {
        ASSERT_TRUE(engine::WriteFileAtomic(dataDir() / "config.txtr", ConfigCipher::Encrypt(text)));
    }
    // A missing or unreadable save gives a marker text instead of an empty name, so a failed
    // comparison says which of the two happened.
    std::string SavedPanel() {
        auto text = engine::ReadFile(dataDir() / "save.json");
        auto save = text ? JSONUtils::FromJson<GenericGameSave<Progress>>(*text) : std::nullopt;
        return save ? save->ABTestPanel : "<no save>";
    }
    // Checks every trace that panel A leaves: both patched fields, the barn its script switched
    // off, the printed line and the panel name in the save. The output is compared whole, so a
    // script that ran twice would fail. The tests with a good cache use the same check, since the
    // cached document is DOCUMENT too.
    void ExpectPanelAApplied() {
        ASSERT_TRUE(GameManagerBase::IsGameInitialized());
        EXPECT_EQ(manager->SecondsBetweenInterstitials, 42);
        EXPECT_EQ(manager->SecondsBeforeFirstInterstitial, 7);  // defaults, then global, then the panel
        EXPECT_FALSE(barn->activeSelf());
        EXPECT_EQ(Output(), "panel A on Barn\n");
        EXPECT_EQ(SavedPanel(), "A");
    }

    // Declared before the server, so it is destroyed after it and the certificate files last as
    // long as the server does.
    engine::testing::TempDir certDir;
    std::unique_ptr<engine::testing::TlsLoopbackServer> server;
    platform::RecordingPublisherSdk sdk;
    std::string served = DOCUMENT;
    // Guards targets, which the server's handler appends to.
    std::mutex mutex;
    std::vector<std::string> targets;
    // Atomic because the test sets it while a handler may be polling it.
    std::atomic<bool> release{false};
    // These point to objects of the current scene; StartGame assigns them anew, which matters
    // where one test starts the game several times.
    GameObject* island = nullptr;
    GameObject* barn = nullptr;
    TestGameManager* manager = nullptr;
};

}  // namespace

TEST_F(ConfigStartupTest, ADownloadedDocumentIsDecipheredParsedCachedEncipheredAndApplied) {
    StartGame(server->Url("/config.bin"));
    ExpectPanelAApplied();
    // One start makes one request. The random cb number makes the address differ between starts,
    // so that a cache on the way does not answer with an old document.
    ASSERT_EQ(targets.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(targets[0], m, std::regex(R"(/config\.bin\?cb=(\d+))"))) << targets[0];
    EXPECT_LE(std::stoi(m[1]), ConfigManager::MAX_CACHE_BUSTER);
    // A line error is logged with its line and does not keep the document out of the cache.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "CFG> Line 5 : Unrecognized sequence\nnonsense"));
    std::optional<std::string> cache = Cache();
    ASSERT_TRUE(cache);
    EXPECT_NE(*cache, DOCUMENT);
    // The cache holds the downloaded text itself, faulty line included, not a form rebuilt from
    // the parsed items.
    EXPECT_EQ(ConfigCipher::Decrypt(*cache), DOCUMENT);
}

TEST_F(ConfigStartupTest, AnAddressWithAQueryIsReadAsPlainTextAndBustedWithAnAmpersand) {
    StartGame(server->Url("/config.txt?v=2"));
    ExpectPanelAApplied();
    ASSERT_EQ(targets.size(), 1u);
    // The address already has a query, so the number is joined with "&"; a second "?" would make
    // it part of the value of v.
    EXPECT_TRUE(std::regex_match(targets[0], std::regex(R"(/config\.txt\?v=2&cb=\d+)"))) << targets[0];
    ASSERT_TRUE(Cache());
    // The cache is enciphered even though the download was plain text.
    EXPECT_EQ(ConfigCipher::Decrypt(*Cache()), DOCUMENT);
}

TEST_F(ConfigStartupTest, WithTheServerDownTheCacheIsUsed) {
    WriteCache(DOCUMENT);
    // The address still names the stopped server's port, so the connection itself fails and the
    // cache has to step in.
    server->Stop();
    StartGame(server->Url("/config.bin"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Error loading config : "));
    EXPECT_TRUE(log().Contains(LogLevel::Message, "Loading config from cyphered cache"));
    ExpectPanelAApplied();
}

TEST_F(ConfigStartupTest, WithNeitherServerNorCacheTheGameStartsOnItsDefaults) {
    server->Stop();
    StartGame(server->Url("/config.bin"));
    ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Error loading config : "));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "No configuration loaded"));
    // 100 comes from ApplyDefaultSettings, which shows that the defaults are applied without any
    // document. A failed download must not leave a cache file either.
    EXPECT_EQ(manager->SecondsBeforeFirstInterstitial, 100);
    EXPECT_TRUE(barn->activeSelf());
    EXPECT_FALSE(Cache());
}

TEST_F(ConfigStartupTest, ASlowServerHitsTheTimeOutAndTheStartUpGoesOnFromTheCache) {
    WriteCache(DOCUMENT);
    ConfigManager::SetDownloadTimeout(0.5f);
    double seconds = StartGame(server->Url("/slow.bin"));
    // The server holds its answer for up to 5 s, so a start under 3 s shows that the game gave up
    // at 0.5 s instead of waiting.
    EXPECT_LT(seconds, 3.0);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Error loading config : Timeout Abortion"));
    ExpectPanelAApplied();
}

TEST_F(ConfigStartupTest, ABinBodyThatDoesNotDecipherLeavesTheCacheAlone) {
    WriteCache(DOCUMENT);
    std::optional<std::string> before = Cache();
    // The body is 17 bytes, not a whole number of 16-byte blocks, so Decrypt throws and the
    // start-up turns to the cache.
    StartGame(server->Url("/garbage.bin"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Failed parsing web config : "));
    EXPECT_EQ(Cache(), before);
    ExpectPanelAApplied();
}

TEST_F(ConfigStartupTest, ADocumentWhoseParseThrowsLeavesTheCacheAloneAndNothingOfItself) {
    // The first line is valid and is read before the version "x" makes the parse throw. Were
    // anything of this document kept, the field would be 1 and not the 42 that the cached one
    // sets.
    served = "Manager.SecondsBetweenInterstitials = 1\npanel A minversion-x\n";
    WriteCache(DOCUMENT);
    std::optional<std::string> before = Cache();
    StartGame(server->Url("/broken.txt"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Failed parsing web config : "));
    EXPECT_EQ(Cache(), before);
    ExpectPanelAApplied();
}

TEST_F(ConfigStartupTest, AnAddressThatIsNotHttpsIsNeverRequested) {
    WriteCache(DOCUMENT);
    // Plain http to the loopback address is allowed for this one start and refused again right
    // after it, because the switch is static and would carry over into later tests.
    engine::HttpClient::AllowInsecureLoopbackForTests(true);
    StartGame("http://127.0.0.1:" + std::to_string(server->port()) + "/config.txt");
    engine::HttpClient::AllowInsecureLoopbackForTests(false);
    EXPECT_TRUE(targets.empty());
    ExpectPanelAApplied();
}

TEST_F(ConfigStartupTest, WithoutTheTrustFileTheServerIsRefused) {
    engine::HttpClient::SetExtraTrustFile({});
    StartGame(server->Url("/config.bin"));
    ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    // The certificate is rejected during the TLS handshake, before any request is sent, so the
    // handler records nothing. No cache was written either, so 42 has no other way in.
    EXPECT_TRUE(targets.empty());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Error loading config : "));
    EXPECT_NE(manager->SecondsBetweenInterstitials, 42);
}

TEST_F(ConfigStartupTest, AnEndlessConfigurationScriptStopsAtTheStepBudgetAndTheStartUpGoesOn) {
    // The first script would never end; the budget stops it after 200000 steps. The second script
    // must still run and print, so stopping one script does not stop the ones after it.
    script::ScriptLimits::SetStepBudget(200'000);
    served = "#script\nwhile (true) { }\n#endscript\n#script\nConsole.WriteLine(\"after\");\n#endscript\n";
    StartGame(server->Url("/config.bin"));
    ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    EXPECT_TRUE(log().Contains("more than 200000 steps in one run"));
    EXPECT_EQ(Output(), "after\n");
}

// The configuration's scripts finish within the download's time-out, however many steps they would take.
TEST_F(ConfigStartupTest, ConfigurationScriptsStopAtTheStartUpsDeadline) {
    ConfigManager::SetDownloadTimeout(2.0f);
    // 2^60 steps would take far longer than the 2 s time-out, so the step budget cannot be what
    // ends the loop.
    script::ScriptLimits::SetStepBudget(int64_t{1} << 60);  // only the deadline can stop the loop
    served = "#script\nwhile (true) { }\n#endscript\n#script\nConsole.WriteLine(\"after\");\n#endscript\n";
    StartGame(server->Url("/config.bin"));
    ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    EXPECT_TRUE(log().Contains("Script stopped: the scripts of the configuration ran past their time"));
    EXPECT_EQ(Output(), "after\n");
}

TEST_F(ConfigStartupTest, ScriptsReachNothingOutsideTheAllowList) {
    served =
        "TestGameManager.Instance.SaveFile = \"../../elsewhere.json\"\n"
        "#script\n"
        "PlayerPrefs.SetString(\"DV_S_X\", \"written\");\n"
        "#endscript\n";
    StartGame(server->Url("/config.bin"));
    ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    // The two attempts fail in different ways: the patch is refused with an error and SaveFile
    // keeps its value, while the script call ends in a logged exception and the preference is
    // never written.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "CFG> Failed patching TestGameManager.Instance.SaveFile"));
    EXPECT_EQ(manager->SaveFile, "save.json");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("DV_S_X"));
    EXPECT_GE(log().Count(LogLevel::Exception), 1u);
}

// A hostile download is refused whole and the good cache kept: past the size cap, not text, mostly errors.
TEST_F(ConfigStartupTest, HostileDocumentsAreRefusedWholeAndTheCacheKept) {
    // A fixed seed gives the same bytes on each run. The unsigned product wraps at 2^32, and the
    // top byte is used because the low bits of such a generator repeat quickly. 200000 bytes stay
    // under the size cap, so the refusal has to come from the content.
    std::string random(200'000, '\0');
    uint32_t x = 12345;
    for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    // Without its comment this is a valid document, so only the size can be the reason to refuse
    // it.
    std::string huge = std::string(DOCUMENT) + "/*" + std::string(ConfigManager::MAX_CONFIG_BYTES, ' ') + "*/\n";
    // In the last case the patch is the one good line, and the other three fail, which gives 3 of
    // 4. DOCUMENT also has a faulty line but is accepted, so it is the share of errors that
    // counts.
    struct Case {
        const char* what;
        std::string body;
        const char* error;
    } cases[] = {
        {"past the cap", huge, "Error loading config : the answer is larger than the 1048576 bytes"},
        {"random bytes", random, "Failed parsing web config : The configuration is not text"},
        {"mostly errors", "Manager.SecondsBetweenInterstitials = 1\nwho\nwhat\npanel\n",
         "Failed parsing web config : The configuration is mostly errors (3 of 4 lines)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rounds share one fixture, so each begins with the old scene torn down, the log
        // cleared, the printed output read off and the good cache written back. Otherwise a
        // message or line from the round before could satisfy or spoil the checks.
        engine::SceneManager::Shutdown();
        log().Clear();
        Output();
        WriteCache(DOCUMENT);
        std::optional<std::string> before = Cache();
        served = c.body;
        StartGame(server->Url("/hostile.txt"));
        EXPECT_TRUE(log().Contains(LogLevel::Error, c.error));
        EXPECT_EQ(Cache(), before);
        ExpectPanelAApplied();
    }
}

// Scripts cannot take the game's controllers away from under it, and a destroy waits for the end of the
// frame; other objects still go.
TEST_F(ConfigStartupTest, ScriptsCannotDestroyTheGamesOwnControllers) {
    // The manager is attacked as a component, as its object and through a delayed destroy, and
    // Config through a lookup by name. The barn may go, but its name can still be read in the same
    // script, because even DestroyImmediate takes effect only later.
    served =
        "#script\n"
        "GameObject.DestroyImmediate(TestGameManager.Instance);\n"
        "GameObject.DestroyImmediate(TestGameManager.Instance.gameObject);\n"
        "GameObject.Destroy(TestGameManager.Instance.gameObject, 0);\n"
        "GameObject.DestroyImmediate(GameObject.Find(\"Config\"));\n"
        "GameObject barn = GameObject.Find(\"Barn\");\n"
        "GameObject.DestroyImmediate(barn);\n"
        "Console.WriteLine(\"barn still there: \" + barn.name);\n"
        "#endscript\n";
    StartGame(server->Url("/config.txt"));
    // A few more frames let pending destroys happen, so the manager has really survived them and
    // the barn is really gone.
    Step(3);
    ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    EXPECT_EQ(TestGameManager::Instance(), manager);
    EXPECT_TRUE(ConfigManager::Instance());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "\"Game\" is one of the game's own controllers"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "\"Config\" is one of the game's own controllers"));
    EXPECT_EQ(Output(), "barn still there: Barn\n");
    EXPECT_FALSE(GameObject::Find("Barn"));
    // The document was applied whole, so it is the cache now.
    ASSERT_TRUE(Cache());
}

// The downloaded document becomes the cache only once it has been applied: one whose application never
// ends (a crash, a kill) is not read again at the next start.
TEST_F(ConfigStartupTest, TheCacheIsWrittenOnlyOnceTheDocumentIsApplied) {
    auto* config = GameObject::Create("Config")->AddComponent<ConfigManager>();
    auto* game = GameObject::Create("Game")->AddComponent<TestGameManager>();
    game->ConfigUrl = server->Url("/config.txt");
    // The game's start-up is stopped each frame before it gets to apply the panel.
    auto start = std::chrono::steady_clock::now();
    // StopAll is given only the game manager, so the loading that belongs to the config object
    // goes on until the document is parsed. StartGame cannot be used here, since it steps until
    // the game is initialised.
    while (!config->IsLoaded() && std::chrono::steady_clock::now() - start < 10s) {
        Step();
        engine::Routines::StopAll(game);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(config->IsLoaded());
    // The document is loaded and frames keep passing, yet nothing is cached. Calling ApplyPanel
    // directly then does the missing part, and the cache appears.
    Step(2);
    EXPECT_FALSE(GameManagerBase::IsGameInitialized());
    EXPECT_FALSE(Cache());
    config->ApplyPanel("A");
    ASSERT_TRUE(Cache());
    EXPECT_EQ(ConfigCipher::Decrypt(*Cache()), DOCUMENT);
}
