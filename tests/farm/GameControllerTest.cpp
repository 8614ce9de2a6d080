// The farm controller's start-up, save hooks and its money, hard-currency and inventory operations, on a
// headless scene without an island.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/services/BackgroundWriter.h"
#include "config/ConfigManager.h"
#include "config/DVR.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/services/Files.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "online/AnalyticsManager.h"
#include "platform/PublisherSdk.h"
#include "tests/support/EngineFixture.h"

using namespace farm;
using engine::GameObject;
using engine::LogLevel;
using engine::TimeSpan;

namespace {

class GameControllerTest : public engine::testing::EngineFixture {
protected:
    // The recording SDK is in place before a test can create a controller, so calls made during
    // start-up are recorded too.
    void SetUp() override {
        EngineFixture::SetUp();
        platform::SetPublisherSdk(&sdk);
        DVR::Reset();
    }
    void TearDown() override {
        // The base class tears down while the recorder is still installed. The global pointer is
        // cleared afterwards, because the recorder is a member of this fixture and goes away with
        // it.
        EngineFixture::TearDown();
        platform::SetPublisherSdk(nullptr);
        DVR::Reset();
    }

    // The controller alone (with the analytics facade), not started.
    GameController* Make() {
        // The analytics object is created before the controller, so it already exists when the
        // controller starts.
        GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        return GameObject::Create("Game")->AddComponent<GameController>();
    }
    // The controller through its whole start-up.
    GameController* Start() {
        GameController* gc = Make();
        // Nothing has started when Make returns. Tests that need other settings or files use Make,
        // change them, and step the frames themselves.
        Step(2);
        EXPECT_TRUE(GameController::IsSessionReady());
        return gc;
    }

    // Written over whatever the background writer still has for the file.
    void Write(const std::string& name, const std::string& text) {
        // A save still waiting in the writer could otherwise land after this text and replace it.
        engine::BackgroundWriter::Flush();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next line of the test.
        std::ofstream(dataDir() / name) << text;
    }
    nlohmann::json SavedFile(const std::string& name = "save.json") {
        // A file that can't be read becomes an empty text, which the parser rejects with an
        // exception: the test fails instead of checking an empty document.
        return nlohmann::json::parse(engine::ReadFile(dataDir() / name).value_or(""));
    }

    platform::RecordingPublisherSdk sdk;
};

}  // namespace

TEST_F(GameControllerTest, FirstStartCountsTheSessionGivesTheBaseSkinsAndNoCompensation) {
    GameController* gc = Start();
    FarmSave* save = GameController::GameSave();
    ASSERT_TRUE(save);
    EXPECT_EQ(sdk.Count("GameLaunched"), 1);
    EXPECT_EQ(save->UnlockedSkins, (std::vector<std::string>{"BasePlayer", "BaseWorker"}));
    // The flag is cleared even though nothing was owed, and the balance stays at the default of
    // 30. A later start thus won't take this player for an old one.
    EXPECT_FALSE(save->NeverCompensated);
    EXPECT_EQ(save->HCBalance, 30);
    EXPECT_EQ(save->SessionsPlayed, 1);

    AdvanceClock(TimeSpan::FromSeconds(90));
    gc->OnApplicationQuit();
    // Stops the test when no event was recorded, since back() on an empty list is undefined.
    ASSERT_FALSE(sdk.designEvents.empty());
    EXPECT_EQ(sdk.designEvents.back().first, "Session:1:Played");
    EXPECT_FLOAT_EQ(sdk.designEvents.back().second, 90);
    nlohmann::json file = SavedFile();
    EXPECT_EQ(file["GameSave"]["SessionsPlayed"], 1);
    EXPECT_EQ(file["GameSave"]["UnlockedSkins"].size(), 2u);
}

