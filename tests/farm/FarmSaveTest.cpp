// The farm's save records: their JSON layout (order, defaults, read-only and legacy keys), the fixed
// barn slots, and the small rules the records carry.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "engine/reflect/Json.h"
#include "engine/time/Clock.h"
#include "farm/FarmSave.h"
#include "framework/GenericGameSave.h"
#include "framework/JSONUtils.h"
#include "tests/support/EngineFixture.h"

using namespace farm;
using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

namespace {

class FarmSaveTest : public engine::testing::EngineFixture {};

// Reads the text over a freshly built record, so whatever the text leaves out keeps the default of
// a new player.
FarmSave Read(const std::string& text) {
    FarmSave save;
    engine::json::FromJsonInto(text, save);
    return save;
}

// A player far into the game, every kind of record filled, with awkward numbers and names, on fixed clocks.
GenericGameSave<FarmSave> FullSave() {
    // One fixed UTC moment serves for the dates set below. Taking the current time instead would
    // change the written text at every run and break the byte comparison.
    const DateTime at(2026, 6, 1, 10, 30, 15, DateTimeKind::Utc);
    GenericGameSave<FarmSave> doc;
    doc.LastReviewTime = doc.LastPushAskTime = doc.InstallTime = doc.InstalledInternetTime = at;
    doc.LastReviewedVersion = "1.4.2";
    // The quotes and the line break have to come out escaped, as does the tab in a placement name
    // below.
    doc.ABTestPanel = "B \"quoted\"\n";
    doc.RVStatesTriggeres = {0, 1, 3};
    doc.dolEstLTV = 0.123456789012345;
    GenericSaveBase::Bucket& bucket = doc.Buckets.emplace_back(at);
    bucket.IVPlacement = {{"Field", 3}, {"Shop\tTab", 1}};
    bucket.RVPlacement = {{"Bike", 2}};
    bucket.IVNoRV = 4;
    FarmSave& save = doc.GameSave;
    save.LastFishingDT = save.LastPiggyBankOpenDT = save.LastUnlockSkinTutoShown = save.LastCloudSavedTime = at;
    save.LastSessionEndDT = save.TrialPackCheckin = save.BikeTrialCheckin = save.LastStarterPackPopupPrompt = at;
    save.SuperFarmerSave.SuperFarmerStartTime = at;
    save.SuperFarmerSave.SuperFarmerDuration = 7.5f;
    // A slash, an accented letter and a control character: three places where JSON writers differ
    // in what they escape, so a changed escaping rule shows up in the byte comparison.
    save.InboxStamp = "stamp/\u00e9\x01";
    save.HCBalance = 123456;
    // A third has no exact decimal form, so the text depends on how many digits the writer prints.
    // The small 1e-7 further down does the same for the exponent notation.
    save.PbNextRatioTracking = 1.0f / 3.0f;
    save.PlayerSkinID = "Chef";
    save.UnlockedSkins = {"BasePlayer", "BaseWorker", "Cowboy", "Chef"};
    save.UnlockedPets = {"Cat", "Dog"};
    save.LandsCompleted = {0, 1, 2, 3, 4, 5};
    save.GIPlacementTriggered = {{"Field", 12}, {"Tree", 3}, {"Barn", 7}};
    save.TrialPackRemainingSeconds = 1e-7;
    save.PlayTime = 98765.4321;
    save.BikeTrialRemainingSeconds = -1;
    save.AnimalTrials.emplace_back("Parrot", 600.25).AnimalTrialCheckin = at;
    save.LoginPlatform = LoggingType::Google;
    save.LoginDisplayName = "Farmer";
    save.GrantedPurchases = {"starter_pack"};
    // Includes a negative zero, a value just under one and one small enough for an exponent. Forty
    // trees cycle through the seven ratios, so each is written at least five times per island.
    const float ratios[] = {0.0f, 0.1f, 0.5f, 1.0f, 1e-5f, 0.999999f, -0.0f};
    const double mantissas[] = {123.456, 1.0, 999.999999, 1e15, 0.0001};
    for (int island = 0; island < 7; ++island) {
        // The record is fetched again for each island, because the creating call adds to
        // WorldSaves and may move the records already there. Don't carry w over to the next turn.
        WorldSave& w = *save.GetWorldSave(island, true);
        // The exponent rises by three per island, from 0 to 18. Islands 5 and 6 reuse the first
        // two mantissas, with exponents 15 and 18.
        w.Balance = HugeNumber(mantissas[island % 5], static_cast<uint64_t>(island * 3));
        // The first amount is 100 x 0 - 7 = -7, so a negative count is written too; the last is
        // 2293.
        for (int i = 0; i < 24; ++i) w.Crops.emplace_back("Product" + std::to_string(i), 100 * i - 7);
        // The two numbers in the name are the remainder and the quotient by 12, which keeps the
        // eighty names distinct: i = 79 gives Field_7_6. Distinct names matter because reading
        // keeps one record per name.
        for (int i = 0; i < 80; ++i)
            w.Fields.emplace_back("Field_" + std::to_string(i % 12) + "_" + std::to_string(i / 12), i % 4);
        for (int i = 0; i < 40; ++i) w.Trees.emplace_back("Tree_" + std::to_string(i), ratios[i % 7], at);
        for (int i = 0; i < 30; ++i) w.Animals.emplace_back("Animal_" + std::to_string(i), at);
        for (int i = 0; i < 7; ++i) {
            BarnSave& b = w.Barns.emplace_back("Barn_" + std::to_string(i));
            b.WorkersUpgradesIndexes = {5, 3, 1};
            b.Crops = {120, 80, 40};
            b.BarnUpgrade = 12 + i;
        }
        // Fills a grid of 15 by 10 cells without a repeat. The wallets below sit on row 20,
        // outside that grid.
        for (int i = 0; i < 150; ++i) w.UnlockedParcels.emplace_back(i % 15, i / 15);
        for (int i = 0; i < 10; ++i) w.ParcelWallets.emplace_back(i, 20, HugeNumber(55.5 * i, 1));
        w.FishermanUnlock = island % 2 == 0;
        w.LastSavedTime = w.LastExitTime = at;
    }
    return doc;
}

}  // namespace

