// The HUD's super-farmer timer and bars above the field buttons, and the free-chest badge on the shop
// button, in a farm session on a pinned clock.

#include <gtest/gtest.h>

#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "tests/ui/HudFixture.h"
#include "ui/ToolBox.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"

namespace farm {
namespace {

using namespace engine;

class SuperFarmerHud : public testing::HudSession {
protected:
    void StartPinned() {
        SetClock(DateTime(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc));
        Start();
        ASSERT_TRUE(gc->SuperFarmerManager && ui->SFTimer && ui->SFFillBar1 && ui->SFFillBar2 && ui->Pastille);
        boost = gc->SuperFarmerManager.get();
    }
    // A boost of that many seconds from now.
    void RunBoost(double seconds) {
        boost->Save()->SuperFarmerStartTime = Clock::UtcNow();
        boost->Save()->SuperFarmerDuration = static_cast<float>(seconds / 60);
    }
    // The farmer stands at a field: its buttons show, with the boost's area while the boost runs.
    void AtAField() {
        Field* field = wc->GetParcelAtIndex(1, -3)->Field.get();
        ASSERT_TRUE(field);
        ui->Hidetool();
        ui->ProposeTool(field->FieldCells.at(0), ToolState::Seed);
    }
    float Bar1() const { return ui->SFFillBar1->fillAmount(); }
    float Bar2() const { return ui->SFFillBar2->fillAmount(); }

    SuperFarmerManager* boost = nullptr;
};

TEST_F(SuperFarmerHud, TheTimerShowsMinutesAndSecondsWhileTheBoostRunsAtAField) {
    StartPinned();
    GameObject* area = ui->ToolBox->SuperFarmerRoot.get();
    ASSERT_TRUE(area);
    RunBoost(3725);  // 1 h 2 min 5 s
    Step();
    EXPECT_EQ(TextOf(ui->SFTimer), "00:00") << "hidden away from a field: not refreshed";

    AtAField();
    EXPECT_TRUE(area->activeSelf());
    Step();
    EXPECT_EQ(TextOf(ui->SFTimer), "02:05") << "the hours are not shown";
    AdvanceClock(TimeSpan::FromSeconds(1.5));
    Step();
    EXPECT_EQ(TextOf(ui->SFTimer), "02:03");

    // Once the boost is over the timer stops and the area no longer shows at a field.
    AdvanceClock(TimeSpan::FromHours(2));
    Step();
    EXPECT_EQ(TextOf(ui->SFTimer), "02:03");
    AtAField();
    EXPECT_FALSE(area->activeSelf());
}

TEST_F(SuperFarmerHud, TheBarsFollowTheStagesAndABoughtStageTweensTheSecondBar) {
    StartPinned();
    AtAField();
    struct Case {
        double seconds;
        float fill;
    };
    for (const Case& c : {Case{45, 0.29167f}, Case{30, 0.25f}, Case{450, 0.875f}, Case{900, 1}}) {
        RunBoost(c.seconds);
        AtAField();
        Step();
        EXPECT_NEAR(Bar1(), c.fill, 1e-4f) << c.seconds;
        EXPECT_NEAR(Bar2(), c.fill, 1e-4f) << c.seconds;
        EXPECT_FLOAT_EQ(Bar1(), boost->RemainingTimePerFrac()) << c.seconds;
    }

    // 30 s left: the next stage is three minutes, which brings the bar from a quarter to 0.625.
    RunBoost(30);
    Step();
    boost->OnSuperFarmerBought(boost->GetNextExtraTime());
    EXPECT_FLOAT_EQ(Bar1(), 0.625f) << "the first bar jumps at once";
    EXPECT_FLOAT_EQ(Bar2(), 0.25f);
    ASSERT_TRUE(ui->IsTweeningSFBars());
    StepSeconds(0.25);
    EXPECT_GT(Bar2(), 0.3f);
    EXPECT_LT(Bar2(), 0.6f) << "the per-frame refresh leaves a tweening bar alone";
    EXPECT_FLOAT_EQ(Bar1(), 0.625f);
    StepSeconds(0.35);
    EXPECT_FALSE(ui->IsTweeningSFBars());
    EXPECT_FLOAT_EQ(Bar2(), 0.625f);
    // Then both follow the clock again: 180 s left.
    AdvanceClock(TimeSpan::FromSeconds(30));
    Step();
    EXPECT_NEAR(Bar1(), 0.58333f, 1e-4f);
    EXPECT_NEAR(Bar2(), 0.58333f, 1e-4f);
}

TEST_F(SuperFarmerHud, TheBadgeShowsAtOnceAtStartThenChangesOnlyEverySixtyFrames) {
    StartPinned();
    FarmSave* save = GameController::GameSave();
    GameObject* badge = ui->Pastille.get();
    EXPECT_TRUE(badge->activeSelf()) << "a save that never claimed the chest";

    // A claim now: the badge goes on the next frame whose count is a multiple of 60, not before.
    save->LastFreeChestClaim = Clock::Now();
    int hiddenAt = -1;
    for (int i = 0; i < 60 && hiddenAt < 0; ++i) {
        Step();
        if (!badge->activeSelf()) hiddenAt = Time::frameCount();
    }
    ASSERT_NE(hiddenAt, -1);
    EXPECT_EQ(hiddenAt % 60, 0);

    // Four hours later it comes back at the next such frame.
    AdvanceClock(TimeSpan::FromHours(4) + TimeSpan::FromSeconds(1));
    Step(59);
    EXPECT_FALSE(badge->activeSelf());
    Step();
    EXPECT_TRUE(badge->activeSelf());

    // The farm's start refreshes it at once.
    save->LastFreeChestClaim = Clock::Now();
    ui->OnInitialized();
    EXPECT_FALSE(badge->activeSelf());
}

}  // namespace
}  // namespace farm