TEST_F(GameControllerTest, SecondStartReportsTheTimeSinceTheLastQuit) {
    GameController* gc = Start();
    gc->OnApplicationQuit();
    // Takes down the first scene so that the second Start builds a new controller. What passes
    // between the two sessions is the saved file, written by the quit above.
    engine::SceneManager::Shutdown();
    AdvanceClock(TimeSpan::FromSeconds(600));
    Start();
    ASSERT_FALSE(sdk.designEvents.empty());
    bool found = false;
    // Looked up by name, as start-up may report other events around it. The event still carries
    // session number 1, while the count checked below has reached 2.
    for (const auto& [name, value] : sdk.designEvents)
        if (name == "Session:1:Started") {
            found = true;
            EXPECT_FLOAT_EQ(value, 600);
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(GameController::GameSave()->SessionsPlayed, 2);
}

// The session count stops at its largest value instead of wrapping round to a negative one.
TEST_F(GameControllerTest, TheSessionCountSaturates) {
    // The nested braces make objects of one key each. The count starts on the largest int, so the
    // start-up's own increment is the one that would wrap.
    Write("save.json", nlohmann::json({{"GameSave", {{"SessionsPlayed", INT32_MAX}}}}).dump());
    Make();
    Step(2);
    EXPECT_EQ(GameController::GameSave()->SessionsPlayed, INT32_MAX);
}

// An old player's save: hard currency for every parcel bought, and piggy-bank gems for the play time.
TEST_F(GameControllerTest, OlderPlayersAreCompensatedOnce) {
    nlohmann::json doc = {{"GameSave",
                           {{"NeverCompensated", true},
                            {"PlayTime", 3600.0},
                            {"HCBalance", 0},
                            {"WorldSaves", nlohmann::json::array()}}}};
    for (int island = 0; island < 2; ++island) {
        nlohmann::json w = {{"UnlockedParcels", nlohmann::json::array()}};
        // 25 parcels on the first island and 15 on the second make 40; at 10 per parcel the
        // start-up owes 400.
        for (int i = 0; i < (island == 0 ? 25 : 15); ++i) w["UnlockedParcels"].push_back({{"x", i}, {"y", island}});
        doc["GameSave"]["WorldSaves"].push_back(w);
    }
    Write("save.json", doc.dump());
    GameController* gc = Make();
    // The three settings are changed between creation and the first frame, because the
    // compensation is worked out during start-up.
    gc->UnlockHCGainAmount = 10;
    gc->SecondThreshold = 300;
    gc->PiggyBankEvolutionMultiplier = 1.5f;
    Step(2);
    FarmSave* save = GameController::GameSave();
    EXPECT_EQ(save->HCBalance, 400);
    EXPECT_EQ(save->PiggyBankBalance, 30);  // 3600 s / 60 / 2, below the capacity of 300
    EXPECT_FALSE(save->NeverCompensated);
    EXPECT_EQ(SavedFile()["GameSave"]["HCBalance"], 400);  // written at once
}

TEST_F(GameControllerTest, CompensationNeedsMoreThanTheMinimumPlayTime) {
    // One parcel at 10 would bring the balance to 10 if compensation were paid. With 60 seconds of
    // play it stays at 0, yet the flag is cleared, so the question isn't asked again at a later
    // start.
    Write("save.json", R"({"GameSave":{"NeverCompensated":true,"PlayTime":60.0,"HCBalance":0,
        "WorldSaves":[{"UnlockedParcels":[{"x":0,"y":0}]}]}})");
    Make()->UnlockHCGainAmount = 10;
    Step(2);
    EXPECT_EQ(GameController::GameSave()->HCBalance, 0);
    EXPECT_FALSE(GameController::GameSave()->NeverCompensated);
}

