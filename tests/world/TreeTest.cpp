// Fruit trees: the growth and ready-time rules, the repair of an island's tree records, and island 0's
// trees in a farm session on a settable clock (shaking, completion, collecting every tree, restarts and
// damaged saves).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/time/Clock.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/Parcel.h"
#include "world/Tree.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

const DateTime NOON(2026, 6, 1, 12, 0, 0, DateTimeKind::Local);

TEST(TreeRules, TheShareGrowsFromTheCheckInAndIsFullWhenTheMissingShareHasGrown) {
    struct Case {
        DateTime checkin;
        float kept;
        double after;  // seconds from noon
        float period;
        float share;
    };
    for (const Case& c : std::vector<Case>{
             {NOON, 0.5f, 150, 600, 0.75f},
             {NOON, 0.5f, 300, 600, 1.0f},
             {NOON, 0.5f, 3600, 600, 1.0f},
             {NOON, 0.0f, 0, 600, 0.0f},
             {DateTime::MinValue(), 0.0f, 0, 600, 1.0f},  // no check-in: fully grown
             {NOON.AddHours(1), 0.3f, 0, 600, 0.3f},      // clock set back: nothing grows
             {NOON, 0.2f, 1, 0, 1.0f},                    // no production time: 1 s
             {NOON, std::nanf(""), 60, 600, 0.1f},        // a kept share that is no number
         }) {
        DateTime now = NOON.AddSeconds(c.after);
        EXPECT_NEAR(TreeRules::GrownShare(c.checkin, c.kept, now, c.period), c.share, 1e-5f)
            << c.kept << " kept, " << c.after << " s later";
    }
    EXPECT_EQ(TreeRules::ReadyTime(NOON, 0.5f, NOON.AddSeconds(150), 600), NOON.AddMinutes(5));
    EXPECT_EQ(TreeRules::ReadyTime(DateTime::MinValue(), 0, NOON, 600), NOON);
    EXPECT_EQ(TreeRules::ReadyTime(NOON, 0, NOON, 1e30f), DateTime::MaxValue());

    // Ten slots: 4 fruits at 0.49, 5 at 0.5; never more than the slots nor fewer than none.
    for (auto [share, slots, fruits] : std::vector<std::tuple<float, int, int>>{{0.49f, 10, 4},
                                                                                {0.5f, 10, 5},
                                                                                {1.0f, 10, 10},
                                                                                {0.99f, 10, 9},
                                                                                {0.0f, 10, 0},
                                                                                {2.0f, 10, 10},
                                                                                {-1.0f, 10, 0},
                                                                                {1.0f, 0, 0}})
        EXPECT_EQ(TreeRules::FruitsFor(share, slots), fruits) << share << " of " << slots;
}

TEST(TreeRules, RecordsThatNoTreeCanUseAreDroppedAndBadSharesMended) {
    std::vector<TreeSave> records{
        {"Tree_1", 0.2f, NOON},  {"Tree_9", 0.5f, NOON},                // not on this island
        {"", 0.5f, NOON},                                               // a damaged record without name
        {"Tree_2", 0.4f, NOON},  {"Tree_2", 0.6f, NOON.AddMinutes(1)},  // the later one is what the tree reads
        {"Tree_3", 7.0f, NOON},  {"Tree_4", std::numeric_limits<float>::quiet_NaN(), NOON},
        {"Tree_5", -1.0f, NOON},
    };
    auto messages = TreeRules::RepairSaves(records, {"Tree_1", "Tree_2", "Tree_3", "Tree_4", "Tree_5", "Tree_6"});
    EXPECT_EQ(messages.size(), 6u);
    ASSERT_EQ(records.size(), 5u);
    std::vector<std::pair<std::string, float>> kept;
    for (const TreeSave& r : records) kept.emplace_back(r.Name, r.LastCheckinRatio);
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, float>>{
                        {"Tree_1", 0.2f}, {"Tree_2", 0.6f}, {"Tree_3", 1.0f}, {"Tree_4", 0.0f}, {"Tree_5", 0.0f}}));
    EXPECT_EQ(records[1].LastCheckinTime, NOON.AddMinutes(1));
    EXPECT_TRUE(TreeRules::RepairSaves(records, {"Tree_1", "Tree_2", "Tree_3", "Tree_4", "Tree_5"}).empty());
}

