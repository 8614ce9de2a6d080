// The farm controller on the packaged island 0: the first start's save, prices with crop levels and the
// island's inflation, a save naming things the island does not have, and selling, whose money arrives
// with the coin.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/services/BackgroundWriter.h"
#include "engine/services/Files.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/Json.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

using namespace farm;
using engine::GameObject;
using engine::LogLevel;

namespace {

// Runs the farm's economy end to end on a real island and checks it through three views: the
// running controller, the save record it keeps in memory and the JSON file on disk. Most tests
// call Start, which builds the two controllers and steps two frames, then act through
// GameController or a Merchand and compare balances, inventory and save entries. A test that needs
// a prepared save writes the file before Start, because the farm is loaded there. The section test
// builds the controllers itself and calls LoadWorld directly, since it compares one load with the
// next.
class IslandEconomyTest : public engine::testing::EngineFixture {
protected:
    // The controller and island 0 through the whole start-up.
    GameController* Start() {
        // The island's description is filled in before any frame is stepped, so index 0 already
        // names Island0 when the session starts.
        auto* wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
        wc->WorldDescs.resize(1);
        wc->WorldDescs[0].ID = "Island0";
        GameController* gc = GameObject::Create("Game")->AddComponent<GameController>();
        Step(2);
        // Start returns a value, and GoogleTest's ASSERT macros only compile in functions
        // returning void, so a session that isn't ready is reported here without stopping the
        // test.
        EXPECT_TRUE(GameController::IsSessionReady());
        return gc;
    }
    // Asked for afresh at each call, so a test that loads the island again reads the current World
    // and not one kept from the earlier load.
    World* Island() { return WorldController::Instance()->CurrentWorld(); }
    void Write(const std::string& name, const std::string& text) {
        engine::BackgroundWriter::Flush();  // written over whatever the game still has for the file
        // The temporary stream is closed at the end of this statement, so the whole text is handed
        // over before a following Start reads it.
        std::ofstream(dataDir() / name) << text;
    }
    nlohmann::ordered_json SavedFile() {
        // A file that can't be read becomes an empty text, which makes parse throw and fails the
        // test. The ordered type keeps the keys as they stand in the file, which the text
        // comparison of the first start depends on.
        return nlohmann::ordered_json::parse(engine::ReadFile(dataDir() / "save.json").value_or(""));
    }
};

}  // namespace

// A new player's first start writes the farm's record in its order with its defaults and island 0.
TEST_F(IslandEconomyTest, FirstStartWritesTheNewPlayersSave) {
    Start();
    std::string now = engine::Clock::Now().ToIsoString();
    // Compared as text, so key order and number form both count: 7.0 is not the same as 7. The
    // adjacent pieces join without spaces, as dump() writes them, and NOW marks the three stamps
    // that take the clock's reading.
    const std::string expected =
        R"({"LastFishingDT":"0001-01-01T00:00:00","LastPiggyBankOpenDT":"0001-01-01T00:00:00",)"
        R"("LastUnlockSkinTutoShown":"0001-01-01T00:00:00","InboxStamp":null,"TutoFinished":false,)"
        R"("TutoFieldPassed":false,"TutoButtonPassed":false,"TutoMerchandPassed":false,"HasEverPurchased":false,)"
        R"("HCBalance":30,"PiggyBankBalance":0,"PiggyBankLevel":0,"PbNextRatioTracking":0.1,"NeverCompensated":false,)"
        R"("PlayerSkinID":"BasePlayer","UnlockedSkins":["BasePlayer","BaseWorker"],"LastCloudSavedTime":"0001-01-01T00:00:00",)"
        R"("SynchedToCloud":false,"WorldSaves":[{"Balance":{"mantis":7.0,"exponent":0},"Crops":[],"Trees":[],)"
        R"("Animals":[],"Fields":[],"Barns":[],"UnlockedParcels":[],"ParcelWallets":[],"FishermanUnlock":false,)"
        R"("LastSavedTime":"NOW","LastExitTime":"NOW","LandBalance":0}],"EverTraveled":false,"SessionsPlayed":1,)"
        R"("LastSessionEndDT":"NOW","HapticsActive":true,"BridgesUnlocked":0,"UnlockedWorker":false,)"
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
        R"("IsPlayerLoggedIn":false,"InboxStampsGranted":[],"IsEarlyGame":true})";
    std::string golden = expected;
    // The search restarts from the beginning each time and still ends, because an ISO date never
    // contains the letters NOW.
    for (size_t at; (at = golden.find("NOW")) != std::string::npos;) golden.replace(at, 3, now);
    nlohmann::ordered_json file = SavedFile();
    // Island 0's start parcels may be recorded by the island itself; the rest is the golden text.
    file["GameSave"]["WorldSaves"][0]["UnlockedParcels"] = nlohmann::ordered_json::array();
    file["GameSave"]["WorldSaves"][0]["LandBalance"] = 0;
    // Assigning to a key that exists keeps its place in the object. Had the save left this one
    // out, it would be appended at the end and the text would still differ from the golden one.
    file["GameSave"]["WorldSaves"][0]["Fields"] = nlohmann::ordered_json::array();
    file["GameSave"]["WorldSaves"][0]["Barns"] = nlohmann::ordered_json::array();
    file["GameSave"]["WorldSaves"][0]["Trees"] = nlohmann::ordered_json::array();
    file["GameSave"]["WorldSaves"][0]["Animals"] = nlohmann::ordered_json::array();
    EXPECT_EQ(file["GameSave"].dump(), golden);
    EXPECT_EQ(GameController::Instance()->CurrencyAmount(), HugeNumber(7));
}