TEST_F(GameControllerTest, Save2MigratesOnceAndIsNeverReadAgain) {
    // save2.json holds the bare game record, without the outer GameSave key, and its Balance is
    // still at the top level. Migration has to wrap the record and move the balance into island 0.
    Write("save2.json", R"({"HCBalance":77,"Balance":{"mantis":3.0,"exponent":1},"TutoFinished":true})");
    GameController* gc = Make();
    gc->LoadSave();
    // The migrated save is written in the background; without the flush the file might not exist
    // yet.
    engine::BackgroundWriter::Flush();
    ASSERT_TRUE(std::filesystem::exists(dataDir() / "save.json"));
    // The old file stays on disk, so it is the presence of save.json that has to keep it from
    // being read again.
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "save2.json"));
    nlohmann::json file = SavedFile();
    EXPECT_EQ(file["GameSave"]["HCBalance"], 77);
    EXPECT_EQ(file["GameSave"]["WorldSaves"][0]["Balance"]["mantis"], 3.0);
    EXPECT_EQ(file["ABTestPanel"], "NotSet");
    EXPECT_EQ(GameController::GameSave()->HCBalance, 77);

    GameController::GameSave()->HCBalance = 5;
    gc->SaveGame();
    // A different amount in the old file would give 999 after the second load if it were still
    // consulted; 5 comes from save.json.
    Write("save2.json", R"({"HCBalance":999})");
    gc->LoadSave();
    EXPECT_EQ(GameController::GameSave()->HCBalance, 5);
}

TEST_F(GameControllerTest, AnUnreadableSave2IsLeftAloneAndMigratesNothing) {
    Write("save2.json", "{ not json");
    GameController* gc = Make();
    gc->LoadSave();
    engine::BackgroundWriter::Flush();
    // No new file may appear: writing the defaults to save.json would block a later migration, as
    // that file takes precedence over save2.json.
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "save.json"));
    EXPECT_EQ(GameController::GameSave()->HCBalance, 30);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "save2.json"));
}

// A value of the wrong type costs that value only.
TEST_F(GameControllerTest, AWrongTypedKeyKeepsItsDefaultAndLosesNothingElse) {
    // Two bad values at different depths, a text for HCBalance and one for BarnUpgrade. Their
    // neighbours, down to the crops of the same barn, must still load.
    Write("save.json", R"({"ABTestPanel":"B","GameSave":{"HCBalance":"lots","PlayerSkinID":"Cowboy",
        "UnlockedSkins":["BasePlayer","Cowboy"],"WorldSaves":[{"Balance":{"mantis":2.0,"exponent":1},
        "Barns":[{"ID":"b","BarnUpgrade":"high","Crops":[4,5,6]}]}]}})");
    GameController* gc = Make();
    gc->LoadSave();
    FarmSave* save = GameController::GameSave();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->HCBalance, 30);
    EXPECT_EQ(save->PlayerSkinID, "Cowboy");
    EXPECT_EQ(save->UnlockedSkins.size(), 2u);
    ASSERT_EQ(save->WorldSaves.size(), 1u);
    EXPECT_EQ(save->WorldSaves[0].Balance, HugeNumber(2, 1));
    ASSERT_EQ(save->WorldSaves[0].Barns.size(), 1u);
    EXPECT_EQ(save->WorldSaves[0].Barns[0].BarnUpgrade, 0);
    EXPECT_EQ(save->WorldSaves[0].Barns[0].Crops, (std::array<int, 3>{4, 5, 6}));
    EXPECT_EQ(gc->Save->ABTestPanel, "B");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "HCBalance"));
}

// A configuration item that changes the save in memory without writing it, as a script patch may.
class SetHardCurrencyInMemory : public ConfigItem {
public:
    void Apply() override {
        // The patch may be applied while no save is loaded, so null is checked first.
        if (FarmSave* save = GameController::GameSave()) save->HCBalance = 999;
    }
    std::string Dump(int) const override { return "HCBalance = 999\n"; }
};

// The farm starts from the save as the file holds it, read once: what the start-up only changed in memory
// is dropped, and a bad value is kept aside and warned about once.
TEST_F(GameControllerTest, StartsFromTheSaveFileReadOnce) {
    // PlayTime holds a text, so reading this file sets a copy aside. That makes the number of
    // reads visible: a second one would leave a second copy and a second warning.
    Write("save.json", R"({"ABTestPanel":"B","joinedABTestPanel":"B","GameSave":{"HCBalance":12,"PlayTime":"long"}})");
    auto* config = GameObject::Create("Config")->AddComponent<ConfigManager>();
    // Panel B is the one the save has already joined, so the configuration has a panel to match
    // it.
    config->Panels() = {ConfigPanel("B")};
    config->GlobalSet().Patches.push_back(std::make_shared<SetHardCurrencyInMemory>());
    Start();
    // The patch had put 999 into the save in memory; 12 shows that the farm went back to what the
    // file held.
    EXPECT_EQ(GameController::GameSave()->HCBalance, 12);
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "save.json.corrupt"));
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "save.json.corrupt.1"));
    size_t warnings = 0;
    for (const engine::LogEntry& entry : log().Entries())
        if (entry.text.find("the value at /GameSave/PlayTime is skipped") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1u);
}

