// Barns: the capacity, price and bag rules, the repair of an island's barn records, and island 0's first
// barns in a farm session on a settable clock, their workers stood in for by a test worker (filling up to
// the capacity, the farmer taking the stock, collecting every barn, the ready time, restarts).
#include <gtest/gtest.h>

#include <fstream>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/time/Clock.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/Barn.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

TEST(BarnRules, CapacityPricesAndBags) {
    for (auto [level, capacity] : std::vector<std::pair<int, int>>{{0, 100}, {1, 199}, {50, 5050}, {99, 9901}})
        EXPECT_EQ(BarnRules::CapacityAt(level, 100, 10000, 100), capacity) << level;
    EXPECT_EQ(BarnRules::CapacityAt(5, 100, 10000, 0), 10000) << "no level count: the top at once, no division";
    EXPECT_FLOAT_EQ(BarnRules::WorkerSpeedAt(10, 1, 1.5f, 20), 1.25f);

    const std::vector<HugeNumber> list{HugeNumber(60), HugeNumber(100), HugeNumber(250)};
    EXPECT_EQ(BarnRules::PriceAt(list, 0, 1), HugeNumber(60));
    EXPECT_EQ(BarnRules::PriceAt(list, 2, 3), HugeNumber(750));
    EXPECT_EQ(BarnRules::PriceAt(list, 3, 1), HugeNumber(-1)) << "a short list";
    EXPECT_EQ(BarnRules::PriceAt(list, -1, 1), HugeNumber(-1));

    // 300 + 500 over two crops of 1000 is 0.4 full: one bag of three.
    EXPECT_EQ(BarnRules::BagsFor(800, 2, 1000, 3), 1);
    EXPECT_EQ(BarnRules::BagsFor(5000, 2, 1000, 3), 3) << "more than full shows every bag";
    EXPECT_EQ(BarnRules::BagsFor(10, 0, 1000, 3), 0);
    EXPECT_EQ(BarnRules::BagsFor(10, 1, 0, 3), 0);
}

TEST(BarnRules, RepairKeepsOneUsableRecordPerBarn) {
    std::vector<BarnSave> records(4);
    records[0].ID = "Barn_0_0";
    records[0].WorkersUpgradesIndexes = {25, -7, 3};
    records[0].Crops = {-5, 40, 0};
    records[0].SkinIDs = {"", "BaseWorker", "Farmer2"};
    records[0].BarnUpgrade = 400;
    records[1].ID = "Barn_0_0";  // again
    records[2].ID = "Barn_40_40";
    records[3].ID = "Barn_3_0";
    records[3].BarnUpgrade = -2;
    auto messages = BarnRules::RepairSaves(records, {"Barn_0_0", "Barn_3_0"}, 20, 100);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].WorkersUpgradesIndexes, (std::array<int, 3>{19, -1, 3}));
    EXPECT_EQ(records[0].Crops, (std::array<int, 3>{0, 40, 0}));
    EXPECT_EQ(records[0].SkinIDs[0], "BaseWorker");
    EXPECT_EQ(records[0].BarnUpgrade, 99);
    EXPECT_EQ(records[1].ID, "Barn_3_0");
    EXPECT_EQ(records[1].BarnUpgrade, 0);
    EXPECT_EQ(messages.size(), 8u);
}

// A stand-in for a barn worker: a crop, a fill rate, and what the barn tells it.
class TestWorker : public Component, public IBarnWorker {
public:
    ENGINE_COMPONENT(TestWorker)
    std::string crop;  // by name: a new session loads the products again
    float perMinute = 20;
    int level = -2;
    bool waiting = false;
    int resumed = 0;
    CropData* WorkerCrop() const override { return CropData::Load(crop); }
    float GetFillPerMinute() const override { return perMinute; }
    void SetLevel(int l) override { level = l; }
    bool IsWaitingForBarn() const override { return waiting; }
    void ContinueWorking() override { waiting = false, ++resumed; }
};