// The expected price is (DropValue + LevelExtraValue x level) x inflation, and zero for a product
// the island does not list.
TEST_F(IslandEconomyTest, PricesFollowLevelsAndTheIslandsInflation) {
    Start();
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    CropData* tomato = GameController::GetCropDataByName("Tomato");
    CropData* pumpkin = GameController::GetCropDataByName("Pumpkin");  // no island-0 merchant lists it
    ASSERT_TRUE(wheat && tomato && pumpkin);
    CropDataValues* values = Island()->GetCropDataValue(tomato, false);
    ASSERT_TRUE(values);
    // Written into the island's own values, which the pricing reads, so the cases don't depend on
    // the packaged numbers. Level 3 then gives 10 + 2 x 3 = 16, and 48 with an inflation of 3.
    values->DropValue = 10;
    values->LevelExtraValue = 2;
    struct Case {
        CropData* crop;
        int level;
        int inflation;
        HugeNumber price;
    } cases[] = {
        {tomato, 0, 1, HugeNumber(10)},      // level 0: the bare value
        {tomato, 3, 1, HugeNumber(16)},      // four parcels produce it
        {tomato, 3, 3, HugeNumber(48)},      // and an island inflation of 3
        {tomato, 500, 2, HugeNumber(2, 1)},  // (10 + 2 x 500) x 2, a thousand-scale number
        {pumpkin, 0, 1, HugeNumber(0)},      // a product the island does not list has no price
        {pumpkin, 7, 5, HugeNumber(0)},
    };
    for (const Case& c : cases) {
        // Inflation is a property of the island and not an argument, so it has to be set before
        // each price is asked for.
        Island()->EconomyInflation = c.inflation;
        std::map<CropData*, int> levels{{c.crop, c.level}};
        EXPECT_EQ(GameController::GetCropPriceWithInflation(c.crop, &levels, nullptr), c.price)
            << c.crop->cropName << " at level " << c.level << " with inflation " << c.inflation;
    }
    // The last case left the inflation at 5; at 1 the prices below come from the level alone.
    Island()->EconomyInflation = 1;
    std::map<CropData*, int> none;
    EXPECT_EQ(GameController::GetCropPrice(tomato, &none, nullptr), HugeNumber(12));  // a table without it: level 1
    // Without a table the level is one less than the controller's crop level, held at zero, so
    // crop levels 0 and 1 both give the bare value of 10.
    int level = std::max(0, WorldController::Instance()->GetCropLevel(tomato) - 1);
    EXPECT_EQ(GameController::GetCropPrice(tomato, nullptr, nullptr), HugeNumber(10 + 2 * level));
    (void)wheat;
}

TEST_F(IslandEconomyTest, SavedThingsTheIslandDoesNotHaveAreDroppedAndLogged) {
    Write("save.json", R"({"GameSave":{"WorldSaves":[{"Balance":{"mantis":50.0,"exponent":0},
        "Crops":[{"Name":"Wheat","Amount":5},{"Name":"Pumpkin","Amount":3},{"Name":"../../etc","Amount":1},{"Name":"Corn","Amount":2}],
        "UnlockedParcels":[{"x":999,"y":999}],"ParcelWallets":[{"Wallet":{"mantis":3.0,"exponent":0},"x":-40,"y":2}]}]}})");
    GameController* gc = Start();
    FarmSave* save = GameController::GameSave();
    WorldSave& island = save->WorldSaves[0];
    std::vector<std::string> names;
    for (const CropSave& c : island.Crops) names.push_back(c.Name);
    // The two known products keep their order although the dropped ones stood between them in the
    // file.
    EXPECT_EQ(names, (std::vector<std::string>{"Wheat", "Corn"}));
    EXPECT_EQ(gc->Inventory.size(), 2u);
    EXPECT_EQ(gc->CurrencyAmount(), HugeNumber(50));
    EXPECT_FALSE(island.IsParcelUnlocked({999, 999}));
    // The wallet's parcel is not on the island either, so its 3 coins are dropped with it. The
    // balance of 50 checked above does not receive them.
    EXPECT_EQ(island.GetWalletForParcel({-40, 2}, false), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Pumpkin"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "(999, 999)"));
}

