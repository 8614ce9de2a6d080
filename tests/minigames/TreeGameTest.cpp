// Shaking a fruit tree: the rub speed and the bar, and a whole game on island 0 driven by a rubbing
// finger, from the tool button's start to the fruit in the inventory.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Screen.h"
#include "engine/ui/Image.h"
#include "minigames/MiniGameTree.h"
#include "tests/minigames/MiniGameFixture.h"
#include "ui/CustomButton.h"
#include "ui/ToolBox.h"
#include "world/Tree.h"

namespace farm {
namespace {

using namespace engine;
using testing::MiniGameSession;

TEST(MiniGameTreeRules, TheRubIsMeasuredInInchesPerSecondAndTheBarFromTheStartingFill) {
    struct Rub {
        Vector2 from, to;
        float dt, dpi, speed;
    };
    for (const Rub& c : {Rub{{0, 0}, {96, 0}, 1.0f, 96, 1},
                         Rub{{100, 100}, {100, 196}, 0.5f, 96, 2},
                         Rub{{0, 0}, {288, 0}, 1 / 60.0f, 96, 180},  // a far tap in one frame: a fast rub
                         Rub{{5, 5}, {5, 5}, 1 / 60.0f, 96, 0},
                         Rub{{0, 0}, {96, 0}, 1.0f, 0, 1},  // a screen without dpi counts as 96
                         Rub{{0, 0}, {96, 0}, 0, 96, 0}})
        EXPECT_NEAR(MiniGameTreeRules::RubSpeed(c.from, c.to, c.dt, c.dpi), c.speed, 1e-3f) << c.to.x << "," << c.to.y;
    struct Bar {
        float initial, fill, progress;
    };
    for (const Bar& c : {Bar{1, 1, 0}, Bar{1, 0.9f, 0.1f}, Bar{1, 0, 1}, Bar{0.6f, 0.6f, 0}, Bar{0.6f, 0.3f, 0.5f},
                         Bar{0.6f, 0.8f, 0}, Bar{0, 0, 1}})
        EXPECT_NEAR(MiniGameTreeRules::ProgressFor(c.initial, c.fill), c.progress, 1e-5f) << c.initial << " " << c.fill;
}

class TreeGame : public MiniGameSession {
protected:
    MiniGameTree* Running() const {
        return tree ? dynamic_cast<MiniGameTree*>(tree->RunningMiniGame()) : nullptr;
    }
    // One frame of rubbing: the finger goes `step` pixels to the other side and back.
    void Rub(float step) {
        x = x > 270 ? 270 - step / 2 : 270 + step / 2;
        MoveTo({x, 480});
        Step();
    }
    Tree* tree = nullptr;
    float x = 270;
};

TEST_F(TreeGame, RubbingShakesTheFruitOffOnceTheFarmerHoldsTheTreeAndTheTreeCollectsIt) {
    UnlockPensAndTrees();
    Parcel* parcel = wc->GetParcelAtIndex(2, 0);
    tree = parcel ? parcel->Tree.get() : nullptr;
    ASSERT_TRUE(tree && tree->MiniGame);
    ASSERT_EQ(tree->CurrentFruitNumber(), 10);
    ASSERT_TRUE(dynamic_cast<IShakeableTree*>(tree)) << "the tool bar offers the tree";
    int apples = Carried("Apple");

    tree->StartMiniGame();
    MiniGameTree* game = Running();
    ASSERT_TRUE(game);
    EXPECT_TRUE(tree->MiniGameOngoing);
    EXPECT_TRUE(ui->MiniGameScreen->activeSelf());
    EXPECT_FALSE(ui->CloseMiniGameButton->gameObject()->activeSelf()) << "no way out of a shaking";
    EXPECT_EQ(rig->Target.get(), tree->transform());

    // Rubbing while the farmer walks up does nothing; the back key never ends this game.
    Press({x, 480});
    for (int i = 0; i < 10; ++i) Rub(150);
    EXPECT_FALSE(farmer->JoinedTree);
    EXPECT_EQ(tree->CurrentFruitNumber(), 10);
    Input::Inject::KeyDown(KeyCode::Escape);
    Step();
    Input::Inject::KeyUp(KeyCode::Escape);
    ASSERT_TRUE(StepUntil([&] { return farmer->JoinedTree; }, 2));
    EXPECT_TRUE(Running());

    // Fast rubbing: about one fruit per two inches; the bar moves a tenth per fruit.
    while (Running() && tree->CurrentFruitNumber() == 10) Rub(150);
    EXPECT_EQ(tree->CurrentFruitNumber(), 9);
    EXPECT_GT(game->AnimSpeed(), 0);
    Step();
    EXPECT_NEAR(ui->MinigameFillBar->fillAmount(), 0.1f, 1e-4f);

    // A finger held still: the farmer's shaking slows to a stop within about a third of a second.
    StepSeconds(0.4);
    EXPECT_FLOAT_EQ(game->AnimSpeed(), 0);
    EXPECT_EQ(tree->CurrentFruitNumber(), 9);

    for (int i = 0; i < 600 && Running(); ++i) Rub(150);
    Release();
    EXPECT_FALSE(Running());
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_FALSE(tree->MiniGameOngoing);
    EXPECT_EQ(tree->CurrentFruitNumber(), 0);
    EXPECT_EQ(Events("MiniGame"),
              (std::vector<std::string>{"MiniGame:Start:TreeShaking", "MiniGame:Completed:TreeShaking"}));
    EXPECT_FALSE(farmer->isShaking());
    EXPECT_TRUE(StepUntil([&] { return Carried("Apple") == apples + 10; }, 5)) << Carried("Apple");
    EXPECT_TRUE(ui->GameScreen->activeSelf());
}

}  // namespace
}  // namespace farm
