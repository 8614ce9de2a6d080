// The super-farmer boost: its stage rules, the record's clock (with unlimited power), the manager in a
// started farm session (a save without the record, a purchase, the debug reset) and the free chest's
// timer.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/services/BackgroundWriter.h"
#include "engine/services/Files.h"
#include "config/DVR.h"
#include "engine/console/Console.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "farm/SuperFarmer.h"
#include "online/AnalyticsManager.h"
#include "platform/PublisherSdk.h"
#include "tests/support/EngineFixture.h"

using namespace farm;
using engine::DateTime;
using engine::DateTimeKind;
using engine::GameObject;
using engine::TimeSpan;

namespace {

const DateTime NOON(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc);

// Applies the stage rules to a table whose stages last 30, 90, 180 and 300 seconds, as the
// expected values show, 600 in all. The remaining seconds become a level, and the level then
// decides both the next length on offer and whether it may be bought.
TEST(SuperFarmerStages, LevelNextStageAndPurchaseFollowTheRemainingTime) {
    const std::vector<int>& table = SuperFarmerManager::DEFAULT_DURATIONS;
    struct Case {
        double seconds;
        float level, nextMinutes;
        bool canBuy;
    };
    for (const Case& c : {
             Case{0, 0, 0.5f, true},         // no boost: the first stage
             Case{20, 0.6667f, 1.5f, true},  // inside the first stage
             Case{30, 1, 3, true},           // the first stage exactly: the second is running
             Case{60, 1.3333f, 3, true},     // inside the second stage
             Case{200, 2.4444f, 5, true},    // inside the third stage
             Case{300, 3, 5, false},         // five minutes left: no more purchases
             Case{400, 3.3333f, 5, false},   // inside the last stage
             Case{450, 3.5f, 5, false},      // half of the last stage
             Case{600, 4, 5, false},         // the whole table
             Case{5000, 4, 5, false},        // more than the table (unlimited power's long boosts)
         }) {
        // The whole part of a level counts the stages filled from the start of the table, and the
        // fraction is the share of the next one: 200 s fills 30 and 90 and leaves 80 of 180, so
        // 2.4444. From 600 s up the level stays at 4.
        float level = SuperFarmerStages::Level(c.seconds, table);
        EXPECT_NEAR(level, c.level, 1e-3f) << c.seconds;
        // The offer is the stage after the one now running: at 20 s the first runs, so the
        // second's 90 s, or 1.5 minutes, is offered. Once the third stage runs, the offer stays at
        // the last stage's 5 minutes.
        EXPECT_FLOAT_EQ(SuperFarmerStages::NextExtraMinutes(level, table), c.nextMinutes) << c.seconds;
        // Buying stops when the level reaches 3, the point where the last stage is already
        // running.
        EXPECT_EQ(SuperFarmerStages::CanBuy(level, table), c.canBuy) << c.seconds;
    }
    // -1 means that no stage runs, so the stage after it is index 0. The smallest remainder
    // already counts as stage 0, and a level beyond the table gives 4, one past the last index.
    EXPECT_EQ(SuperFarmerStages::CurrentStage(0, table), -1);
    EXPECT_EQ(SuperFarmerStages::CurrentStage(0.01f, table), 0);
    EXPECT_EQ(SuperFarmerStages::CurrentStage(9, table), 4);
    // Buying each stage while the previous one still runs gives ten minutes in all.
    double left = 0, bought = 0;
    // Four rounds: 0.5 minutes leaves 29 s, 1.5 leaves 118 s, 3 leaves 297 s and 5 leaves 596 s,
    // where CanBuy ends the loop.
    while (SuperFarmerStages::CanBuy(SuperFarmerStages::Level(left, table), table)) {
        double minutes = SuperFarmerStages::NextExtraMinutes(SuperFarmerStages::Level(left, table), table);
        bought += minutes;
        // Without the lost second, 30 s would be level 1 exactly, the offer would skip from 0.5 to
        // 3 minutes, and the total would come to 8.5.
        left += minutes * 60 - 1;  // a second passes between two purchases
    }
    EXPECT_DOUBLE_EQ(bought, 10);
}

// Tests the saved record and the manager's table check with no farm session, on a clock that
// starts at NOON.
class SuperFarmerClock : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SetClock(NOON);
    }
};