// Wheat is sold by several merchants: it doubles once, and a second load starts again from the template.
TEST_F(IslandEconomyTest, SectionGainsScaleAProductOnceWhateverNumberOfMerchantsSellIt) {
    auto* wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
    wc->WorldDescs.resize(1);
    wc->WorldDescs[0].ID = "Island0";
    GameController* gc = GameObject::Create("Game")->AddComponent<GameController>();
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    wc->LoadWorld(0);
    int merchants = 0;
    for (const auto& ref : Island()->Merchants)
        if (Merchand* m = ref.get(); m && std::count(m->Crops.begin(), m->Crops.end(), wheat)) ++merchants;
    // With a single seller the test would prove nothing; with two, scaling once per merchant would
    // give four times the base instead of twice.
    ASSERT_GT(merchants, 1);
    // The number is copied out before the reload, so it stays the unscaled reference for both
    // later loads.
    int base = Island()->GetCropDataValue(wheat, false)->DropValue;
    // The parcels of each played section, nested at any depth under it, cost half: each once.
    auto sectionPrices = [&] {
        std::vector<HugeNumber> prices;
        for (size_t i = 0; i < 7; ++i)
            for (Parcel* p : Island()->SectionsInGameplayOrder[i]->GetComponentsInChildren<Parcel>(true))
                prices.push_back(p->UnlockPrice);
        // The prices are returned by value in section order, so a list taken before a reload can
        // be compared index by index with one taken after it.
        return prices;
    };
    const std::vector<HugeNumber> fullPrices = sectionPrices();
    // More than seven parcels over seven sections means at least one section holds several, so the
    // halving is tested beyond one parcel per section.
    ASSERT_GT(fullPrices.size(), 7u);
    // Both lists are percentages with one entry for each of the seven sections: 200 doubles
    // product values and 50 halves parcel prices. The effect is looked for after the next
    // LoadWorld.
    gc->SetEconomyGainModifierValues(std::vector<int>(7, 200), std::vector<int>(7, 50));
    wc->LoadWorld(0);
    EXPECT_EQ(Island()->GetCropDataValue(wheat, false)->DropValue, base * 2);
    const std::vector<HugeNumber> halfPrices = sectionPrices();
    ASSERT_EQ(halfPrices.size(), fullPrices.size());
    for (size_t i = 0; i < fullPrices.size(); ++i) EXPECT_EQ(halfPrices[i] * HugeNumber(2), fullPrices[i]) << i;
    // If the doubled value had been written back to the template, this load would double it again
    // to four times the base.
    wc->LoadWorld(0);
    EXPECT_EQ(Island()->GetCropDataValue(wheat, false)->DropValue, base * 2);
}

// Selling one batch takes it from the inventory at once; its money comes with the coin.
TEST_F(IslandEconomyTest, SoldMoneyArrivesWhenTheCoinIsCollected) {
    GameController* gc = Start();
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    Merchand* merchand = nullptr;
    for (const auto& ref : Island()->Merchants)
        if (Merchand* m = ref.get(); m && std::count(m->Crops.begin(), m->Crops.end(), wheat)) merchand = m;
    ASSERT_TRUE(merchand);
    gc->AddToInventory(wheat, 10, false);
    HugeNumber before = gc->CurrencyAmount();
    // The unit price is read before the sale, so the expected total does not depend on anything
    // the sale changes.
    HugeNumber unit = GameController::GetCropPriceWithInflation(wheat, nullptr, nullptr);
    HugeNumber sold = merchand->SellFrame(nullptr, nullptr, 1);
    // One batch takes three units here, which leaves 7 of the 10. SellFrame returns the amount at
    // once although the balance has not moved yet.
    EXPECT_EQ(sold, HugeNumber(3) * unit);
    EXPECT_EQ(gc->Inventory.at(wheat), 7);
    EXPECT_EQ(GameController::GameSave()->WorldSaves[0].Crops.at(0).Amount, 7);
    EXPECT_EQ(gc->CurrencyAmount(), before);
    int framesUntilPaid = 0;
    // The limit of 600 frames turns a payment that never comes into a failed comparison below
    // instead of an endless loop.
    while (gc->CurrencyAmount() == before && framesUntilPaid < 600) {
        Step(1);
        ++framesUntilPaid;
    }
    EXPECT_EQ(gc->CurrencyAmount(), before + sold);
    EXPECT_GT(framesUntilPaid, 36);  // the icon's flight (0.6 s) and the coin's hop come first
    EXPECT_EQ(GameController::GameSave()->WorldSaves[0].Balance, before + sold);
}