class BarnSession : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SetClock(DateTime(2030, 6, 1, 12, 0, 0, DateTimeKind::Utc));
        wheat = CropData::Load("Wheat");
        corn = CropData::Load("Corn");
    }
    void TearDown() override {
        // The island template may outlive the test (the island played lets it go): its barns lose the test
        // workers again.
        for (auto& b : templateBarns)
            if (Barn* live = b.get()) live->Workers.clear();
        EngineFixture::TearDown();
    }
    // Island 0's first `barns` section barns get workers on wheat, corn and wheat (objects of the scene:
    // a restart gives them again).
    void GiveWorkers(int barns) {
        givenTo = barns;
        templateBarns.clear();
        WorldDescription d;
        d.ID = "Island0";
        World* tpl = d.Template();
        ASSERT_NE(tpl, nullptr);
        for (int i = 0; i < barns; ++i) {
            Barn* b = tpl->SectionsInGameplayOrder[i]->SectionBarn();
            b->Workers.clear();
            for (const char* c : {"Wheat", "Corn", "Wheat"}) {
                GameObject* go = GameObject::Create("TestWorker", b->transform());
                auto* w = go->AddComponent<TestWorker>();
                w->crop = c;
                b->Workers.push_back(w);
            }
            templateBarns.push_back(b);
        }
    }
    // A save with the first sections bought and these barn records.
    void WriteSave(const std::string& barns, int sections = 1) {
        std::string parcels;
        for (int s = 0; s < sections; ++s)
            for (int x = 3 * s; x < 3 * s + 3; ++x)
                for (int z = -4; z <= 0; ++z)
                    parcels += std::string(parcels.empty() ? "" : ",") + "{\"x\":" + std::to_string(x) +
                               ",\"y\":" + std::to_string(z) + "}";
        std::ofstream(dataDir() / "save.json")
            << R"({"GameSave":{"TutoFinished":true,"WorldSaves":[{"UnlockedParcels":[)" + parcels + R"(],"Barns":[)" +
                   barns + "]}]}}";
    }
    void Start() {
        wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
        gc = GameObject::Create("Game")->AddComponent<GameController>();
        Step(2);
        ASSERT_TRUE(GameController::IsSessionReady());
    }
    void Restart() {
        SceneManager::Shutdown();
        GiveWorkers(givenTo);
        Start();
        wheat = CropData::Load("Wheat");
        corn = CropData::Load("Corn");
    }
    Barn* BarnOf(int section) { return wc->Sections[section]->SectionBarn(); }
    TestWorker* WorkerOf(Barn* b, int slot) { return dynamic_cast<TestWorker*>(b->Workers[slot].get()); }
    BarnSave* Record(const std::string& id) {
        return GameController::GameSave()->GetWorldSave(0, false)->GetBarnSave(id, false);
    }

    CropData* wheat = nullptr;
    CropData* corn = nullptr;
    std::vector<engine::Ref<Barn>> templateBarns;
    int givenTo = 0;
    WorldController* wc = nullptr;
    GameController* gc = nullptr;
};