// Island 0 in a farm session; its apple trees grow in 60 s and have ten slots.
class TreeSession : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SetClock(DateTime(2030, 6, 1, 12, 0, 0, DateTimeKind::Utc));
    }
    void Start() {
        wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
        gc = GameObject::Create("Game")->AddComponent<GameController>();
        Step(2);
        ASSERT_TRUE(GameController::IsSessionReady());
    }
    void Restart() {
        SceneManager::Shutdown();
        Start();
    }
    // Buys the parcels of these trees and loads the island again, as a save that holds them would.
    void UnlockTrees(std::vector<std::pair<int, int>> cells) {
        WorldSave* ws = GameController::GameSave()->GetWorldSave(0, true);
        for (auto [x, z] : cells) ws->UnlockedParcels.emplace_back(x, z);
        wc->LoadWorld(0);
        Step();
    }
    Tree* TreeAt(int x, int z) {
        Parcel* p = wc->GetParcelAtIndex(x, z);
        return p ? p->Tree.get() : nullptr;
    }
    const TreeSave* Record(const std::string& name) {
        for (const TreeSave& r : GameController::GameSave()->GetWorldSave(0, false)->Trees)
            if (r.Name == name) return &r;
        return nullptr;
    }
    int Apples() {
        auto it = gc->Inventory.find(CropData::Load("Apple"));
        return it == gc->Inventory.end() ? 0 : it->second;
    }
    WorldController* wc = nullptr;
    GameController* gc = nullptr;
};

TEST_F(TreeSession, ShakingDropsAFruitPerBudgetAndTheEndChecksInWithTheFruitLeft) {
    Start();
    UnlockTrees({{2, 0}});
    Tree* tree = TreeAt(2, 0);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->Fruits.size(), 10u);
    EXPECT_EQ(tree->CurrentFruitNumber(), 10) << "a tree without record is fully grown";
    EXPECT_TRUE(tree->IsShakeable());
    ASSERT_TRUE(tree->EmptySprite()) << "the shake button shows the tree's fruit";
    EXPECT_EQ(tree->EmptySprite()->name(), "Apple");

    // At one inch a second the first fruit costs 2.5 s, every later one 2 s.
    tree->MiniGameOngoing = true;
    auto shakeFor = [&](double seconds) {
        for (int f = 0; f < static_cast<int>(std::lround(seconds * 60)); ++f) {
            Step();
            tree->Shake(1);
        }
    };
    shakeFor(2.4);
    EXPECT_EQ(tree->CurrentFruitNumber(), 10);
    shakeFor(0.2);
    EXPECT_EQ(tree->CurrentFruitNumber(), 9);
    shakeFor(1.9);
    EXPECT_EQ(tree->CurrentFruitNumber(), 9);
    shakeFor(0.2);
    EXPECT_EQ(tree->CurrentFruitNumber(), 8);
    shakeFor(2.0);
    EXPECT_EQ(tree->CurrentFruitNumber(), 7);
    EXPECT_EQ(tree->DroppedFruitCount(), 3u);
    ASSERT_TRUE(Record(tree->gameObject()->name())) << "a dropped fruit makes the tree's record";

    tree->StopShake();
    tree->MiniGameOngoing = false;
    tree->OnMiniGameCompleted();
    EXPECT_FLOAT_EQ(tree->LastCheckinRatio(), 0.7f);
    ASSERT_TRUE(tree->GetETA());
    EXPECT_NEAR((*tree->GetETA() - Clock::Now()).TotalSeconds(), 0.3 * 60, 1e-3);
    const TreeSave* r = Record(tree->gameObject()->name());
    EXPECT_FLOAT_EQ(r->LastCheckinRatio, 0.7f);
    EXPECT_EQ(r->LastCheckinTime, Clock::Now());
    StepSeconds(1);
    EXPECT_EQ(Apples(), 3) << "the three fruits on the ground are collected";
    EXPECT_EQ(tree->DroppedFruitCount(), 0u);
    EXPECT_EQ(tree->CurrentFruitNumber(), 7);
}

TEST_F(TreeSession, ShakingTheLastFruitOffResetsTheTreeAndItGrowsBackOnTheClock) {
    Start();
    UnlockTrees({{2, 0}});
    Tree* tree = TreeAt(2, 0);
    ASSERT_TRUE(tree);
    tree->MiniGameOngoing = true;
    for (int f = 0; f < 60 * 30 && tree->CurrentFruitNumber() > 0; ++f) {
        Step();
        tree->Shake(3);
    }
    EXPECT_EQ(tree->CurrentFruitNumber(), 0);
    for (auto& slot : tree->Fruits) EXPECT_FALSE(slot->activeSelf());
    tree->MiniGameOngoing = false;
    tree->OnMiniGameCompleted();
    EXPECT_FLOAT_EQ(tree->LastCheckinRatio(), 0);
    StepSeconds(1.5);
    EXPECT_EQ(Apples(), 10);

    // Regrowth follows the local clock, half a tree in half the production time.
    AdvanceClock(TimeSpan::FromSeconds(30));
    Step();
    EXPECT_EQ(tree->CurrentFruitNumber(), 5);
    EXPECT_TRUE(tree->IsShakeable());
    AdvanceClock(TimeSpan::FromSeconds(-3600));  // the clock set back: nothing more grows, nothing is lost
    Step();
    EXPECT_EQ(tree->CurrentFruitNumber(), 0) << "a check-in in the future counts as no time elapsed";
}