// Follows one boost from start to end. Passing true to RemainingSuperFarmerTime freezes the answer
// at the full length, but only while the boost itself is running.
TEST_F(SuperFarmerClock, UnlimitedPowerKeepsTheFullLengthUntilTheBoostEnds) {
    SuperFarmerSave boost;
    EXPECT_FALSE(boost.IsSuperFarmerModeOn()) << "a new record holds no boost";
    EXPECT_EQ(boost.RemainingSuperFarmerTime(true), TimeSpan::Zero());

    boost.AddSuperFarmerTime(5);
    EXPECT_EQ(boost.SuperFarmerStartTime, NOON);
    AdvanceClock(TimeSpan::FromMinutes(2));
    EXPECT_TRUE(boost.IsSuperFarmerModeOn());
    EXPECT_EQ(boost.RemainingSuperFarmerTime(true), TimeSpan::FromMinutes(5));
    EXPECT_EQ(boost.RemainingSuperFarmerTime(false), TimeSpan::FromMinutes(3));
    // A running boost is lengthened from its start.
    boost.AddSuperFarmerTime(1.5f);
    EXPECT_EQ(boost.SuperFarmerStartTime, NOON);
    // The length is now 6.5 minutes, or 390 s, and 120 s have passed since the start.
    EXPECT_EQ(boost.RemainingSuperFarmerTime(false), TimeSpan::FromSeconds(270));

    AdvanceClock(TimeSpan::FromSeconds(270));
    EXPECT_TRUE(boost.IsSuperFarmerModeOn()) << "the last instant still counts";
    AdvanceClock(TimeSpan::FromSeconds(1));
    EXPECT_FALSE(boost.IsSuperFarmerModeOn());
    EXPECT_EQ(boost.RemainingSuperFarmerTime(true), TimeSpan::Zero());
    EXPECT_EQ(boost.RemainingSuperFarmerTime(false), TimeSpan::Zero());
    // Once over, a purchase starts a new boost from now.
    boost.AddSuperFarmerTime(0.5f);
    // 120, 270 and 1 seconds have passed since NOON, 391 in all. The new boost also drops the old
    // length, so the duration below is 0.5 and not 7.
    EXPECT_EQ(boost.SuperFarmerStartTime, NOON + TimeSpan::FromSeconds(391));
    EXPECT_FLOAT_EQ(boost.SuperFarmerDuration, 0.5f);
}

// Two guards are tested: adding a bad length leaves the record as it was, and reading copes with a
// bad length that is already stored.
TEST_F(SuperFarmerClock, BadMinutesAndDamagedRecordsAreHeldWithinRange) {
    SuperFarmerSave boost;
    boost.AddSuperFarmerTime(2);
    // NaN compares false with any number, so a plain test for negative minutes would let it
    // through; infinity would pass that test as well.
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        boost.AddSuperFarmerTime(bad);
        EXPECT_FLOAT_EQ(boost.SuperFarmerDuration, 2) << bad;
    }
    EXPECT_TRUE(log().Contains("refused to add"));

    // A length beyond the calendar, from a damaged file, leaves the longest span and never throws.
    boost.SuperFarmerDuration = 1e30f;
    EXPECT_TRUE(boost.IsSuperFarmerModeOn());
    EXPECT_EQ(boost.RemainingSuperFarmerTime(true), TimeSpan::MaxValue());
    EXPECT_GT(boost.RemainingSuperFarmerTime(false), TimeSpan::FromDays(3650));
    EXPECT_FLOAT_EQ(SuperFarmerStages::Level(boost.RemainingSuperFarmerTime(false).TotalSeconds(),
                                             SuperFarmerManager::DEFAULT_DURATIONS),
                    4);
}