// A full save is written to the very bytes of the text saves have always had (tests/farm/data/FullSave.json).
TEST_F(FarmSaveTest, AFullSaveIsWrittenByteForByte) {
    // Binary mode keeps the platform from translating line ends, which would make the comparison
    // depend on where the test runs.
    std::ifstream in(std::string(FARM_TEST_DATA) + "/FullSave.json", std::ios::binary);
    // Stops here when the file can't be opened; going on would compare with an empty text and hide
    // the real cause.
    ASSERT_TRUE(in) << "FullSave.json is missing";
    std::stringstream expected;
    expected << in.rdbuf();
    std::string text = JSONUtils::ToJson(FullSave());
    EXPECT_EQ(text, expected.str());
    EXPECT_EQ(JSONUtils::ToJson(FullSave()), text);  // and again, into the room the first one left
}

// The record's keys, in written order, with a new player's defaults.
TEST_F(FarmSaveTest, NewRecordWritesEveryKeyInOrderWithItsDefault) {
    // The raw strings join into one line without spaces, as the writer puts it out. Whole
    // floating-point values keep their ".0", unset text such as InboxStamp is null, while an empty
    // pet slot is the text "n/a". IsEarlyGame closes the list although it is computed by a method;
    // it is false for a new record, which has no island yet. Adding a field to the record means
    // adding its key here at the same place.
    const std::string expected =
        R"({"LastFishingDT":"0001-01-01T00:00:00","LastPiggyBankOpenDT":"0001-01-01T00:00:00",)"
        R"("LastUnlockSkinTutoShown":"0001-01-01T00:00:00","InboxStamp":null,"TutoFinished":false,)"
        R"("TutoFieldPassed":false,"TutoButtonPassed":false,"TutoMerchandPassed":false,"HasEverPurchased":false,)"
        R"("HCBalance":30,"PiggyBankBalance":0,"PiggyBankLevel":0,"PbNextRatioTracking":0.1,"NeverCompensated":true,)"
        R"("PlayerSkinID":"BasePlayer","UnlockedSkins":[],"LastCloudSavedTime":"0001-01-01T00:00:00",)"
        R"("SynchedToCloud":false,"WorldSaves":[],"EverTraveled":false,"SessionsPlayed":0,)"
        R"("LastSessionEndDT":"0001-01-01T00:00:00","HapticsActive":true,"BridgesUnlocked":0,"UnlockedWorker":false,)"
        R"("NeverSeenRV":true,"TrackedMonetizerPlayerAfterD1":false,"NotSeenRVThisSession":true,"LevelIdx":0,)"
        R"("LandsCompleted":[],"SuperFarmerSave":{"SuperFarmerStartTime":"0001-01-01T00:00:00","SuperFarmerDuration":0.0},)"
        R"("GIPlacementTriggered":{},"GIFieldEncounter":0,"ShowBanner":true,"FreeRain":false,"UnlimitedPower":false,)"
        R"("ShopOpened":false,"BoughtStarterPack":false,"TrialPackCheckin":"0001-01-01T00:00:00",)"
        R"("TrialPackRemainingSeconds":0.0,"PlayTime":0.0,"EverTriedAnimalTrial":false,"AnimalTrials":[],)"
        R"("EverTriedBike":false,"BikeTrialCheckin":"0001-01-01T00:00:00","BikeTrialRemainingSeconds":0.0,)"
        R"("LastTutoStep":-1,"SeePets":true,"UnlockedPets":[],"Pet1":"n/a","Pet2":"n/a","FlyingPet":"n/a",)"
        R"("VIPSubscription":false,"AnimalLootMultiplier":1,"HasBikeIAP":false,)"
        R"("LastStarterPackPopupPrompt":"0001-01-01T00:00:00","LastFreeChestClaim":"0001-01-01T00:00:00",)"
        R"("GrantedPurchases":[],)"
        R"("BridgeRVTracked":false,"LoginPlatform":0,"LoginDisplayName":null,"LoginUserID":null,)"
        R"("IsPlayerLoggedIn":false,"InboxStampsGranted":[],"IsEarlyGame":false})";
    EXPECT_EQ(engine::json::ToJson(FarmSave()), expected);
}

