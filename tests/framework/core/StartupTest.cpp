/*
 * Plays the game's start-up in a small real scene, one frame per Step, and checks what the game
 * loads, applies, writes and shows, and in which order. The scene's components and configuration
 * items append short texts to one shared list, and most expectations compare that list, the files
 * in the data folder, the log or recorded SDK calls. A test usually prepares files or settings,
 * calls Build, then steps, because loading starts only with the first frame. Tests that start the
 * game again shut the scene down first and then build it anew. Later tests use the started game
 * for ratings, pause and resume, debug commands, remote variables and HTTP hits.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/services/BackgroundWriter.h"
#include "config/ConfigManager.h"
#include "config/DVR.h"
#include "engine/console/Console.h"
#include "engine/services/Http.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/time/Clock.h"
#include "framework/AdActivity.h"
#include "framework/GameManager.h"
#include "framework/SoundManager.h"
#include "platform/PublisherSdk.h"
#include "platform/StoreReview.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoopbackServer.h"

using namespace farm;
using engine::GameObject;
using engine::LogLevel;
using engine::TimeSpan;

namespace {

// Points at the running test's list, which the fixture owns. Components and configuration items
// are created by the scene and have no reference to the fixture, so they report through this
// pointer. It is null outside SetUp and TearDown, and Record then drops the text.
std::vector<std::string>* g_calls = nullptr;
void Record(std::string what) {
    if (g_calls) g_calls->push_back(std::move(what));
}

struct Progress : GameSpecificSave {
    int Coins = 0;
};
// Registered during static initialisation, before a test runs. The name given here is the key the
// raw save texts below use, and it appears in logged paths such as /GameSave/Coins.
const auto PROGRESS = engine::reflect::Class<Progress>("Progress").Field("Coins", &Progress::Coins);

// Notes the start-up hooks in the shared list. LoadSave is noted before the base work and
// OnInitialized after it, so the list shows where loading begins and where initialisation ends.
// The override of LoadSave hides the base overload that takes a file name, and the using
// declaration brings that overload back for the debug test.
class TestGameManager : public GameManager<Progress> {
public:
    ENGINE_COMPONENT(TestGameManager)
    void LoadSave() override {
        Record("LoadSave");
        GameManager<Progress>::LoadSave();
    }
    // Does not call the base, so in these tests the step is only noted and no default settings are
    // applied by it.
    void ApplyDefaultSettings() override { Record("ApplyDefaultSettings"); }
    void OnInitialized() override {
        GameManager<Progress>::OnInitialized();
        Record("OnInitialized");
    }
    using GameManager<Progress>::LoadSave;
};

// A configuration patch whose only effect is a line in the list. Build gives one to the global set
// and one to each panel, so "apply global" followed by "apply B" shows both which patches ran and
// their order.
class RecordingItem : public ConfigItem {
public:
    explicit RecordingItem(std::string name) : _name(std::move(name)) {}
    void Apply() override { Record("apply " + _name); }
    std::string Dump(int indent) const override { return "item " + _name + "\n"; }

private:
    std::string _name;
};

// Notes, at the end of each frame's updates, what the player would see.
class FrameWatcher : public engine::Component {
public:
    ENGINE_COMPONENT(FrameWatcher)
    void LateUpdate() override {
        // Late updates follow the frame's ordinary updates but come before its end-of-frame steps.
        // A frame that hides the loading screen at its very end is therefore still noted with "
        // loading". The instance may be null when no manager is in the scene, hence the check.
        auto* manager = GameManagerBase::Instance();
        Record(std::string("frame ") + (GameManagerBase::IsGameInitialized() ? "initialised" : "waiting") +
               (manager && manager->IsLoadingScreenShown() ? " loading" : ""));
    }
};

class StartupTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // From here to TearDown the global hooks refer to members of this fixture: the list, the
        // two recorders and, through the captured this, the list of opened addresses. Each of them
        // has to be unset before the fixture is destroyed.
        g_calls = &calls;
        platform::SetPublisherSdk(&sdk);
        platform::SetStoreReview(&review);
        engine::Application::SetUrlOpener([this](std::string_view url) {
            openedUrls.emplace_back(url);
            return true;
        });
        // Remote variables are read once and then kept for the process, so without a reset a test
        // would see the values an earlier one had read. TearDown resets again for whatever runs
        // next.
        DVR::Reset();
    }
    void TearDown() override {
        // The base teardown comes first, while the recorders are still installed, so that anything
        // it triggers still reaches live objects.
        EngineFixture::TearDown();
        g_calls = nullptr;
        platform::SetPublisherSdk(nullptr);
        platform::SetStoreReview(nullptr);
        engine::Application::SetUrlOpener(nullptr);
        DVR::Reset();
    }

    // The game scene's managers; the configuration manager's object may start inactive (still loading).
    void Build(bool configActive = true, std::vector<ConfigPanel> panels = {{"A", 50}, {"B", 50}}) {
        // The configuration is filled in before the first Step, since the game may load and apply
        // it within that frame. An inactive object keeps it from loading until the test activates
        // it.
        configObject = GameObject::Create("Config");
        config = configObject->AddComponent<ConfigManager>();
        config->Panels() = std::move(panels);
        config->GlobalSet().Patches.push_back(std::make_shared<RecordingItem>("global"));
        // Each panel's patch carries the panel's own name, so the list tells which panel was
        // applied.
        for (ConfigPanel& p : config->Panels()) p.Patches.push_back(std::make_shared<RecordingItem>(p.Name));
        configObject->SetActive(configActive);
        // Building again after a scene shutdown overwrites these pointers. Between the two calls
        // they refer to the earlier scene and must not be used.
        manager = GameObject::Create("Game")->AddComponent<TestGameManager>();
        GameObject::Create("Watcher")->AddComponent<FrameWatcher>();
    }

    // Gives nothing both when the file is absent and when its text does not parse. Tests that
    // dereference the result directly rely on the file being there and readable.
    std::optional<GenericGameSave<Progress>> SavedFile(const char* name = "save.json") {
        auto text = engine::ReadFile(dataDir() / name);
        return text ? JSONUtils::FromJson<GenericGameSave<Progress>>(*text) : std::nullopt;
    }
    // The default panel is B because B is not the first panel: a save that keeps it can be told
    // from one that fell back to A. ASSERT_TRUE leaves only this helper, so after a failed write
    // the calling test is marked failed but runs on.
    void WriteSave(const char* name, int coins, const char* panel = "B") {
        GenericGameSave<Progress> save;
        save.GameSave.Coins = coins;
        save.ABTestPanel = panel;
        ASSERT_TRUE(JSONUtils::SaveJson(save, name));
    }

    std::vector<std::string> calls;
    std::vector<std::string> openedUrls;
    platform::RecordingPublisherSdk sdk;
    platform::RecordingStoreReview review;
    GameObject* configObject = nullptr;
    ConfigManager* config = nullptr;
    TestGameManager* manager = nullptr;
};

}  // namespace

TEST_F(StartupTest, ConfigurationReadyAtStartInitialisesWithinTheFirstFrame) {
    Build();
    EXPECT_FALSE(GameManagerBase::IsGameInitialized());
    Step(1);
    // The panel for a new save may be A or B, so the expected text is built from the panel the
    // manager actually chose. The watcher's line comes last and still says loading, as the screen
    // goes only after the late updates.
    const std::vector<std::string> expected = {"LoadSave",      "ApplyDefaultSettings",
                                               "apply global",  "apply " + manager->Save->ABTestPanel,
                                               "OnInitialized", "frame initialised loading"};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(manager->IsLoadingScreenShown());  // hidden at the end of that frame
    EXPECT_EQ(sdk.Count("Session:GameInitialized"), 1);
    EXPECT_TRUE(engine::Application::screenNeverSleeps);
    EXPECT_EQ(engine::Application::targetFrameRate, 60);

    // A panel was drawn for the new save and written at once, with the joined panel.
    auto saved = SavedFile();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->ABTestPanel == "A" || saved->ABTestPanel == "B");
    EXPECT_EQ(saved->joinedABTestPanel, saved->ABTestPanel);
    EXPECT_TRUE(saved->SoundActive && saved->MusicActive);  // no sound manager in the scene: on
    // Further frames must not run the initialisation again, so the session event stays at one.
    Step(3);
    EXPECT_EQ(sdk.Count("Session:GameInitialized"), 1);
}

TEST_F(StartupTest, WaitsForTheConfigurationThenHidesTheLoadingScreenAtTheEndOfThatFrame) {
    Build(false);
    Step(3);
    EXPECT_FALSE(GameManagerBase::IsGameInitialized());
    EXPECT_TRUE(manager->IsLoadingScreenShown());
    // The watcher adds one line per frame, so exactly three lines after three frames leave no room
    // for a LoadSave or an apply.
    EXPECT_EQ(calls.size(), 3u);  // three waiting frames, nothing loaded
    calls.clear();
    configObject->SetActive(true);
    Step(1);
    EXPECT_TRUE(config->IsLoaded());
    EXPECT_TRUE(GameManagerBase::IsGameInitialized());
    Step(1);
    EXPECT_FALSE(manager->IsLoadingScreenShown());
    EXPECT_EQ(sdk.Count("Session:GameInitialized"), 1);
    // Initialised at the end of the frame the configuration loaded in (the routine's end-of-frame step);
    // the hide waits for the end of the frame after it.
    const std::vector<std::string> expected = {"frame waiting loading",
                                               "LoadSave",
                                               "ApplyDefaultSettings",
                                               "apply global",
                                               "apply " + manager->Save->ABTestPanel,
                                               "OnInitialized",
                                               "frame initialised loading"};
    EXPECT_EQ(calls, expected);
    // The second frame hid the screen after the watcher had noted it, so only this third frame is
    // recorded without " loading".
    Step(1);
    EXPECT_EQ(calls.back(), "frame initialised");
}

TEST_F(StartupTest, SavedPanelIsKeptWithoutWritingAndAMissingOneIsReplaced) {
    WriteSave("save.json", 3, "B");
    Build();
    Step(1);
    EXPECT_EQ(manager->Save->ABTestPanel, "B");
    EXPECT_EQ(manager->Save->GameSave.Coins, 3);
    // Only the joined panel is recorded; the panel itself is unchanged.
    EXPECT_EQ(SavedFile()->joinedABTestPanel, "B");

    // Second case: the saved name matches neither A nor B. The game falls back to the first panel
    // in the list, not to a new draw, and writes the replacement to the file.
    engine::SceneManager::Shutdown();
    calls.clear();
    WriteSave("save.json", 3, "Gone");
    Build();
    Step(1);
    EXPECT_EQ(manager->Save->ABTestPanel, "A");  // the first panel
    EXPECT_EQ(SavedFile()->ABTestPanel, "A");
}

TEST_F(StartupTest, NoConfigurationKeepsNotSetAndStartsNormally) {
    // With an empty panel list there is nothing to choose, so the save keeps its initial panel
    // name and the start does not write it at once.
    Build(true, {});
    Step(1);
    EXPECT_EQ(manager->Save->ABTestPanel, "NotSet");
    // The check below looks straight at the disk. Flushing first means a missing file proves that
    // no write was waiting, not just that one had yet to land.
    engine::BackgroundWriter::Flush();
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "save.json"));  // a new save reaches the disk later
    EXPECT_TRUE(GameManagerBase::IsGameInitialized());
}

TEST_F(StartupTest, UnreadableSaveFilesRestoreTheBackupOrStartNew) {
    // One byte over the limit, with braces at both ends and blanks between. That is a valid empty
    // JSON object, so only its size can make the game refuse it.
    std::string oversized(JSONUtils::MAX_DOCUMENT_BYTES + 1, ' ');
    oversized.front() = '{';
    oversized.back() = '}';
    const std::pair<const char*, std::string> damaged[] = {
        {"truncated", R"({"ABTestPanel":"B","GameSave":{"Coi)"},
        {"empty", ""},
        {"not JSON", "this is not a save"},
        {"wrong shape", R"([{"ABTestPanel":"B"}])"},
        {"not an object", "null"},
        {"oversized", oversized},
    };
    // Six kinds of damage, with and without a backup, give twelve starts. Each one must still
    // finish, with 42 coins from the backup or 0 from a new save.
    for (bool withBackup : {true, false}) {
        for (const auto& [what, text] : damaged) {
            SCOPED_TRACE(std::string(what) + (withBackup ? " with backup" : " without backup"));
            engine::SceneManager::Shutdown();
            engine::BackgroundWriter::Flush();  // the last game's writes land before the files are set up
            std::filesystem::remove(dataDir() / "save.json.bak");
            std::filesystem::remove(dataDir() / "save.json.corrupt");
            if (withBackup) WriteSave("save.json.bak", 42);
            // Written directly instead of through the game's save code, so the damaged bytes reach
            // the disk exactly as given and can be compared with the copy afterwards.
            std::ofstream(dataDir() / "save.json", std::ios::trunc) << text;
            log().Clear();
            Build();
            Step(2);
            EXPECT_TRUE(GameManagerBase::IsGameInitialized());
            EXPECT_FALSE(manager->IsLoadingScreenShown());
            EXPECT_EQ(manager->Save->GameSave.Coins, withBackup ? 42 : 0);
            // Compared inside EXPECT_TRUE so that a mismatch does not print the whole oversized
            // document.
            EXPECT_TRUE(*engine::ReadFile(dataDir() / "save.json.corrupt") == text);
            EXPECT_TRUE(log().Contains(LogLevel::Error, "JSON> The save cannot be read"));
            // The restored progress is on disk again at once.
            if (withBackup) {
                EXPECT_EQ(SavedFile()->GameSave.Coins, 42);
            }
        }
    }
}

TEST_F(StartupTest, DamagedFilesAreKeptAsideAndNeverReplaced) {
    // Earlier copies in the way: a file from an earlier start, a folder that cannot be replaced.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder in the way" : "earlier copy in the way");
        engine::SceneManager::Shutdown();
        // remove_all is needed because save.json.corrupt may be a folder, and because copies left
        // by the previous round would change which name is free.
        for (const char* name : {"save.json.corrupt", "save.json.corrupt.1", "save.json.bak"})
            std::filesystem::remove_all(dataDir() / name);
        if (folder)
            std::filesystem::create_directory(dataDir() / "save.json.corrupt");
        else
            std::ofstream(dataDir() / "save.json.corrupt") << "earlier";
        std::ofstream(dataDir() / "save.json") << "{ damaged";
        Build();
        Step(1);
        // In both rounds the plain .corrupt name is taken, once by a file and once by a folder, so
        // the damaged save must land under the next name, .corrupt.1.
        EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json.corrupt.1"), "{ damaged");
        if (!folder) {
            EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json.corrupt"), "earlier");
        }
        EXPECT_TRUE(SavedFile());  // the new save is written
    }

    // Both the save and its backup damaged: both are kept, and the session's saves replace neither.
    engine::SceneManager::Shutdown();
    for (const char* name : {"save.json.corrupt", "save.json.corrupt.1"}) std::filesystem::remove_all(dataDir() / name);
    std::ofstream(dataDir() / "save.json", std::ios::trunc) << "{ save";
    std::ofstream(dataDir() / "save.json.bak", std::ios::trunc) << "{ backup";
    Build();
    Step(1);
    // The start has already written a new save, and two more follow. The old backup was damaged,
    // so the readable one found at the end can only come from saves written in this session.
    EXPECT_TRUE(manager->SaveGame());
    EXPECT_TRUE(manager->SaveGame());
    EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json.corrupt"), "{ save");
    EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json.bak.corrupt"), "{ backup");
    EXPECT_TRUE(SavedFile("save.json.bak"));  // the backup is now a whole document
}

TEST_F(StartupTest, ADamagedSaveThatCannotBeKeptAsideIsNotWrittenOver) {
    // Every name a copy may take is in use.
    std::ofstream(dataDir() / "save.json.corrupt") << "old";
    // The plain name plus the suffixes 1 to MAX_DAMAGED_COPIES - 1 fill every name a copy may
    // take.
    for (int n = 1; n < game_manager_detail::MAX_DAMAGED_COPIES; ++n)
        std::ofstream(dataDir() / ("save.json.corrupt." + std::to_string(n))) << "old";
    std::ofstream(dataDir() / "save.json") << "{ damaged";
    WriteSave("save.json.bak", 42);
    Build();
    Step(1);
    EXPECT_EQ(manager->Save->GameSave.Coins, 42);  // the backup is played
    // Saving would destroy the only copy of the damaged file, so it is refused and reported as
    // false. The save made on pause follows the same rule, which is why the file is compared after
    // both attempts.
    EXPECT_FALSE(manager->SaveGame());
    engine::Engine::SendApplicationPause(true);
    EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json"), "{ damaged");
    EXPECT_TRUE(log().Contains(LogLevel::Error, "could not be kept aside"));
    // Once a name is free again, the next save keeps the damaged file first.
    std::filesystem::remove(dataDir() / "save.json.corrupt.7");
    // Suffix 7 is the only free name, so the copy must find it past the taken ones. The save then
    // succeeds with the 42 coins restored from the backup.
    EXPECT_TRUE(manager->SaveGame());
    EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json.corrupt.7"), "{ damaged");
    EXPECT_EQ(SavedFile()->GameSave.Coins, 42);
    EXPECT_EQ(SavedFile("save.json.bak")->GameSave.Coins, 42);  // not replaced by the damaged file
}

TEST_F(StartupTest, ABadValueInTheSaveKeepsEverythingElse) {
    // Two values of the wrong kind: a number for a switch and a text for a count. Only these are
    // skipped. ShowAds ends up true because that is its default, not because 1 was converted, and
    // Coins stays at its default 0.
    const std::string text = R"({"ABTestPanel":"B","ShowAds":1,"GameSave":{"Coins":"lots"}})";
    std::ofstream(dataDir() / "save.json") << text;
    WriteSave("save.json.bak", 42);
    Build(true, {});
    Step(1);  // writes the save once (the joined panel)
    EXPECT_EQ(manager->Save->ABTestPanel, "B");
    EXPECT_TRUE(manager->Save->ShowAds);
    EXPECT_EQ(manager->Save->GameSave.Coins, 0);  // not the backup's 42
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "the value at /ShowAds is skipped"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "the value at /GameSave/Coins is skipped"));
    EXPECT_FALSE(log().Contains(LogLevel::Error, "JSON> The save cannot be read"));
    // The file as it was is kept; the partly read save does not become the backup.
    EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json.corrupt"), text);
    EXPECT_EQ(SavedFile()->joinedABTestPanel, "B");
    EXPECT_EQ(SavedFile("save.json.bak")->GameSave.Coins, 42);
    // The first write replaced a partly read file, which was kept aside and not used as the
    // backup. This second write replaces a whole document, so that one becomes the backup,
    // recognisable by its joined panel B.
    EXPECT_TRUE(manager->SaveGame());
    EXPECT_EQ(SavedFile("save.json.bak")->joinedABTestPanel, "B");  // from then on, from whole documents
}

// null where the save holds its game record costs that record, as a value of the wrong type does: warned,
// and the file kept aside as it was.
TEST_F(StartupTest, ANullRecordInTheSaveIsABadValue) {
    const std::string text = R"({"ABTestPanel":"B","GameSave":null})";
    std::ofstream(dataDir() / "save.json") << text;
    Build(true, {});
    Step(1);
    EXPECT_EQ(manager->Save->ABTestPanel, "B");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "the value at /GameSave is skipped (null in place of a record)"));
    EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json.corrupt"), text);
}

// The save and its backup are read as the game's own files are written: a link in their place is not
// followed (whatever it points at, a device or a file of /proc included), it is kept aside and the
// backup (or a new save) is used.
TEST_F(StartupTest, LinksInPlaceOfTheSaveAreNotFollowed) {
    // The link's target holds 7 coins and the backup 42, so the loaded number tells which file was
    // read. The relative target resolves inside the data folder, where the link itself lies.
    WriteSave("elsewhere.json", 7);
    for (const char* target : {"elsewhere.json", "/proc/self/pagemap"}) {
        SCOPED_TRACE(target);
        engine::SceneManager::Shutdown();
        // remove takes away a link and not what it points at, so elsewhere.json survives into the
        // final check.
        for (const char* name : {"save.json", "save.json.bak", "save.json.corrupt"})
            std::filesystem::remove(dataDir() / name);
        WriteSave("save.json.bak", 42);
        std::filesystem::create_symlink(target, dataDir() / "save.json");
        log().Clear();
        Build(true, {});
        Step(1);
        ASSERT_TRUE(GameManagerBase::IsGameInitialized());
        EXPECT_EQ(manager->Save->GameSave.Coins, 42);
        EXPECT_TRUE(log().Contains(LogLevel::Error, "save.json is a symbolic link"));
        EXPECT_TRUE(std::filesystem::is_symlink(dataDir() / "save.json.corrupt"));
        EXPECT_FALSE(std::filesystem::is_symlink(dataDir() / "save.json"));
        EXPECT_EQ(SavedFile()->GameSave.Coins, 42);
    }
    // Still 7: writing the save replaced the link's own name and did not write through it to the
    // target.
    EXPECT_EQ(SavedFile("elsewhere.json")->GameSave.Coins, 7);
}

// A save the game cannot write is said (the log, stderr) and ends the game through its quit path with
// status 1, instead of playing on and losing every change.
TEST_F(StartupTest, ASaveThatCannotBeWrittenEndsTheGameWithStatusOne) {
    Build(true, {});
    Step(1);
    ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    EXPECT_FALSE(engine::Application::IsQuitRequested());
    // The data folder goes: nothing can be written in it any more.
    std::filesystem::remove_all(dataDir());
    // The save is made into text and handed to the background writer; its failure ends the game at the
    // next frame.
    EXPECT_TRUE(manager->SaveGame());
    // The flush makes the failure happen now, so the next Step can act on it. Without it the
    // result would depend on how fast the background writer is.
    engine::BackgroundWriter::Flush();
    Step(1);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "JSON> The save cannot be written; the game ends"));
    EXPECT_TRUE(engine::Application::IsQuitRequested());
    EXPECT_EQ(engine::Application::exitStatus(), 1);
    // The quit request outlives the scene, so it is cleared, and the data folder is put back,
    // before teardown and later tests.
    engine::Application::ClearQuitRequest();
    std::filesystem::create_directories(dataDir());
}

// Temporary names end in .tmp-, a process id and a counter. To get an unused id, the loop counts
// down until kill with signal 0, which only asks whether the process exists, fails with ESRCH. Any
// other error, such as a lack of permission, still means the id is taken.
TEST_F(StartupTest, StaleTemporaryFilesOfInterruptedWritesAreRemoved) {
    // A process id that no process has.
    pid_t gone = 4000000;
    while (::kill(gone, 0) == 0 || errno != ESRCH) --gone;
    const std::string dead = std::to_string(gone);
    const std::string mine = std::to_string(::getpid());
    const std::vector<std::string> stale = {"save.json.tmp-" + dead + "-0", "prefs.json.tmp-" + dead + "-17"};
    // Near misses that must stay: a fresh file of this living process, a name without an id, an id
    // that is not a number, a missing counter, an extra extension and an ordinary save.
    const std::vector<std::string> kept = {
        "save.json.tmp-" + mine + "-3",     "notes.tmp", "save.json.tmp-x-1", "save.json.tmp-" + dead,
        "save.json.tmp-" + dead + "-1.txt", "save.json"};
    for (const auto& name : stale) std::ofstream(dataDir() / name) << "{";
    for (const auto& name : kept) std::ofstream(dataDir() / name) << "{}";
    // Ours by its process id, but from long ago: an earlier process that had the same id.
    const std::string reused = "save.json.tmp-" + mine + "-9";
    std::ofstream(dataDir() / reused) << "{";
    std::filesystem::last_write_time(dataDir() / reused,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // The name fits the pattern, but it is a folder, and the clean-up takes only files.
    std::filesystem::create_directory(dataDir() / ("folder.tmp-" + dead + "-2"));
    Build();
    Step(1);
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dataDir() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dataDir() / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dataDir() / reused));
    EXPECT_TRUE(std::filesystem::exists(dataDir() / ("folder.tmp-" + dead + "-2")));
    // Three is the two files of the dead process plus the back-dated one with this process's id.
    EXPECT_TRUE(log().Contains("JSON> Removed 3 temporary files left by interrupted writes"));
}

// A configuration of another kind than the configuration library's: the start-up needs only the
// framework's interface.
class FixedConfiguration : public engine::Component, public GameConfiguration {
public:
    ENGINE_COMPONENT_NOCOPY(FixedConfiguration)
    void Awake() override { SetCurrent(this); }
    bool IsLoaded() const override { return loaded; }
    // Ignores the saved panel, so a new save ends up with "Fixed" whatever it held before.
    std::string DecidePanel(const std::string&) const override { return "Fixed"; }
    void ApplyPanel(const std::string& panel) override { Record("apply " + panel); }
    void DumpConfig(bool) const override {}
    bool loaded = false;
};

TEST_F(StartupTest, StartsOnAnyConfigurationThroughTheFrameworksInterface) {
    auto* fixed = GameObject::Create("Config")->AddComponent<FixedConfiguration>();
    manager = GameObject::Create("Game")->AddComponent<TestGameManager>();
    // These frames pass with the configuration present but not loaded, so the manager must keep
    // asking IsLoaded instead of starting as soon as one exists.
    Step(2);
    EXPECT_FALSE(GameManagerBase::IsGameInitialized());
    fixed->loaded = true;
    Step(2);
    EXPECT_TRUE(GameManagerBase::IsGameInitialized());
    EXPECT_EQ(manager->Save->ABTestPanel, "Fixed");
    // There is no watcher in this scene, so no frame lines appear, and no "apply global" either,
    // since global patches belong to ConfigManager.
    EXPECT_EQ(calls, (std::vector<std::string>{"LoadSave", "ApplyDefaultSettings", "apply Fixed", "OnInitialized"}));
    engine::SceneManager::Shutdown();
    // The component set itself as current in Awake and never clears that itself, so the interface
    // has to drop it when the scene goes, or a dangling pointer would remain.
    EXPECT_EQ(GameConfiguration::Current(), nullptr);
}

TEST_F(StartupTest, InterstitialPatternMatchesBySearchAndABadOneAllowsAll) {
    Build();
    Step(1);
    EXPECT_TRUE(manager->ShouldISBeDisplayed("RainIS"));

    engine::SceneManager::Shutdown();
    Build();
    // Set after Build but before the first Step, so it is in place when the game initialises.
    // "^Shop" covers only the start of "ShopClose": a search accepts it, while a match of the
    // whole name would not.
    manager->ISRegexPattern = "^Shop";
    Step(1);
    EXPECT_TRUE(manager->ShouldISBeDisplayed("ShopClose"));
    EXPECT_FALSE(manager->ShouldISBeDisplayed("RainIS"));

    engine::SceneManager::Shutdown();
    Build();
    // An unclosed group and bracket cannot compile. The error is logged, the start goes on, and
    // every placement is allowed.
    manager->ISRegexPattern = "([";
    Step(1);
    EXPECT_TRUE(GameManagerBase::IsGameInitialized());
    EXPECT_TRUE(manager->ShouldISBeDisplayed("RainIS"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "does not compile"));
}

TEST_F(StartupTest, RatingPromptConditionsAndAnswers) {
    // The clock is fixed and moved by hand, so the rating intervals can be crossed exactly and
    // LastReviewTime compared for equality.
    SetClock(engine::DateTime(2026, 6, 1, 12, 0, 0, engine::DateTimeKind::Utc));
    Build();
    Step(1);
    GenericSaveBase& save = *manager->Save;
    engine::Application::SetInternetReachability(
        engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);

    EXPECT_FALSE(manager->TryShowingRating());  // just installed, session just started
    AdvanceClock(TimeSpan::FromMinutes(16));
    EXPECT_TRUE(manager->TryShowingRating());
    EXPECT_EQ(save.LastReviewTime, engine::Clock::UtcNow());
    EXPECT_TRUE(SavedFile());                   // written
    EXPECT_FALSE(manager->TryShowingRating());  // within the interval
    // 25 hours put the last prompt outside the interval, which leaves the missing network as the
    // reason for the refusal.
    AdvanceClock(TimeSpan::FromHours(25));
    engine::Application::SetInternetReachability(engine::Application::NetworkReachability::NotReachable);
    EXPECT_FALSE(manager->TryShowingRating());
    EXPECT_TRUE(manager->TryShowingRating(true));  // forced: whatever the timers and the network

    manager->OnRatingAnswer(false);
    EXPECT_EQ(sdk.Count("Rating:Declined"), 1);
    // Declining leaves the reviewed version unset, so only an accepted answer stops later prompts
    // for this version.
    EXPECT_FALSE(save.LastReviewedVersion);

    manager->OnRatingAnswer(true);
    EXPECT_EQ(sdk.Count("Rating:Accepted"), 1);
    EXPECT_EQ(save.LastReviewedVersion, engine::Application::version());
    engine::Application::SetInternetReachability(
        engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Network and interval are both satisfied again, so the refusal below can come only from the
    // version stored on acceptance.
    AdvanceClock(TimeSpan::FromHours(25));
    EXPECT_FALSE(manager->TryShowingRating());  // accepted for this version
    // The native review runs over several frames, so a few are stepped before its calls are read.
    // One request and one launch also show that the declined answer started nothing.
    Step(3);
    EXPECT_EQ(review.calls, (std::vector<std::string>{"request", "launch info"}));
    EXPECT_TRUE(log().Contains("Android Native Review Launch Flow Operation Error Code : NoError"));
    EXPECT_TRUE(openedUrls.empty());

    // A failed request opens the store page instead; without the native review, the page opens at once.
    review.requestResult = platform::ReviewErrorCode::PlayStoreNotFound;
    manager->AndroidPlayStoreURL = "https://store.example/farm";
    manager->OnRatingAnswer(true);
    Step(3);
    EXPECT_TRUE(log().Contains("Android Native Review Request Flow Operation Error Code : PlayStoreNotFound"));
    EXPECT_EQ(openedUrls, (std::vector<std::string>{"https://store.example/farm"}));
    // No Step follows here: without the native review the page must open inside the call itself,
    // giving the second address.
    manager->UseAndroidNativeReview = false;
    manager->OnRatingAnswer(true);
    EXPECT_EQ(openedUrls.size(), 2u);
}

TEST_F(StartupTest, ResumeRestartsTheSessionClockOutsideAdsAndPauseSaves) {
    Build();
    Step(1);
    engine::Application::SetInternetReachability(
        engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
    AdvanceClock(TimeSpan::FromMinutes(30));
    bool inAd = true;
    // The provider captures a local variable by reference, so it has to be cleared before the test
    // ends.
    AdActivity::SetProvider(this, [&] { return inAd; });
    engine::Engine::SendApplicationPause(false);  // during an ad: the session clock stays
    EXPECT_TRUE(manager->TryShowingRating());
    // Clears the mark left by the prompt just shown. Otherwise the interval between prompts would
    // also refuse the next one, and the check would not prove that the session clock restarted.
    manager->Save->LastReviewTime = engine::DateTime::MinValue();
    inAd = false;
    engine::Engine::SendApplicationPause(false);  // the three-minute minimum starts again
    EXPECT_FALSE(manager->TryShowingRating());
    AdActivity::ClearProvider(this);

    manager->Save->GameSave.Coins = 77;
    engine::Engine::SendApplicationPause(true);
    EXPECT_EQ(SavedFile()->GameSave.Coins, 77);
}

TEST_F(StartupTest, DebugSaveCommands) {
    Build();
    Step(1);
    // Registered once initialised; run only in console runs.
    engine::Console::Execute("DumpSave");
    // The console is still disabled, so the command must print nothing.
    EXPECT_FALSE(log().Contains("\"ABTestPanel\""));
    engine::Console::Enable();
    engine::Console::Execute("DumpConfig true");
    EXPECT_TRUE(log().Contains("panel A:\n"));
    engine::Console::Execute("SetPanel B");
    EXPECT_EQ(SavedFile()->ABTestPanel, "B");
    engine::Console::Reset();
    manager->Save->GameSave.Coins = 5;
    manager->DumpSave("dump.json");
    EXPECT_TRUE(log().Contains("\"Coins\":5"));
    EXPECT_TRUE(log().Contains("Saved to " + (dataDir() / "dump.json").string()));
    manager->DumpSave("../escape.json");
    // The name climbs out of the data folder, so no file may appear in the parent folder.
    EXPECT_FALSE(std::filesystem::exists(dataDir().parent_path() / "escape.json"));
    // The game's own files are never replaced by a dump.
    std::ofstream(dataDir() / "farm.log") << "log";
    // Covers names in another letter case, numbered logs, damaged copies and temporary files as
    // well as the plain names, because a check for exact names alone would let those through.
    for (const char* own : {"save.json", "save.json.bak", "SAVE.JSON.BAK", "save.json.corrupt.2", "prefs.json",
                            "farm.log", "farm.log.1", "config.txt", "config.txtr", "analytics_events.jsonl",
                            "social_events.jsonl", "notifications.json", "save.json.tmp-1-2"}) {
        log().Clear();
        manager->DumpSave(own);
        EXPECT_TRUE(log().Contains(LogLevel::Error, "it is one of the game's own files")) << own;
    }
    EXPECT_EQ(*engine::ReadFile(dataDir() / "farm.log"), "log");
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "prefs.json"));
    // Starts with an own file's name but is a different file, so a simple prefix check would
    // wrongly refuse it.
    manager->DumpSave("save.json2");  // only those names
    engine::BackgroundWriter::Flush();
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "save.json2"));

    log().Clear();
    manager->LoadSave(std::string());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "File must be a file name under " + dataDir().string()));
    manager->LoadSave(std::string("missing.json"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, (dataDir() / "missing.json").string() + " does not exists."));
    manager->LoadSave(std::string("/etc/passwd"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "must be a plain file name"));
    // The three refused loads above (empty name, missing file, path outside the folder) leave the
    // progress in memory as it was.
    EXPECT_EQ(manager->Save->GameSave.Coins, 5);

    WriteSave("other.json", 12);
    manager->LoadSave(std::string("other.json"));
    EXPECT_EQ(SavedFile()->GameSave.Coins, 12);  // it became the save, and the scene reloads
    EXPECT_EQ(GameManager<Progress>::GameSave()->Coins, 12);

    nlohmann::json dump = {{"GameSave", {{"LoginUserID", "abc123"}, {"Coins", 3}}}};
    // The id sits inside a nested object, so masking has to descend into the document, and it must
    // leave ordinary values such as Coins alone.
    game_manager_detail::MaskPersonalIds(dump);
    EXPECT_EQ(dump["GameSave"]["LoginUserID"], "***");
    EXPECT_EQ(dump["GameSave"]["Coins"], 3);
}

TEST_F(StartupTest, RemoteVariablesReadOnceWithDefaultsAndRememberedAsPreferences) {
    // The remote key is the field name with a kind prefix, and the preference key puts DV_ before
    // that: F_GAINS_MULTIPLIER is stored as DV_F_GAINS_MULTIPLIER.
    sdk.remoteValues["F_GAINS_MULTIPLIER"] = 2.5;
    sdk.remoteValues["I_SECONDS_BETWEEN_IVS"] = "ninety";  // wrong kind: the default
    DVR& dvr = DVR::Get();
    EXPECT_DOUBLE_EQ(dvr.GAINS_MULTIPLIER, 2.5);
    EXPECT_EQ(dvr.SECONDS_BETWEEN_IVS, 120);
    EXPECT_EQ(dvr.GAINS_HARMONISATION, "100;100;100;100;100;100;100");
    EXPECT_TRUE(dvr.THIRD_WORKER_UNLOCK_RV);
    EXPECT_FALSE(dvr.ACTIVATE_ADAPTIVE_MONETIZATION_VALUE);
    EXPECT_DOUBLE_EQ(dvr.SECOND_IV_MULTIPLIER, 1.8);
    EXPECT_EQ(sdk.reads.size(), 20u);
    EXPECT_EQ(engine::PlayerPrefs::GetString("DV_F_GAINS_MULTIPLIER"), "2.5");
    // No remote value was given for this one, so defaults are remembered as preferences too.
    EXPECT_EQ(engine::PlayerPrefs::GetString("DV_B_IS_BIKE_SUBSCRIPTION"), "true");
    sdk.remoteValues["F_GAINS_MULTIPLIER"] = 9;
    EXPECT_DOUBLE_EQ(DVR::Get().GAINS_MULTIPLIER, 2.5);  // read once
    // The count of reads has not grown, so the second Get did not ask the SDK again and the new
    // value 9 goes unnoticed.
    EXPECT_EQ(sdk.reads.size(), 20u);

    // Scripts reach the values by name.
    const engine::reflect::Type* type = engine::reflect::Registry::Instance().Find("DVR");
    ASSERT_NE(type, nullptr);
    const engine::reflect::Field* gains = type->FindField("GAINS_MULTIPLIER");
    ASSERT_TRUE(gains && gains->scriptable && gains->isStatic);
    // The field is static, so it is set with an empty instance. The write changes the live value
    // from 2.5 to 2.0 without another remote read.
    gains->SetValue({}, engine::reflect::Value(2.0));
    EXPECT_DOUBLE_EQ(DVR::Get().GAINS_MULTIPLIER, 2.0);
    EXPECT_EQ(type->FindField("WORKER_ADGATES_FREQUENCY")->GetValue().AsInt64(), 5);
}

TEST_F(StartupTest, SettingsReachableByNameAndFileNamesKeptFromScripts) {
    Build();
    const engine::reflect::Type* type = engine::reflect::Registry::Instance().Find("GameManagerBase");
    ASSERT_NE(type, nullptr);
    const engine::reflect::Field* pacing = type->FindField("SecondsBetweenInterstitials");
    ASSERT_NE(pacing, nullptr);
    EXPECT_TRUE(pacing->scriptable);
    // The instance is wrapped as a GameManagerBase pointer, the type the field was looked up on,
    // not as the derived test class.
    pacing->SetValue(engine::reflect::Value::From<GameManagerBase*>(manager), engine::reflect::Value(45.0f));
    EXPECT_FLOAT_EQ(manager->SecondsBetweenInterstitials, 45.0f);
    // These fields are registered, so they can be found by name, but they decide which files and
    // addresses the game uses and are therefore closed to scripts.
    for (const char* name : {"SaveFile", "ConfigUrl", "ConfigCacheFile", "AndroidPlayStoreURL"}) {
        ASSERT_NE(type->FindField(name), nullptr) << name;
        EXPECT_FALSE(type->FindField(name)->scriptable) << name;
    }
}

TEST_F(StartupTest, NewSaveTakesTheSoundManagersDefaults) {
    auto* sound = GameObject::Create("SoundManager")->AddComponent<SoundManager>();
    // Set before the first Step, because a new save copies the defaults while it is loaded. Music
    // is left at its default, so the two switches must differ.
    sound->SoundActiveByDefault = false;
    Build();
    Step(1);
    EXPECT_FALSE(manager->Save->SoundActive);
    EXPECT_TRUE(manager->Save->MusicActive);
    // The debug reset starts from all defaults, switches on.
    manager->ResetSave();
    // On again although the sound manager's default is still off, so the reset does not consult
    // it.
    EXPECT_TRUE(SavedFile()->SoundActive);
}

TEST_F(StartupTest, HitURLSendsWithItsOddsAndIgnoresTheAnswer) {
    // Atomic because the handler counts on the server's thread while the test reads here. It is
    // declared before the server, so it outlives it.
    std::atomic<int> hits{0};
    engine::testing::LoopbackServer server;
    server.routes().Get("/ping", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.status = 500;  // ignored
    });
    server.routes().set_read_timeout(0, 100000);
    server.Start();
    // Applies to the whole process, so it is switched off again below as soon as the loopback
    // requests are done.
    engine::HttpClient::AllowInsecureLoopbackForTests(true);
    Build();
    Step(1);
    std::string url = server.Url("/ping");
    // Sent before the real hit: if odds of 0 ever let a request through, the final count would be
    // 2.
    manager->HitURL(url, 0);  // never
    manager->HitURL(url);
    // Waits for the server's thread for at most 200 rounds of 5 milliseconds, about a second,
    // stepping frames so the request can progress. The two frames after the loop give a surplus
    // hit a chance to show.
    for (int i = 0; i < 200 && hits < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step(1);
    }
    Step(2);
    EXPECT_EQ(hits, 1);
    engine::HttpClient::AllowInsecureLoopbackForTests(false);
    manager->HitURL("ftp://example.com/x");  // refused by the client, never sent
    Step(2);
    server.Stop();
    EXPECT_EQ(hits, 1);
}