TEST_F(BarnSession, HiredWorkersFillTheirCropsUpToTheCapacityAndTheRecordFollows) {
    GiveWorkers(1);
    WriteSave(R"({"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,4],"Crops":[30,7,0]})");
    Start();
    Barn* barn = BarnOf(0);
    ASSERT_TRUE(barn && barn->IsInitialized());
    EXPECT_EQ(barn->Capacity(), 100);
    // The stock table: the distinct crops in worker order, with the saved stocks.
    ASSERT_EQ(barn->PurseDico().size(), 2u);
    EXPECT_EQ(barn->PurseDico()[0], std::make_pair(wheat, 30));
    EXPECT_EQ(barn->PurseDico()[1], std::make_pair(corn, 7));
    EXPECT_FALSE(barn->IsEmpty());
    EXPECT_EQ(WorkerOf(barn, 0)->level, 0);
    EXPECT_EQ(WorkerOf(barn, 1)->level, -1);
    EXPECT_TRUE(barn->Workers[0]->gameObject()->activeSelf());
    EXPECT_FALSE(barn->Workers[1]->gameObject()->activeSelf()) << "a worker not hired is hidden";

    // Deliveries through the workers' seam: capped, and only for hired crops of the table.
    barn->AddToBarn(wheat, 50);
    EXPECT_EQ(barn->Stock(wheat), 80);
    barn->AddToBarn(wheat, 2147483000);
    EXPECT_EQ(barn->Stock(wheat), 100);
    barn->AddToBarn(corn, 10);
    barn->AddToBarn(CropData::Load("Tomato"), 10);
    barn->AddToBarn(wheat, -5);
    EXPECT_EQ(barn->Stock(corn), 7) << "corn's worker is not hired";
    EXPECT_EQ(Record("Barn_0_0")->Crops, (std::array<int, 3>{100, 7, 0}));
    // Wheat farmed by two hired workers counts twice: (100 + 100) / 2.
    EXPECT_FLOAT_EQ(barn->GetActualFullnessRatio(), 1.0f);

    // Prices: hiring is entry 0 (the tutorial's barn hires its first worker for 60), level k pays entry k + 1.
    EXPECT_EQ(barn->GetWorkerPriceAtLevel(0, -1), HugeNumber(60));
    EXPECT_EQ(barn->GetWorkerPriceAtLevel(1, 4), barn->Worker2Prices[5]);
    EXPECT_EQ(barn->GetWorkerPriceAtLevel(1, 50), barn->Worker2Prices[20]) << "capped at the top level";
    EXPECT_EQ(barn->GetWorkerPriceAtLevel(3, 0), HugeNumber(-1));
    EXPECT_EQ(barn->GetBarnCapacityPriceAtLevel(500), barn->BarnPrices[99]);

    // Capacity level 1 from the record, applied as the popup applies it.
    Record("Barn_0_0")->BarnUpgrade = 1;
    barn->UpgradeBought(3);
    EXPECT_EQ(barn->Capacity(), 199);
    GameController::GameSave()->VIPSubscription = true;
    EXPECT_EQ(barn->Capacity(), 298);
    GameController::GameSave()->VIPSubscription = false;

    ASSERT_TRUE(gc->SaveGame());
    Restart();
    EXPECT_EQ(BarnOf(0)->Stock(wheat), 100);
    EXPECT_EQ(BarnOf(0)->VisibleBags(), 1) << "(100 + 7) of two crops of 199: one of the six sacks";
    EXPECT_EQ(BarnOf(0)->Capacity(), 199);
}

TEST_F(BarnSession, TheFarmerTakesTheStockAndASaveMeanwhileLosesNothing) {
    GiveWorkers(1);
    WriteSave(R"({"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,0,-1],"Crops":[40,5,0]})");
    Start();
    Barn* barn = BarnOf(0);
    WorkerOf(barn, 0)->waiting = true;
    barn->Interact(WorkerOf(barn, 0));
    EXPECT_FALSE(barn->IsTransferring()) << "a worker's contact starts nothing";
    ASSERT_FALSE(barn->IsEmpty());
    barn->TransferToPlayer(nullptr);  // what the farmer's contact starts
    ASSERT_TRUE(barn->IsTransferring());
    EXPECT_EQ(barn->Stock(wheat), 0);
    // The units are still the barn's in the record until the inventory has them.
    EXPECT_EQ(Record("Barn_0_0")->Crops[0], 40);
    barn->AddToBarn(wheat, 3);  // a delivery during the transfer
    StepSeconds(2);
    EXPECT_FALSE(barn->IsTransferring());
    EXPECT_EQ(gc->Inventory[wheat], 40);
    EXPECT_EQ(gc->Inventory[corn], 5);
    EXPECT_EQ(Record("Barn_0_0")->Crops, (std::array<int, 3>{3, 0, 0}));
    EXPECT_EQ(WorkerOf(barn, 0)->resumed, 1) << "the waiting worker goes back to work";
    EXPECT_FALSE(barn->IsEmpty()) << "what came in meanwhile is collected next";

    // A transfer cut short by a quit keeps its units in the barn.
    barn->AddToBarn(corn, 20);
    barn->TransferToPlayer(nullptr);
    ASSERT_TRUE(barn->IsTransferring());
    ASSERT_TRUE(gc->SaveGame());
    Restart();
    EXPECT_EQ(BarnOf(0)->Stock(corn), 20);
    EXPECT_EQ(BarnOf(0)->Stock(wheat), 3);
}