TEST_F(FarmSaveTest, IslandRecordWritesItsKeysThenItsParcelCount) {
    WorldSave world;
    world.Balance = HugeNumber(12);
    world.UnlockedParcels = {{1, 2}, {3, 4}};
    world.ParcelWallets = {ParcelWallet(5, 6, HugeNumber(9))};
    world.Barns.emplace_back("Barn0");
    world.LastSavedTime = world.LastExitTime = DateTime(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc);
    // The ordered variant keeps the keys as they stand in the text. The plain json type sorts them
    // by name, which would make the order check below meaningless.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(engine::json::ToJson(world));
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Balance", "Crops", "Trees", "Animals", "Fields", "Barns",
                                              "UnlockedParcels", "ParcelWallets", "FishermanUnlock", "LastSavedTime",
                                              "LastExitTime", "LandBalance"}));
    // LandBalance is the number of unlocked parcels, two here, worked out while writing and not
    // stored in the record.
    EXPECT_EQ(j["LandBalance"], 2);
    // The wallet's own key comes before the x and y it shares with ParcelPosition.
    EXPECT_EQ(j["ParcelWallets"][0].dump(), R"({"Wallet":{"mantis":9.0,"exponent":0},"x":5,"y":6})");
    EXPECT_EQ(
        j["Barns"][0].dump(),
        R"({"ID":"Barn0","WorkersUpgradesIndexes":[-1,-1,-1],"Crops":[0,0,0],)"
        R"("SkinIDs":["BaseWorker","BaseWorker","BaseWorker"],"BarnUpgrade":0,"UpgradeIsAd":[false,false,false]})");
}