TEST_F(GameControllerTest, ALegacySaveIsWrittenBackInTheIslandLayout) {
    Write("save.json", R"({"GameSave":{"Balance":{"mantis":40.0,"exponent":0},"Crops":[{"Name":"Wheat","Amount":12}],
        "UnlockedParcels":[{"x":0,"y":0}],"LastSavedTime":"2026-05-30T08:00:00Z"}})");
    GameController* gc = Make();
    // Loading converts the layout in memory; the save that follows is what puts it on disk.
    gc->LoadSave();
    gc->SaveGame();
    nlohmann::json game = SavedFile()["GameSave"];
    EXPECT_FALSE(game.contains("Balance"));
    EXPECT_FALSE(game.contains("Crops"));
    ASSERT_EQ(game["WorldSaves"].size(), 1u);
    EXPECT_EQ(game["WorldSaves"][0]["Balance"]["mantis"], 40.0);
    EXPECT_EQ(game["WorldSaves"][0]["Crops"][0]["Amount"], 12);
    // The date comes back as the same text, with its Z, so it was kept as UTC and not turned into
    // local time.
    EXPECT_EQ(game["WorldSaves"][0]["LastSavedTime"], "2026-05-30T08:00:00Z");
}

// Going to the background and quitting in one frame: each save writes the whole file.
TEST_F(GameControllerTest, PauseThenQuitInOneFrameLeavesOneCompleteFile) {
    GameController* gc = Start();
    GameController::GameSave()->HCBalance = 41;
    // The pause writes 41, and the quit in the same frame writes 42 over it. The earlier file
    // becomes the backup, so finding 41 there proves that both saves reached the disk and neither
    // was merged away.
    gc->OnApplicationPause(true);
    GameController::GameSave()->HCBalance = 42;
    gc->OnApplicationQuit();
    nlohmann::json file = SavedFile();
    EXPECT_EQ(file["GameSave"]["HCBalance"], 42);
    nlohmann::json backup = SavedFile("save.json.bak");
    EXPECT_EQ(backup["GameSave"]["HCBalance"], 41);
}

TEST_F(GameControllerTest, RemoteVariablesBecomeSettings) {
    sdk.remoteValues["I_SECONDS_BETWEEN_IVS"] = 90;
    sdk.remoteValues["F_GAINS_MULTIPLIER"] = 2.5;
    sdk.remoteValues["S_GAINS_HARMONISATION"] = "100;100;100;100;100;100;200";
    // Two entries are stored as they are. The number of entries isn't checked when the setting is
    // read.
    sdk.remoteValues["S_COSTS_HARMONISATION"] = "50;50";
    sdk.remoteValues["B_IS_BIKE_SUBSCRIPTION"] = false;
    GameController* gc = Make();
    gc->ApplyDefaultSettings();
    EXPECT_FLOAT_EQ(gc->SecondsBetweenInterstitials, 90);
    EXPECT_DOUBLE_EQ(GameController::GainsMultiplier, 2.5);
    EXPECT_EQ(gc->EconomyGainModifierValues().size(), 7u);
    EXPECT_EQ(gc->EconomyCostModifierValues().size(), 2u);
    // The setting is the opposite of the remote variable: not a subscription means a one-time
    // purchase. The next two values have no remote entry here and show their defaults.
    EXPECT_TRUE(gc->UseBikeIAP);
    EXPECT_TRUE(gc->UseAdOnThirdWorker);
    EXPECT_EQ(gc->AdGatesFrequency, 5);
    // GainsMultiplier is static and outlives this controller, so it has to be put back or later
    // tests would see their gains multiplied by 2.5.
    GameController::GainsMultiplier = 1;
}