// A level divides by the length of a stage, so zero or negative stages cannot be measured. One bad
// entry, as in {30, 0, 90}, discards the whole table and not just that entry.
TEST_F(SuperFarmerClock, AStageTableThatCannotBeMeasuredIsReplacedByTheDefault) {
    for (const std::vector<int>& bad : {std::vector<int>{}, std::vector<int>{30, 0, 90}, std::vector<int>{-5}}) {
        SuperFarmerManager manager(bad);
        EXPECT_EQ(manager.Durations(), SuperFarmerManager::DEFAULT_DURATIONS);
    }
    EXPECT_TRUE(log().Contains("stage table"));
    // A valid table may be shorter than the default one.
    EXPECT_EQ(SuperFarmerManager({10, 20}).Durations(), (std::vector<int>{10, 20}));
}

// A started farm session (the controller with its analytics), on a pinned clock.
class SuperFarmerSession : public engine::testing::EngineFixture {
protected:
    // The SDK and DVR are set up before a test creates the controller in Start. DVR is reset here
    // and again in TearDown, so that values from one test do not carry into the next.
    void SetUp() override {
        EngineFixture::SetUp();
        platform::SetPublisherSdk(&sdk);
        DVR::Reset();
        SetClock(NOON);
    }
    // The engine shuts down while the SDK is still registered. The pointer is cleared afterwards
    // because sdk is a fixture member, and the registration would otherwise outlive it.
    void TearDown() override {
        EngineFixture::TearDown();
        platform::SetPublisherSdk(nullptr);
        DVR::Reset();
    }
    // Save files and prefabs that a test needs must be in place before this call. Readiness is
    // checked with EXPECT because ASSERT macros need a function returning void.
    GameController* Start() {
        GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        GameController* gc = GameObject::Create("Game")->AddComponent<GameController>();
        Step(2);
        EXPECT_TRUE(GameController::IsSessionReady());
        return gc;
    }
    // Reads the file on disk and not the session's own copy, so a match shows that the purchase
    // was written.
    nlohmann::json SavedBoost() {
        return nlohmann::json::parse(engine::ReadFile(dataDir() / "save.json").value_or(""))["GameSave"]["SuperFarmerSave"];
    }

    platform::RecordingPublisherSdk sdk;
};

TEST_F(SuperFarmerSession, ASaveWithoutTheRecordStartsWithNoBoostAndKeepsWhatIsBought) {
    for (const char* record : {R"("SuperFarmerSave":null,)", ""}) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before Start loads it.
        std::ofstream(dataDir() / "save.json") << R"({"GameSave":{)" << record << R"("HCBalance":12}})";
        GameController* gc = Start();
        ASSERT_TRUE(gc->SuperFarmerManager);
        SuperFarmerManager& boost = *gc->SuperFarmerManager;
        // The manager works on the record inside the game save, not on a copy, so purchases made
        // through it reach the save.
        ASSERT_EQ(boost.Save(), &GameController::GameSave()->SuperFarmerSave);
        EXPECT_FALSE(boost.Save()->IsSuperFarmerModeOn());
        EXPECT_FLOAT_EQ(boost.GetNextExtraTime(), 0.5f);
        EXPECT_TRUE(boost.CanBuySuperFarmer());

        boost.OnSuperFarmerBought(boost.GetNextExtraTime());
        EXPECT_TRUE(boost.Save()->IsSuperFarmerModeOn());
        // RemainingTime is a level, not seconds: 30 s fills the first stage, giving 1. Divided by
        // the table's four stages, that is the 0.25 below.
        EXPECT_FLOAT_EQ(boost.RemainingTime(), 1);
        EXPECT_FLOAT_EQ(boost.RemainingTimePerFrac(), 0.25f);
        EXPECT_FLOAT_EQ(SavedBoost()["SuperFarmerDuration"].get<float>(), 0.5f) << "the purchase is saved";
        // Ends this round's session so that the next round starts from its own save file.
        engine::SceneManager::Shutdown();
    }
}