// Saves made before islands existed kept the island at the top level.
TEST_F(FarmSaveTest, LegacyIslandKeysLoadIntoIslandZeroAndAreWrittenBackInTheNewLayout) {
    // Island data at the top level, without a WorldSaves key: the reader has to create island 0 to
    // hold it, while HCBalance stays with the player.
    FarmSave save = Read(R"({"HCBalance":55,"Balance":{"mantis":1.5,"exponent":1},
        "Crops":[{"Name":"Wheat","Amount":3}],"UnlockedParcels":[{"x":1,"y":0},{"x":2,"y":0}],
        "FishermanUnlock":true,"Fields":[{"Name":"Field_1_0","State":2}]})");
    ASSERT_EQ(save.WorldSaves.size(), 1u);
    const WorldSave& island = save.WorldSaves[0];
    EXPECT_EQ(save.HCBalance, 55);
    EXPECT_EQ(island.Balance, HugeNumber(1.5, 1));
    ASSERT_EQ(island.Crops.size(), 1u);
    EXPECT_EQ(island.Crops[0].Name, "Wheat");
    EXPECT_EQ(island.Crops[0].Amount, 3);
    EXPECT_EQ(island.UnlockedParcels, (std::vector<ParcelPosition>{{1, 0}, {2, 0}}));
    EXPECT_TRUE(island.FishermanUnlock);
    ASSERT_EQ(island.Fields.size(), 1u);
    EXPECT_EQ(island.Fields[0].State, 2);

    // Only presence matters from here on, so the sorting json type is enough.
    nlohmann::json written = nlohmann::json::parse(engine::json::ToJson(save));
    // If a legacy key were still written, the next read would meet the island twice, once at the
    // top level and once inside WorldSaves.
    for (const char* legacy : {"Balance", "Crops", "Trees", "Animals", "Fields", "Barns", "UnlockedParcels",
                               "ParcelWallets", "FishermanUnlock", "LastSavedTime"})
        EXPECT_FALSE(written.contains(legacy)) << legacy;
    ASSERT_EQ(written["WorldSaves"].size(), 1u);
    EXPECT_EQ(written["WorldSaves"][0]["Crops"][0]["Name"], "Wheat");
    EXPECT_EQ(written["WorldSaves"][0]["LandBalance"], 2);
}

TEST_F(FarmSaveTest, ComputedKeysInAFileChangeNothing) {
    // Both computed keys contradict the data beside them: 5000 seconds of play is past the
    // early-game limit of 2700, and one parcel can't give a LandBalance of 99. The methods answer
    // from the data.
    FarmSave save = Read(R"({"IsEarlyGame":true,"PlayTime":5000.0,
        "WorldSaves":[{"LandBalance":99,"UnlockedParcels":[{"x":0,"y":0}]}]})");
    EXPECT_FALSE(save.IsEarlyGame());
    ASSERT_EQ(save.WorldSaves.size(), 1u);
    EXPECT_EQ(save.WorldSaves[0].LandBalance(), 1);
}