TEST_F(TreeSession, CollectingAllTreesStripsEveryUnlockedTreeAndTheCheckInsSurviveARestart) {
    Start();
    UnlockTrees({{2, 0}, {5, 0}, {5, -2}, {7, 0}});
    Tree* a = TreeAt(2, 0);
    Tree* b = TreeAt(5, 0);
    Tree* orange = TreeAt(7, 0);
    ASSERT_TRUE(a && b && orange && orange->Data == CropData::Load("Orange"));
    EXPECT_TRUE(gc->AreTreesReady());
    // 30 apples: 20 drops worth 1 and 10 more beside them, 0.05 s apart (1.4 s), then 10 oranges (0.4 s).
    float seconds = gc->CollectAllTrees(nullptr);
    EXPECT_NEAR(seconds, 1.8f, 1e-4f);
    for (Tree* t : {a, b, orange}) EXPECT_EQ(t->CurrentFruitNumber(), 0);
    EXPECT_FALSE(gc->AreTreesReady());
    EXPECT_EQ(gc->GetTreesETA(), Clock::Now().AddSeconds(75)) << "the oranges are the last to be full";
    StepSeconds(3.5);
    EXPECT_EQ(Apples(), 30);
    EXPECT_EQ(gc->Inventory[CropData::Load("Orange")], 10);

    // One tree a third grown, the other regrown at once (its record follows at its next write); both
    // come back as they were after a restart.
    AdvanceClock(TimeSpan::FromSeconds(20));
    b->GrowFruitAnimation();
    EXPECT_TRUE(b->IsInGrowingAnimation);
    StepSeconds(2.1);
    EXPECT_FALSE(b->IsInGrowingAnimation);
    EXPECT_EQ(b->CurrentFruitNumber(), 10);
    EXPECT_EQ(b->GetETA(), Clock::Now()) << "after an instant regrowth the tree is full now";
    b->UpdateSave();
    ASSERT_TRUE(gc->SaveGame());
    EXPECT_EQ(a->CurrentFruitNumber(), 3);

    AdvanceClock(TimeSpan::FromSeconds(10));
    Restart();
    a = TreeAt(2, 0);
    b = TreeAt(5, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->CurrentFruitNumber(), 5) << "30 s of 60 since its strip";
    EXPECT_EQ(b->CurrentFruitNumber(), 10);
    EXPECT_EQ(gc->GetTreesETA(), Clock::Now().AddSeconds(45)) << "the oranges, 30 s of 75 grown";
    AdvanceClock(TimeSpan::FromSeconds(30));
    Step();
    EXPECT_EQ(a->CurrentFruitNumber(), 10);
}

TEST_F(TreeSession, ADamagedSaveLosesOnlyTheTreeRecordsItCannotUse) {
    // Check-ins ahead of the clock: nothing grows, so each tree shows the share it read.
    const std::string now = "2031-01-01T00:00:00";
    std::ofstream(dataDir() / "save.json") << R"({"GameSave":{"WorldSaves":[{"UnlockedParcels":[{"x":2,"y":0},
        {"x":5,"y":0},{"x":5,"y":-2}],"Trees":[
        {"Name":"Tree_2_0","LastCheckinTime":"not a date","LastCheckinRatio":"half"},
        {"Name":"Tree_5_0","LastCheckinTime":")" + now +
                                                  R"(","LastCheckinRatio":0.9},
        {"Name":"Tree_5_0","LastCheckinTime":")" + now +
                                                  R"(","LastCheckinRatio":0.3},
        {"Name":"Tree_5_-2","LastCheckinTime":")" +
                                                  now + R"(","LastCheckinRatio":12},
        {"Name":"Tree_40_40","LastCheckinTime":")" +
                                                  now + R"(","LastCheckinRatio":0.1},
        17, "x", {}, {"Name":5}]}]}})";
    Start();
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Tree_40_40"));
    Tree* damaged = TreeAt(2, 0);
    Tree* twice = TreeAt(5, 0);
    Tree* tooMuch = TreeAt(5, -2);
    ASSERT_TRUE(damaged && twice && tooMuch);
    EXPECT_EQ(damaged->CurrentFruitNumber(), 10) << "the values it could not read keep their defaults: full";
    EXPECT_EQ(twice->CurrentFruitNumber(), 3) << "the last of its records";
    EXPECT_EQ(tooMuch->CurrentFruitNumber(), 10);
    std::vector<std::string> names;
    for (const TreeSave& r : GameController::GameSave()->GetWorldSave(0, false)->Trees) names.push_back(r.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Tree_2_0", "Tree_5_0", "Tree_5_-2"}));

    // The tree's later writes reach the record it read.
    twice->DropAllFruits();
    EXPECT_FLOAT_EQ(Record("Tree_5_0")->LastCheckinRatio, 0);
    Restart();
    EXPECT_EQ(TreeAt(5, 0)->CurrentFruitNumber(), 0);
}

}  // namespace
}  // namespace farm