TEST_F(BarnSession, CollectingAllBarnsEmptiesTheBoughtOnesOneASecondAndTheETAsAreTheLatest) {
    GiveWorkers(4);
    WriteSave(R"({"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,-1],"Crops":[40,0,0]},
                 {"ID":"Barn_3_0","WorkersUpgradesIndexes":[0,0,-1],"Crops":[10,10,0]},
                 {"ID":"Barn_6_0","WorkersUpgradesIndexes":[-1,0,-1],"Crops":[0,90,0]},
                 {"ID":"Barn_9_0","WorkersUpgradesIndexes":[0,-1,-1],"Crops":[50,0,0]})",
              3);
    Start();
    ASSERT_TRUE(BarnOf(3)->Parcel->IsLocked);
    // Worker 0 of the first barn: 60 missing at 20 a minute.
    EXPECT_EQ(BarnOf(0)->GetETA(), DateTime::Now().AddMinutes(3));
    WorkerOf(BarnOf(2), 1)->perMinute = 5;  // 10 missing: 2 minutes
    WorkerOf(BarnOf(1), 0)->perMinute = 0;  // never: the farthest date it can give
    EXPECT_EQ(gc->GetBarnsETA(), BarnOf(1)->GetETA());
    WorkerOf(BarnOf(1), 0)->perMinute = 45;  // 90 missing, and corn 90 missing at 20: 4.5 minutes
    EXPECT_EQ(gc->GetBarnsETA(), DateTime::Now().AddMinutes(4.5)) << "the locked barn's 50 do not count";
    EXPECT_TRUE(gc->AreBarnsCollectible());

    EXPECT_FLOAT_EQ(gc->CollectAllBarns(nullptr), 3);
    StepSeconds(0.1);
    EXPECT_TRUE(BarnOf(0)->IsTransferring());
    EXPECT_FALSE(BarnOf(1)->IsTransferring());
    StepSeconds(1);
    EXPECT_TRUE(BarnOf(1)->IsTransferring());
    StepSeconds(3);
    EXPECT_EQ(gc->Inventory[wheat], 50);
    EXPECT_EQ(gc->Inventory[corn], 100);
    EXPECT_EQ(BarnOf(3)->Stock(wheat), 0) << "a locked barn is not even set up";

    // The debug fill: every crop of a bought barn's workers at the ratio of its capacity.
    gc->SetBarnsFull(0.5f);
    EXPECT_EQ(BarnOf(2)->Stock(wheat), 50);
    EXPECT_EQ(BarnOf(2)->Stock(corn), 50);
    gc->ApplyBigBarns(true);
    ASSERT_TRUE(BarnOf(3)->RootMesh && BarnOf(3)->BigBarn);
    EXPECT_EQ(BarnOf(3)->RootMesh->sharedMesh(), BarnOf(3)->BigBarn) << "locked barns too: the look is the island's";
    gc->ApplyBigBarns(false);
    EXPECT_EQ(BarnOf(3)->RootMesh->sharedMesh(), BarnOf(3)->NormalBarn);

    gc->MaxAllBarns();
    EXPECT_EQ(BarnOf(0)->Capacity(), 9901);
    EXPECT_EQ(Record("Barn_0_0")->WorkersUpgradesIndexes, (std::array<int, 3>{19, 19, 19}));
    EXPECT_EQ(WorkerOf(BarnOf(0), 2)->level, 19);
}