TEST_F(SuperFarmerSession, PurchasesFollowTheStagesAndTheDebugResetEndsTheBoost) {
    GameController* gc = Start();
    SuperFarmerManager& boost = *gc->SuperFarmerManager;
    boost.OnSuperFarmerBought(boost.GetNextExtraTime());  // 30 s
    AdvanceClock(TimeSpan::FromSeconds(10));              // 20 s left
    EXPECT_FLOAT_EQ(boost.GetNextExtraTime(), 1.5f);
    boost.OnSuperFarmerBought(boost.GetNextExtraTime());  // 110 s left
    boost.OnSuperFarmerBought(boost.GetNextExtraTime());  // 290 s left
    EXPECT_TRUE(boost.CanBuySuperFarmer());
    boost.OnSuperFarmerBought(boost.GetNextExtraTime());  // 590 s left
    // The duration counts from the start of the boost, 0.5 + 1.5 + 3 + 5 minutes, and so includes
    // the 10 s already used.
    EXPECT_FLOAT_EQ(boost.Save()->SuperFarmerDuration, 10);
    EXPECT_FALSE(boost.CanBuySuperFarmer());
    AdvanceClock(TimeSpan::FromSeconds(190));  // 400 s left
    EXPECT_FALSE(boost.CanBuySuperFarmer());
    AdvanceClock(TimeSpan::FromSeconds(101));  // 299 s left: the last stage again
    EXPECT_TRUE(boost.CanBuySuperFarmer());

    engine::Console::Enable();
    EXPECT_EQ(engine::Console::Execute("ResetSuperFarmer"), "");
    EXPECT_FALSE(boost.Save()->IsSuperFarmerModeOn());
    EXPECT_EQ(boost.Save()->SuperFarmerStartTime, DateTime::MinValue());
    EXPECT_FLOAT_EQ(boost.RemainingTime(), 0);
}

TEST_F(SuperFarmerSession, TheFarmerIsBoostedWhileTheBoostRunsOrUnlimitedPowerIsActive) {
    // The farmer has to be in the scene before the controller starts, since gc->Player is read
    // straight afterwards.
    for (const char* prefab : {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController"})
        GameObject::Instantiate(engine::Resources::Load<GameObject>(prefab));
    GameController* gc = Start();
    PlayerController* farmer = gc->Player.get();
    ASSERT_TRUE(farmer);
    EXPECT_FALSE(farmer->IsSuperFarmer);
    gc->SuperFarmerManager->OnSuperFarmerBought(0.5f);
    // The purchase itself switches the farmer over; no frame has run in between.
    EXPECT_TRUE(farmer->IsSuperFarmer);
    StepSeconds(3);  // the transformation
    EXPECT_TRUE(farmer->IsSuperFarmer);
    AdvanceClock(TimeSpan::FromSeconds(31));
    Step();
    EXPECT_FALSE(farmer->IsSuperFarmer) << "the mode ends the frame the boost runs out";

    // The boost has run out, so this flag alone must carry the mode. The Step below matters
    // because the frame check that ended the boost must now leave the farmer boosted.
    GameController::GameSave()->UnlimitedPower = true;
    farmer->CheckForSuperFarmer();
    EXPECT_TRUE(farmer->IsSuperFarmer);
    Step();
    EXPECT_TRUE(farmer->IsSuperFarmer);
}

TEST_F(SuperFarmerSession, TheFreeChestIsClaimableEveryFourHoursOnTheLocalClock) {
    GameController* gc = Start();
    FarmSave* save = GameController::GameSave();
    EXPECT_TRUE(gc->IsFreeChestClaimable()) << "a save that never claimed";
    save->LastFreeChestClaim = engine::Clock::Now();
    EXPECT_FALSE(gc->IsFreeChestClaimable());
    AdvanceClock(TimeSpan::FromHours(4));
    EXPECT_FALSE(gc->IsFreeChestClaimable()) << "the wait must be over, not just reached";
    AdvanceClock(TimeSpan::FromSeconds(1));
    EXPECT_TRUE(gc->IsFreeChestClaimable());
    // A claim stamped in the future never finishes its wait. Four hours added to this date would
    // pass the end of the calendar, so the check has to answer without failing on that sum.
    save->LastFreeChestClaim = DateTime::MaxValue();  // a damaged stamp
    EXPECT_FALSE(gc->IsFreeChestClaimable());
}

}  // namespace
