// Milking a cow: the pull rule, and whole games on island 0 driven by dragging fingers: the squirts and
// their re-arming, the udders and buckets in turn, the milk in the inventory, and giving up.
#include <gtest/gtest.h>

#include <limits>

#include "engine/input/Screen.h"
#include "engine/ui/Image.h"
#include "characters/PetController.h"
#include "minigames/MiniGameCow.h"
#include "tests/minigames/MiniGameFixture.h"
#include "ui/CustomButton.h"

namespace farm {
namespace {

using namespace engine;
using testing::MiniGameSession;

TEST(MiniGameCowRules, DraggingDownPullsInInchesTimesTheSpeedWithinZeroAndOne) {
    struct Case {
        float ratio, lastY, y, dpi, speed, pull;
    };
    for (const Case& c : {Case{0, 500, 404, 96, 0.4f, 0.4f},      // an inch down
                          Case{0.5f, 404, 500, 96, 0.4f, 0.1f},   // an inch up lowers the pull
                          Case{0.9f, 500, 0, 96, 0.4f, 1},        // never past full
                          Case{0.1f, 0, 500, 96, 0.4f, 0},        // nor below none
                          Case{0, 500, 404, 0, 0.4f, 0.4f},       // a screen without dpi counts as 96
                          Case{0, 500, 404, 96, 0.01f, 0.01f},    // the bare default speed barely moves
                          Case{0.3f, std::numeric_limits<float>::max(), 500, 96, 0.4f, 1}})
        EXPECT_NEAR(MiniGameCowRules::PullAfter(c.ratio, c.lastY, c.y, c.dpi, c.speed), c.pull, 1e-5f)
            << c.ratio << " " << c.lastY << " -> " << c.y;
}

class CowGame : public MiniGameSession {
protected:
    void SetUp() override {
        MiniGameSession::SetUp();
        UnlockPensAndTrees();
        cow = FirstAnimal("Milk");
        ASSERT_TRUE(cow && cow->HasMiniGame());
        WalkUpTo(cow);
        cow->StartMiniGame();
        game = GameObject::FindObjectOfType<MiniGameCow>();
        ASSERT_TRUE(game && game->IsRunning());
        ASSERT_TRUE(StepUntil([&] { return !game->ChangingMilkBucket(); }, 2));
    }
    // The finger goes from `y` by `dy` pixels (down is negative) over `frames` frames.
    void Drag(float& y, float dy, int frames = 8) {
        for (int i = 0; i < frames; ++i) {
            y += dy / frames;
            MoveTo({270, y});
            Step();
        }
    }
    // A full pull from a fresh press; released at the end.
    void Squirt() {
        float y = 700;
        Press({270, y});
        Step();
        Drag(y, -200);
        Release();
        Step();
    }
    AnimalController* cow = nullptr;
    Ref<MiniGameCow> game;
};

TEST_F(CowGame, EightPullsEmptyTheFourUddersAndTheCowGivesItsMilk) {
    EXPECT_FALSE(cow->gameObject()->activeSelf()) << "the game shows its own cow";
    EXPECT_FALSE(farmer->VisualRoot->gameObject()->activeSelf());
    EXPECT_TRUE(ui->CloseMiniGameButton->gameObject()->activeInHierarchy());
    EXPECT_EQ(game->UdderCount(), 4);
    int milk = Carried("Milk");

    // Holding past the squirt point squirts once; a second squirt needs the pull back below a quarter.
    float y = 700;
    Press({270, y});
    Step();
    Drag(y, -200);
    EXPECT_EQ(game->Squirts(), 1);
    EXPECT_GE(game->Ratio(), 0.7f);
    Drag(y, 60);
    Drag(y, -60);
    EXPECT_EQ(game->Squirts(), 1) << "not re-armed above a quarter";
    Drag(y, 170);
    EXPECT_LT(game->Ratio(), 0.25f);
    Drag(y, -170);
    EXPECT_EQ(game->Squirts(), 2);
    EXPECT_FLOAT_EQ(game->Progress(), 2 / 8.0f);
    Release();
    Step();
    EXPECT_FLOAT_EQ(game->Ratio(), 0) << "letting go always lets the udder go";

    // The next udder after a tenth of a second, then the bucket swap: input meanwhile is ignored.
    StepSeconds(0.15);
    EXPECT_EQ(game->CurrentUdder(), 1);
    EXPECT_TRUE(game->ChangingMilkBucket());
    y = 700;
    Press({270, y});
    Drag(y, -200, 4);
    Release();
    EXPECT_EQ(game->Squirts(), 2);
    ASSERT_TRUE(StepUntil([&] { return !game->ChangingMilkBucket(); }, 2));

    for (int udder = 1; udder < 4; ++udder) {
        Squirt();
        Squirt();
        EXPECT_EQ(game->Squirts(), 2 * (udder + 1));
        if (udder < 3) ASSERT_TRUE(StepUntil([&] { return game && game->CurrentUdder() == udder + 1 && !game->ChangingMilkBucket(); }, 2));
    }
    ASSERT_TRUE(StepUntil([&] { return !game; }, 1)) << "the game removes itself once won";
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_TRUE(cow->gameObject()->activeSelf());
    EXPECT_TRUE(farmer->VisualRoot->gameObject()->activeSelf());
    EXPECT_EQ(cow->State, AnimalController::StateMachine::Celebrating);
    EXPECT_EQ(Events("MiniGame"), (std::vector<std::string>{"MiniGame:Start:CowMilking", "MiniGame:Completed:CowMilking"}));
    EXPECT_TRUE(StepUntil([&] { return Carried("Milk") > milk; }, 5)) << "the milk reaches the inventory";
}

TEST_F(CowGame, GivingUpGivesNoMilkEvenRightAfterTheLastSquirtOfAnUdder) {
    int milk = Carried("Milk");
    Squirt();
    Squirt();
    ASSERT_EQ(game->Squirts(), 2);
    // Closed before the next-udder step runs: that step then does nothing.
    ui->CloseMiniGameButton->OnButtonClicked.Invoke();
    StepSeconds(0.5);
    EXPECT_FALSE(game);
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_TRUE(cow->gameObject()->activeSelf());
    EXPECT_TRUE(farmer->VisualRoot->gameObject()->activeSelf());
    EXPECT_FALSE(ui->CloseMiniGameButton->gameObject()->activeSelf());
    EXPECT_EQ(Events("MiniGame:Closed:"), std::vector<std::string>{"MiniGame:Closed:CowMilking"});
    StepSeconds(3);
    EXPECT_EQ(Carried("Milk"), milk);
    EXPECT_FALSE(cow->MiniGameOngoing);
}

// Pets go away for the game and come back with its end.
class CowGamePets : public MiniGameSession {};

TEST_F(CowGamePets, ThePetsLeaveForTheGameAndComeBackAfterIt) {
    UnlockPensAndTrees();
    gc->SetPet("Cat");
    ASSERT_TRUE(gc->Pet1);
    AnimalController* cow = FirstAnimal("Milk");
    ASSERT_TRUE(cow);
    WalkUpTo(cow);
    cow->StartMiniGame();
    Ref<MiniGameCow> game(GameObject::FindObjectOfType<MiniGameCow>());
    ASSERT_TRUE(game && game->IsRunning());
    EXPECT_FALSE(gc->Pet1);
    ui->CloseMiniGameButton->OnButtonClicked.Invoke();
    StepSeconds(0.5);
    EXPECT_FALSE(game);
    ASSERT_TRUE(gc->Pet1);
    EXPECT_TRUE(gc->SeePets());
}

// A finger already down when the game opens (it was steering the farmer into the cow).
class CowGameHeld : public MiniGameSession {};

TEST_F(CowGameHeld, AFingerAlreadyDownPullsFromWhereItIsAndGivesNoFreeSquirt) {
    UnlockPensAndTrees();
    AnimalController* cow = FirstAnimal("Milk");
    ASSERT_TRUE(cow);
    WalkUpTo(cow);
    Press({270, 300});
    Step();
    cow->StartMiniGame();
    Ref<MiniGameCow> game(GameObject::FindObjectOfType<MiniGameCow>());
    ASSERT_TRUE(game);
    ASSERT_TRUE(StepUntil([&] { return !game->ChangingMilkBucket(); }, 2));
    MoveTo({270, 290});
    Step(3);
    EXPECT_EQ(game->Squirts(), 0);
    EXPECT_LT(game->Ratio(), 0.1f);
    // Dragging on down from there pulls as any pull does.
    for (float y = 290; y > 90; y -= 20) {
        MoveTo({270, y});
        Step();
    }
    EXPECT_EQ(game->Squirts(), 1);
    Release();
    Step();
}

}  // namespace
}  // namespace farm