TEST_F(BarnSession, ADamagedSaveLoadsWithItsBarnRecordsRepairedOrDropped) {
    GiveWorkers(1);
    std::ofstream(dataDir() / "save.json") << R"({"GameSave":{"WorldSaves":[{"UnlockedParcels":[{"x":0,"y":0},
        {"x":0,"y":-1}],"Barns":[
        {"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,0,0],"Crops":[99,99,99]},
        {"ID":"Barn_0_0","WorkersUpgradesIndexes":[500,"x"],"Crops":[-3,1e12,4,4,4],"BarnUpgrade":-9,"SkinIDs":[""]},
        {"ID":"Barn_77_77"}, 17, "x", {"ID":5}]}]}})";
    Start();
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Barn_77_77"));
    Barn* barn = BarnOf(0);
    ASSERT_TRUE(barn && barn->IsInitialized());
    BarnSave* r = Record("Barn_0_0");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GameController::GameSave()->GetWorldSave(0, false)->Barns.size(), 1u);
    EXPECT_EQ(r->WorkersUpgradesIndexes[0], 19);
    EXPECT_EQ(r->BarnUpgrade, 0);
    EXPECT_EQ(barn->Stock(wheat), 0);
    EXPECT_LE(barn->Stock(corn), barn->Capacity());
}

TEST_F(BarnSession, SleepingSectionsAndTheClosedGameCatchUpWholeMinutesCappedAtTwoHours) {
    GiveWorkers(1);
    for (auto& w : templateBarns[0]->Workers) dynamic_cast<TestWorker*>(w.get())->perMinute = 1;
    WriteSave(R"({"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,-1],"BarnUpgrade":1})");
    Start();
    Barn* barn = BarnOf(0);
    ASSERT_EQ(barn->Capacity(), 199);
    barn->SetPurseDico({{wheat, 0}, {corn, 0}});
    WorldSection* s = wc->Sections[0];
    s->FastForward(90);  // 1 a minute: 1.5, whole crops only
    EXPECT_EQ(barn->Stock(wheat), 1);
    s->FastForward(-50);
    EXPECT_EQ(barn->Stock(wheat), 1);

    wc->TrackSection(6 * 12.5f);  // far away: section 0 sleeps from now
    ASSERT_FALSE(s->IsAwake());
    AdvanceClock(TimeSpan::FromSeconds(59));
    s->FastForwardAwayTime();
    EXPECT_EQ(barn->Stock(wheat), 1);
    AdvanceClock(TimeSpan::FromSeconds(2));  // 61 s: one minute, one second carried
    s->FastForwardAwayTime();
    EXPECT_EQ(barn->Stock(wheat), 2);
    AdvanceClock(TimeSpan::FromHours(3));
    s->FastForwardAwayTime();  // credited as 7200 s
    EXPECT_EQ(barn->Stock(wheat), 2 + 120);
    // The recap's ratio: the mean over barns with a hired worker.
    EXPECT_FLOAT_EQ(wc->GetBarnsFullnessRatio(), 122.0f / 199.0f);

    // The closed game: the time since the last save, capped; a save from the future gives nothing.
    for (auto [away, expected] : std::vector<std::pair<TimeSpan, int>>{
             {TimeSpan::FromMinutes(30), 30}, {TimeSpan::FromHours(5), 120}, {TimeSpan::FromHours(-3), 0}}) {
        WorldSave* ws = GameController::GameSave()->GetWorldSave(0, false);
        ws->GetBarnSave("Barn_0_0", false)->Crops = {0, 0, 0};
        ws->LastSavedTime = Clock::Now() - away;
        // The island is built again from its file: its barn gets the test workers again.
        GiveWorkers(1);
        for (auto& w : templateBarns[0]->Workers) dynamic_cast<TestWorker*>(w.get())->perMinute = 1;
        wc->LoadWorld(0);
        EXPECT_EQ(BarnOf(0)->Stock(wheat), expected) << away.TotalMinutes() << " minutes away";
    }
    EXPECT_FLOAT_EQ(wc->GetBarnsFullnessRatio(), 0.0f) << "an empty barn";
}

}  // namespace
}  // namespace farm