// The barn's three slots are indexed by the barns: a file never makes them shorter or longer.
TEST_F(FarmSaveTest, BarnSlotArraysKeepThreeEntriesWhateverTheFileHolds) {
    // The first barn has too few entries, the second too many. Entries are laid over the defaults
    // from the front: [4] becomes 4, -1, -1, and of [1,2,3,4,5] the last two are dropped.
    FarmSave save = Read(R"({"WorldSaves":[{"Barns":[
        {"ID":"short","WorkersUpgradesIndexes":[4],"SkinIDs":[],"UpgradeIsAd":[true]},
        {"ID":"long","WorkersUpgradesIndexes":[1,2,3,4,5],"Crops":[7,8,9,10]}]}]})");
    const auto& barns = save.WorldSaves[0].Barns;
    ASSERT_EQ(barns.size(), 2u);
    EXPECT_EQ(barns[0].WorkersUpgradesIndexes, (std::array<int, 3>{4, -1, -1}));
    EXPECT_EQ(barns[0].SkinIDs, (std::array<std::string, 3>{"BaseWorker", "BaseWorker", "BaseWorker"}));
    EXPECT_EQ(barns[0].UpgradeIsAd, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(barns[1].WorkersUpgradesIndexes, (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(barns[1].Crops, (std::array<int, 3>{7, 8, 9}));
}

TEST_F(FarmSaveTest, UnknownKeysAreIgnoredAndMissingKeysKeepTheirDefaults) {
    // A null for a list is treated like an absent key: the list is left empty and can still be
    // added to, which the UnlockPet call below relies on.
    FarmSave save = Read(R"({"SomeLaterKey":{"a":1},"Pet1":"Cat","UnlockedPets":null})");
    EXPECT_EQ(save.Pet1, "Cat");
    EXPECT_EQ(save.Pet2, "n/a");
    EXPECT_EQ(save.HCBalance, 30);
    EXPECT_TRUE(save.UnlockedPets.empty());
    save.UnlockPet("Dog");
    EXPECT_TRUE(save.HasPet("Dog"));
}

TEST_F(FarmSaveTest, DateTimesKeepTheirClockThroughAWriteAndARead) {
    FarmSave save;
    // One date in UTC and one in local time. The kind has to survive the text, or a later
    // difference with the clock would be off by the time zone.
    save.SuperFarmerSave.SuperFarmerStartTime = DateTime(2026, 6, 1, 10, 0, 0, DateTimeKind::Utc);
    save.LastSessionEndDT = engine::Clock::Now();
    FarmSave back = Read(engine::json::ToJson(save));
    EXPECT_EQ(back.SuperFarmerSave.SuperFarmerStartTime, save.SuperFarmerSave.SuperFarmerStartTime);
    EXPECT_EQ(back.SuperFarmerSave.SuperFarmerStartTime.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(back.LastSessionEndDT.Kind(), DateTimeKind::Local);
    // A date that was not set comes back as the smallest date, which stands for "not yet happened"
    // in a new record.
    EXPECT_EQ(back.LastFishingDT, DateTime::MinValue());
}

TEST_F(FarmSaveTest, ParcelPositionsCompareByCellAndHashAsTheGridDoes) {
    // The hash fits x x 10000 + y, so (0, 10000) and (1, 0) both give 10000. Equal hashes
    // therefore don't mean equal cells, and equality has to compare x and y.
    EXPECT_EQ(ParcelPosition(0, 10000).GetHashCode(), ParcelPosition(1, 0).GetHashCode());
    EXPECT_NE(ParcelPosition(0, 10000), ParcelPosition(1, 0));
    WorldSave world;
    // Cell (1, 1) has two wallets on purpose, set straight into the list, as reading from a file
    // would have merged them.
    world.ParcelWallets = {ParcelWallet(1, 1, HugeNumber(5)), ParcelWallet(2, 2, HugeNumber(6)),
                           ParcelWallet(1, 1, HugeNumber(7))};
    EXPECT_EQ(world.GetWalletForParcel({1, 1}, false)->Wallet, HugeNumber(7));  // the last one wins
    // Without the create flag an unknown cell gives null and adds nothing. With it, the next line
    // gets a new wallet at the end of the list.
    EXPECT_EQ(world.GetWalletForParcel({3, 3}, false), nullptr);
    world.GetWalletForParcel({3, 3}, true)->Wallet = HugeNumber(1);
    // Removes both wallets of the cell, not just the one a lookup finds. Four records become two,
    // and the others keep their order: (2, 2) first, then the new (3, 3).
    world.RemoveWalletForParcel({1, 1});
    ASSERT_EQ(world.ParcelWallets.size(), 2u);
    EXPECT_EQ(world.ParcelWallets[0], ParcelPosition(2, 2));
    EXPECT_EQ(world.ParcelWallets[1].Wallet, HugeNumber(1));
}

TEST_F(FarmSaveTest, WorldSavesGrowInIslandOrder) {
    FarmSave save;
    // A negative island has no record even when creation is asked for; callers must be ready for
    // null in that case.
    EXPECT_EQ(save.GetWorldSave(-1, true), nullptr);
    EXPECT_EQ(save.GetWorldSave(0, false), nullptr);
    save.GetWorldSave(0, true)->Balance = HugeNumber(50);
    // Asking for island 3 also creates islands 1 and 2, since an island's number is its place in
    // the list. Island 0 keeps its balance of 50, and the ones filled in between start with the
    // default of 7.
    WorldSave* third = save.GetWorldSave(3, true);
    ASSERT_EQ(save.WorldSaves.size(), 4u);
    EXPECT_EQ(third, &save.WorldSaves[3]);
    EXPECT_EQ(save.WorldSaves[0].Balance, HugeNumber(50));
    EXPECT_EQ(save.WorldSaves[2].Balance, HugeNumber(7));
}

TEST_F(FarmSaveTest, EarlyGameEndsAtEachOfItsLimits) {
    // Builds a save standing on the last value that still counts as early for each limit: 2699
    // seconds, two skins, 25 parcels, 50 hard currency and one island. Each case below then moves
    // one of them a single step further.
    auto early = [] {
        FarmSave s;
        s.PlayTime = 2699;
        s.UnlockedSkins = {"BasePlayer", "BaseWorker"};
        s.WorldSaves.resize(1);
        s.WorldSaves[0].UnlockedParcels.resize(25);
        s.HCBalance = 50;
        return s;
    };
    EXPECT_TRUE(early().IsEarlyGame());
    struct Case {
        const char* what;
        std::function<void(FarmSave&)> change;
    } cases[] = {
        {"play time", [](FarmSave& s) { s.PlayTime = 2700; }},
        {"skins", [](FarmSave& s) { s.UnlockedSkins.push_back("Farmer2"); }},
        {"parcels", [](FarmSave& s) { s.WorldSaves[0].UnlockedParcels.resize(26); }},
        {"hard currency", [](FarmSave& s) { s.HCBalance = 51; }},
        {"second island", [](FarmSave& s) { s.WorldSaves.resize(2); }},
    };
    for (const Case& c : cases) {
        // A fresh save per case, so that one change alone has to end the early game.
        FarmSave s = early();
        c.change(s);
        EXPECT_FALSE(s.IsEarlyGame()) << c.what;
    }
}

TEST_F(FarmSaveTest, SkinsPiggyBankAndGoldCounters) {
    FarmSave save;
    save.UnlockSkin("Cowboy");
    // Unlocking a new skin also puts it on, so the last one unlocked is worn.
    save.UnlockSkin("BasePlayer");
    EXPECT_EQ(save.PlayerSkinID, "BasePlayer");
    save.UnlockSkin("Cowboy");
    EXPECT_EQ(save.PlayerSkinID, "BasePlayer");  // an owned skin changes nothing
    // Skin names are compared with their case, so an identifier from data has to match exactly.
    EXPECT_FALSE(save.IsSkinUnlocked("cowboy"));
    save.AddToPiggyBank(10);
    // Taking 25 out of 10 stops at 0 instead of leaving a debt.
    save.RemoveToPiggyBank(25);
    EXPECT_EQ(save.PiggyBankBalance, 0);
    // A placement that was not triggered yet reads as 0; no entry has to be made first.
    EXPECT_EQ(save.GetGIPlacementTriggers("Field"), 0);
    save.IncreaseGIPlacementTriggers("Field");
    save.IncreaseGIPlacementTriggers("Field");
    EXPECT_EQ(save.GetGIPlacementTriggers("Field"), 2);
}

// Counters stop at the ends of int instead of wrapping round.
TEST_F(FarmSaveTest, CountersSaturate) {
    FarmSave save = Read(R"({"HCBalance":2147483000,"PiggyBankBalance":2147483647,)"
                         R"("GIPlacementTriggered":{"Field":2147483647}})");
    // 2147483000 + 1000 would pass the largest int by 353, so the balance stops at the limit. The
    // other two counters start on the limit and have to stay there.
    save.AddHC(1000);
    save.AddToPiggyBank(1);
    save.IncreaseGIPlacementTriggers("Field");
    EXPECT_EQ(save.HCBalance, INT32_MAX);
    EXPECT_EQ(save.PiggyBankBalance, INT32_MAX);
    EXPECT_EQ(save.GetGIPlacementTriggers("Field"), INT32_MAX);
    // Two steps are needed to reach the lower end: the largest int plus the smallest gives -1, and
    // the second call would go below the range and stops at the smallest int. Hard currency,
    // unlike the piggy bank, may be negative.
    save.AddHC(INT32_MIN);
    save.AddHC(INT32_MIN);
    EXPECT_EQ(save.HCBalance, INT32_MIN);
    EXPECT_EQ(SaturatedSum(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(SaturatedSum(5, -7), -2);
}

// A record that can exist once per identifier is read once, the last copy winning; a save repeating one
// 200,000 times reads in one pass and writes back small.
TEST_F(FarmSaveTest, RepeatedRecordsAreKeptOnceTheLastWinning) {
    // The last copy wins with its value and also with its place: Wheat, Corn, Wheat leaves Corn
    // and then Wheat with amount 3. The same holds for plain entries such as parcels and skin
    // names. The trial with the empty identifier is dropped altogether, so one trial remains.
    FarmSave save = Read(R"({"WorldSaves":[{
        "Crops":[{"Name":"Wheat","Amount":1},{"Name":"Corn","Amount":2},{"Name":"Wheat","Amount":3}],
        "Trees":[{"Name":"T","LastCheckinRatio":0.1},{"Name":"T","LastCheckinRatio":0.5}],
        "Fields":[{"Name":"F","State":0},{"Name":"F","State":2}],
        "Barns":[{"ID":"B","BarnUpgrade":1},{"ID":"B","BarnUpgrade":2}],
        "UnlockedParcels":[{"x":1,"y":2},{"x":2,"y":1},{"x":1,"y":2}],
        "ParcelWallets":[{"Wallet":{"mantis":1.0,"exponent":0},"x":0,"y":1},
                         {"Wallet":{"mantis":4.0,"exponent":0},"x":0,"y":1}]}],
        "AnimalTrials":[{"AnimalTrialID":"Cat","AnimalTrialRemainingSeconds":5.0},
                        {"AnimalTrialID":"","AnimalTrialRemainingSeconds":0.0},
                        {"AnimalTrialID":"Cat","AnimalTrialRemainingSeconds":60.0}],
        "UnlockedSkins":["BasePlayer","Cowboy","BasePlayer"]})");
    ASSERT_EQ(save.WorldSaves.size(), 1u);
    const WorldSave& w = save.WorldSaves[0];
    ASSERT_EQ(w.Crops.size(), 2u);
    EXPECT_EQ(w.Crops[0].Name, "Corn");
    EXPECT_EQ(w.Crops[1].Amount, 3);
    ASSERT_EQ(w.Trees.size(), 1u);
    EXPECT_FLOAT_EQ(w.Trees[0].LastCheckinRatio, 0.5f);
    ASSERT_EQ(w.Fields.size(), 1u);
    EXPECT_EQ(w.Fields[0].State, 2);
    ASSERT_EQ(w.Barns.size(), 1u);
    EXPECT_EQ(w.Barns[0].BarnUpgrade, 2);
    EXPECT_EQ(w.UnlockedParcels, (std::vector<ParcelPosition>{{2, 1}, {1, 2}}));
    ASSERT_EQ(w.ParcelWallets.size(), 1u);
    EXPECT_EQ(w.ParcelWallets[0].Wallet, HugeNumber(4));
    ASSERT_EQ(save.AnimalTrials.size(), 1u);
    EXPECT_EQ(save.AnimalTrials[0].AnimalTrialRemainingSeconds, 60.0);
    EXPECT_EQ(save.UnlockedSkins, (std::vector<std::string>{"Cowboy", "BasePlayer"}));

    std::string many = R"({"AnimalTrials":[)";
    // The remaining seconds count up with the copies, so the survivor tells which copy was kept:
    // the last one holds 199,999.
    for (int i = 0; i < 200'000; ++i)
        many += std::string(i ? "," : "") + R"({"AnimalTrialID":"Dog","AnimalTrialRemainingSeconds":)" +
                std::to_string(i) + "}";
    many += "]}";
    FarmSave big = Read(many);
    ASSERT_EQ(big.AnimalTrials.size(), 1u);
    EXPECT_EQ(big.AnimalTrials[0].AnimalTrialRemainingSeconds, 199'999.0);
    // The size limit shows that the repeats are gone from the record itself and are not written
    // out again.
    EXPECT_LT(engine::json::ToJson(big).size(), size_t{10'000});
}

TEST_F(FarmSaveTest, TrialClocksCountLocalTimeEitherWay) {
    FarmSave save;
    save.BikeTrialCheckin = engine::Clock::Now();
    save.BikeTrialRemainingSeconds = 600;
    AdvanceClock(TimeSpan::FromSeconds(-300));  // a clock set back uses time up too
    // Asking is what charges the time: the call takes the distance between now and the check-in,
    // 300 seconds whichever way the clock moved, off the 600. The remaining time below is correct
    // only after this call.
    EXPECT_TRUE(save.IsBikeTrialActive());
    EXPECT_NEAR(save.BikeTrialRemainingSeconds, 300, 1e-6);
    AdvanceClock(TimeSpan::FromSeconds(400));
    // The previous call also moved the check-in to its own moment, so 400 seconds are charged
    // against the 300 left. Measured from the first check-in the clock would be only 100 seconds
    // ahead and the trial would still run.
    EXPECT_FALSE(save.IsBikeTrialActive());
    // A bike trial that ran out is marked with -1, while the trial pack below ends at 0.
    EXPECT_EQ(save.BikeTrialRemainingSeconds, -1);

    save.TrialPackCheckin = engine::Clock::Now();
    save.TrialPackRemainingSeconds = 100;
    AdvanceClock(TimeSpan::FromSeconds(150));
    EXPECT_FALSE(save.IsTrialActive());
    EXPECT_EQ(save.TrialPackRemainingSeconds, 0);
}

TEST_F(FarmSaveTest, ARunOutPetTrialEmptiesItsSlotAndGoes) {
    FarmSave save;
    save.AddAnimalTrial("Cat", 60);
    // The slot is filled by hand; its clearing further down is part of what is tested.
    save.Pet2 = "Cat";
    EXPECT_TRUE(save.HasPet("Cat"));  // not asked yet: the record still counts
    AdvanceClock(TimeSpan::FromSeconds(61));
    EXPECT_TRUE(save.HasPet("Cat"));
    // The question itself ends the trial: it finds 61 seconds gone out of 60, sets the slot to
    // "n/a" and removes the record. HasPet does no such check, which is why it still says yes just
    // before and no just after.
    EXPECT_FALSE(save.IsAnimalTrialActive("Cat"));
    EXPECT_EQ(save.Pet2, "n/a");
    EXPECT_TRUE(save.AnimalTrials.empty());
    EXPECT_FALSE(save.HasPet("Cat"));
}