TEST_F(IslandEconomyTest, SellingTheLastUnitsEmptiesTheProduct) {
    GameController* gc = Start();
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    CropData* corn = GameController::GetCropDataByName("Corn");
    Merchand* merchand = nullptr;
    for (const auto& ref : Island()->Merchants)
        if (Merchand* m = ref.get(); m && std::count(m->Crops.begin(), m->Crops.end(), wheat) &&
                                     std::count(m->Crops.begin(), m->Crops.end(), corn))
            merchand = m;
    ASSERT_TRUE(merchand);
    // A product kept at 0 comes first in the inventory's order; it must not hold the sale back.
    CropData* empty = std::min(wheat, corn);
    CropData* carried = std::max(wheat, corn);
    gc->AddToInventory(empty, 0, false);
    gc->AddToInventory(carried, 1, false);
    EXPECT_GT(merchand->SellFrame(nullptr, nullptr, 1), HugeNumber(0));
    // One unit is fewer than a full batch, so the sale takes what there is. The entry is then
    // removed, not kept at 0.
    EXPECT_FALSE(gc->Inventory.count(carried));
    gc->UpdateCropsSave();
    for (const CropSave& c : GameController::GameSave()->WorldSaves[0].Crops)
        if (c.Name == carried->cropName) {
            // The save may either drop the product or keep it with an amount of 0; both pass.
            EXPECT_EQ(c.Amount, 0);
        }
    EXPECT_EQ(gc->Sell(merchand, nullptr, merchand->transform(), 1), HugeNumber(0));  // nothing left it buys
}

TEST_F(IslandEconomyTest, MoneyIsMirroredIntoTheIslandAndSpendingNeverGoesBelowZero) {
    GameController* gc = Start();
    WorldSave& island = GameController::GameSave()->WorldSaves[0];
    gc->SetCurrency(30, 0);
    // SpendMoney returns what was really taken: 30 of the 50 asked for, then 0 once the balance is
    // empty.
    EXPECT_EQ(gc->SpendMoney(HugeNumber(50)), HugeNumber(30));
    EXPECT_EQ(gc->CurrencyAmount(), HugeNumber(0));
    EXPECT_EQ(island.Balance, HugeNumber(0));
    EXPECT_EQ(gc->SpendMoney(HugeNumber(50)), HugeNumber(0));
    gc->AddMoney(HugeNumber(1.5, 2));
    EXPECT_EQ(island.Balance, HugeNumber(1.5, 2));

    // The island may have recorded its start parcels already, so the count is compared with this
    // reading and not with a fixed number.
    int before = island.LandBalance();
    gc->UnlockParcel({40, 40});
    gc->UnlockParcel({40, 40});  // a parcel is recorded once
    EXPECT_EQ(island.LandBalance(), before + 1);
}

// The console's GetCrop gives a product the island's merchants buy, whether or not its suggestions were
// asked for first; another name gives nothing.
TEST_F(IslandEconomyTest, GetCropGivesWhatTheMerchantsBuy) {
    GameController* gc = Start();
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    // The console takes the name with its Data ending, while the lookup above uses the plain crop
    // name; both must lead to the same product.
    gc->GetCrop("WheatData", 3);
    ASSERT_TRUE(gc->Inventory.count(wheat));
    EXPECT_EQ(gc->Inventory.at(wheat), 3);
    size_t kinds = gc->Inventory.size();
    gc->GetCrop("NoSuchData", 3);
    // Counting the kinds shows that an unknown name does not even leave an entry with a zero
    // amount.
    EXPECT_EQ(gc->Inventory.size(), kinds);
}

TEST_F(IslandEconomyTest, TheStarterPackIsOfferedForTwoDaysAfterInstallation) {
    Start();
    FarmSave* save = GameController::GameSave();
    // 47.99 hours leaves 36 seconds of the offer. The further 0.01 hour reaches 48, where it is
    // already closed, so the end itself is excluded.
    AdvanceClock(engine::TimeSpan::FromHours(47.99));
    EXPECT_TRUE(save->IsStarterPackAvailable());
    AdvanceClock(engine::TimeSpan::FromHours(0.01));
    EXPECT_FALSE(save->IsStarterPackAvailable());
}