TEST_F(GameControllerTest, HardCurrencyIsSavedAtEveryChange) {
    GameController* gc = Start();
    gc->AddHC(20);
    EXPECT_EQ(SavedFile()["GameSave"]["HCBalance"], 50);
    // One more than the balance of 50 is refused as a whole, with nothing taken. The exact balance
    // is accepted two lines below and leaves 0.
    EXPECT_FALSE(gc->TryToRemoveHC(51));
    EXPECT_EQ(GameController::GameSave()->HCBalance, 50);
    EXPECT_TRUE(gc->TryToRemoveHC(50));
    EXPECT_EQ(SavedFile()["GameSave"]["HCBalance"], 0);
}

TEST_F(GameControllerTest, InventoryCountsStayAtZeroOrAbove) {
    GameController* gc = Make();
    // The inventory is keyed by the address of the product, not by its name, so these two local
    // objects are enough and no asset is loaded.
    CropData wheat, corn;
    wheat.cropName = "Wheat";
    corn.cropName = "Corn";
    // With the last argument true, an amount of zero leaves no entry. With false, the same amount
    // makes an entry at 0.
    gc->AddToInventory(&wheat, 0, true);
    EXPECT_FALSE(gc->Inventory.count(&wheat));
    gc->AddToInventory(&wheat, 0, false);
    EXPECT_EQ(gc->Inventory.at(&wheat), 0);
    // Taking from a product that isn't in the inventory makes no entry, while taking too much from
    // one that is there stops at 0: 5 - 3 = 2, then 2 - 9 gives 0.
    gc->AddToInventory(&corn, -3, false);
    EXPECT_FALSE(gc->Inventory.count(&corn));
    gc->AddToInventory(&corn, 5, false);
    gc->AddToInventory(&corn, -3, false);
    EXPECT_EQ(gc->Inventory.at(&corn), 2);
    gc->AddToInventory(&corn, -9, false);
    EXPECT_EQ(gc->Inventory.at(&corn), 0);
    EXPECT_EQ(gc->GetInventoryTotalCount(), 0);
}

TEST_F(GameControllerTest, ProductNamesFromDataNeverLeaveTheProductFolder) {
    // A name that climbs out of the folder is answered like an unknown one, with null and without
    // an exception.
    EXPECT_EQ(GameController::GetCropDataByName("../save"), nullptr);
    EXPECT_EQ(GameController::GetCropDataByName("NoSuchCrop"), nullptr);
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    ASSERT_TRUE(wheat);
    // The lookup takes the crop's name and adds the "Data" ending of the asset by itself; the
    // console command in the next test takes the asset's full name.
    EXPECT_EQ(wheat->name, "WheatData");
    EXPECT_EQ(wheat->cropName, "Wheat");
    EXPECT_TRUE(wheat->Icon);
}

TEST_F(GameControllerTest, ConsoleCommandsGiveMoneyHardCurrencyAndProducts) {
    engine::Console::Enable();
    GameController* gc = Start();
    // An empty answer means that the command succeeded; a failure comes back as text.
    EXPECT_EQ(engine::Console::Execute("SetCurrency 5 2"), "");
    EXPECT_EQ(gc->CurrencyAmount(), HugeNumber(5, 2));
    engine::Console::Execute("AddHC 12");
    EXPECT_EQ(GameController::GameSave()->HCBalance, 42);
    EXPECT_EQ(engine::Console::Execute("AddToInventory WheatData 4"), "");
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    // Finding the entry by this pointer works only because the lookup returns the same object that
    // the command used as its key.
    ASSERT_TRUE(gc->Inventory.count(wheat));
    EXPECT_EQ(gc->Inventory.at(wheat), 4);
    EXPECT_NE(engine::Console::Execute("AddToInventory ../WheatData 4").find("no product"), std::string::npos);
    // The console is shared by the whole program, so it is reset before the next test.
    engine::Console::Reset();
}
