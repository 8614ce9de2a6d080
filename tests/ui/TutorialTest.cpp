// The tutorial from a new save: its steps in order, where the arrow points, a restart at each step, the end
// with TutoFinished; the arrow's near test and cool-down; the tap hand's delay.

#include <gtest/gtest.h>

#include "tests/ui/HudFixture.h"
#include "ui/TutoArrow.h"
#include "ui/TutoManager.h"
#include "world/Field.h"
#include "world/Parcel.h"
#include "world/Tree.h"

namespace farm {
namespace {

using namespace engine;
using testing::HudSession;

class TutorialSession : public HudSession {
protected:
    TutoManager* Tuto() { return TutoManager::Instance(); }
    Parcel* At(int x, int z) { return wc->GetParcelAtIndex(x, z); }
};

TEST_F(TutorialSession, StepsAdvanceSurviveRestartsAndEndWithTutoFinished) {
    Start();
    Step();
    const std::pair<int, int> steps[] = {{0, -2}, {1, -2}, {2, -2}, {2, -4}};
    ASSERT_TRUE(Tuto()->IsInTutorial());
    EXPECT_FALSE(ui->ShopButton->activeSelf());  // the shop waits for the end of the tutorial
    EXPECT_EQ(Tuto()->CurrentTutoState, TutoManager::TutoState::Infinity);

    // Short of money with nothing to sell: the arrow sends the farmer to the best field.
    Step();
    Parcel* pointed = Tuto()->ArrowParcel();
    ASSERT_TRUE(pointed && pointed->Field);
    EXPECT_TRUE(Tuto()->TargetField);
    EXPECT_FALSE(pointed->IsLocked);

    for (size_t i = 0; i < std::size(steps); ++i) {
        Parcel* target = At(steps[i].first, steps[i].second);
        ASSERT_EQ(Tuto()->TutoTargetParcel(), target) << i;
        EXPECT_EQ(GameController::GameSave()->LastTutoStep, static_cast<int>(i));
        // Enough money: the arrow points at the parcel to buy.
        gc->SpendMoney(gc->CurrencyAmount());
        gc->AddMoney(target->UnlockPriceWithInflation());
        Step();
        EXPECT_EQ(Tuto()->ArrowParcel(), target) << i;
        target->Unlock(false);
        ASSERT_TRUE(gc->SaveGame());
        Restart();
        Step(2);
        EXPECT_FALSE(GameController::GameSave()->TutoFinished && i + 1 < std::size(steps));
    }
    EXPECT_FALSE(Tuto()->IsInTutorial());
    EXPECT_TRUE(GameController::GameSave()->TutoFinished);
    EXPECT_EQ(Tuto()->ArrowParcel(), nullptr);
    ASSERT_TRUE(gc->SaveGame());
    Restart();
    Step(2);
    EXPECT_FALSE(Tuto()->IsInTutorial());
    EXPECT_TRUE(GameController::GameSave()->TutoFinished);
}

TEST_F(TutorialSession, TheTapHandShowsAfterItsDelayAndOnlyAtTheLastPlace) {
    Start();
    TutoManager* tuto = Tuto();
    tuto->ShowUIHand({100, 100, 0}, 1);
    tuto->ShowUIHand({300, 400, 0}, 1);
    StepSeconds(0.5);
    EXPECT_FALSE(tuto->Hand->activeSelf());
    StepSeconds(0.6);
    ASSERT_TRUE(tuto->Hand->activeSelf());
    EXPECT_NEAR(tuto->Hand->transform()->position().x, 304, 1);  // the press animation's offset
    tuto->HideUIHand();
    tuto->ShowUIHand({100, 100, 0}, 1);
    tuto->HideUIHand();
    StepSeconds(1.2);
    EXPECT_FALSE(tuto->Hand->activeSelf());
}

TEST(TutoArrowRules, TheNearTestIsAnEllipse) {
    struct Case {
        float dx, dz;
        bool near;
    };
    for (const Case& c : {Case{4.5f, 0, true}, Case{0, 9, true}, Case{4.6f, 0, false}, Case{0, 9.2f, false},
                          Case{3, 6, true}, Case{4, 6, false}})
        EXPECT_EQ(TutoArrow::IsNear(c.dx, c.dz), c.near) << c.dx << "," << c.dz;
}

TEST_F(TutorialSession, ANewTargetShowsTheArrowAfterTwoSeconds) {
    Start();
    TutoArrow* arrow = Tuto()->Arrow.get();
    ASSERT_TRUE(arrow);
    Step();
    // The tutorial set its first target at start: the arrow is still cooling down.
    EXPECT_TRUE(arrow->InCoolDown());
    EXPECT_FALSE(arrow->VisualRoot->gameObject()->activeSelf());
    StepSeconds(2.2);
    EXPECT_FALSE(arrow->InCoolDown());
    EXPECT_TRUE(arrow->VisualRoot->gameObject()->activeSelf());
    // Setting the same target every frame never hides it; a new one does for 2 s.
    gc->AddMoney(At(0, -2)->UnlockPriceWithInflation());
    Step(2);
    EXPECT_TRUE(arrow->InCoolDown());
    EXPECT_FALSE(arrow->VisualRoot->gameObject()->activeSelf());
}

TEST_F(TutorialSession, AnAlmostFullTreeOfTheFirstSectionDrawsTheArrow) {
    Start();
    Step();
    Parcel* orchard = At(2, 0);
    ASSERT_TRUE(orchard && orchard->Tree);
    Tree* tree = orchard->Tree.get();
    orchard->Unlock(false);
    tree->SetFruitsRatio(1);
    StepSeconds(1);
    ASSERT_GE(tree->CurrentFruitNumber(), 9) << "the tree shows its fruits";
    EXPECT_EQ(Tuto()->ArrowParcel(), orchard);
    EXPECT_TRUE(Tuto()->TargetTree);
    EXPECT_TRUE(Tuto()->TargetTreeOrBarn());
}

}  // namespace
}  // namespace farm
