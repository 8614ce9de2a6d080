// The context buttons beside the farmer: what a field, a tree, a fishing spot, the seaplane and a special
// character are offered, and when the golden button's reward is free.

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "tests/ui/HudFixture.h"
#include "ui/ToolBox.h"
#include "ui/TutoManager.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"

namespace farm {
namespace {

using namespace engine;
using testing::HudSession;

// Checks which context buttons the tool box offers for a target and what a press on them does.
// Small components implement the target interfaces and count the calls they receive: a test
// proposes one through the HUD, reads the plain and golden buttons, calls OnDown and then looks at
// the counters or the save. StartAfterTutorial must run before a test uses tools, and it swaps the
// rewarded-ad hook for one that keeps the callback in pendingAd. A proposal leaves buttons that
// already show as they are, which is why Hidetool comes between proposals.
std::shared_ptr<Sprite> MakeSprite(const char* name) {
    auto s = Sprite::Create(std::make_shared<Texture2D>(4, 4));
    s->SetName(name);
    return s;
}

// A tree without a parcel: the tests set shakeable and ratio directly, and the two acting methods
// just count. GrowFruitAnimation leaves ratio as it was, so the tree is as full after a reward as
// before it.
class TestTree : public Component, public IShakeableTree {
public:
    ENGINE_COMPONENT(TestTree)
    bool shakeable = true;
    float ratio = 0.5f;
    int games = 0, grown = 0;
    // Made anew for each tree, so comparing pointers with a button's sprite proves that this
    // tree's picture arrived.
    std::shared_ptr<Sprite> empty = MakeSprite("TreeEmpty"), fruit = MakeSprite("Fruit");
    bool IsShakeable() const override { return shakeable; }
    float FruitFillRatio() const override { return ratio; }
    std::shared_ptr<Sprite> EmptySprite() const override { return empty; }
    std::shared_ptr<Sprite> FruitIcon() const override { return fruit; }
    void StartMiniGame() override { ++games; }
    void GrowFruitAnimation() override { ++grown; }
};

class TestSpot : public Component, public IFishingSpotTarget {
public:
    ENGINE_COMPONENT(TestSpot)
    int games = 0;
    std::shared_ptr<Sprite> picto = MakeSprite("Rod");
    std::shared_ptr<Sprite> FishingPicto() const override { return picto; }
    void StartMiniGame() override { ++games; }
};

// Starts with bridge false, the case in which a proposal sends the player back. A test sets bridge
// and then last to go on to travelling and to the last world.
class TestPlane : public Component, public ISeaplane {
public:
    ENGINE_COMPONENT(TestPlane)
    bool bridge = false, last = false;
    int travels = 0, sentBack = 0;
    // The type needs engine:: here because the Sprite() method hides the name inside this class.
    std::shared_ptr<engine::Sprite> picture = MakeSprite("Seaplane");
    std::shared_ptr<engine::Sprite> Sprite() const override { return picture; }
    bool BridgeCompleted() const override { return bridge; }
    bool IsLastWorld() const override { return last; }
    int WorldIndex() const override { return 0; }
    void Travel() override { ++travels; }
    void SendPlayerBack() override { ++sentBack; }
};

// A service is counted in served whether it came free or through an ad, since both end in
// OnRVWatched.
class TestCharacter : public Component, public ISpecialCharacter {
public:
    ENGINE_COMPONENT(TestCharacter)
    Kind kind = Kind::SuperMerchand;
    bool work = true;
    int served = 0;
    std::string placement = "SuperMerchandPNJ";
    Kind CharacterKind() const override { return kind; }
    bool HasWork() const override { return work; }
    std::shared_ptr<engine::Sprite> RVButtonPicto() const override { return nullptr; }
    std::string RVButtonPlacement() const override { return placement; }
    void OnRVWatched() override { ++served; }
};

class ToolBoxSession : public HudSession {
protected:
    // The tutorial has to be gone because no golden offer is free while it runs. Until this has
    // been called, tools is null.
    void StartAfterTutorial() {
        Start();
        tools = ui->ToolBox.get();
        ASSERT_TRUE(tools && tools->Plain() && tools->Golden());
        // These tests play after the tutorial: its manager goes.
        if (TutoManager* tuto = TutoManager::Instance()) Object::Destroy(tuto);
        Step();
        // Notes the placement and keeps the callback instead of showing an ad. The reward waits
        // until the test calls pendingAd with true or false, so the state in between can be
        // checked. A second request replaces the callback of the first.
        tools->ShowRewarded = [this](const std::string& placement, std::function<void(bool)> done) {
            adPlacements.push_back(placement);
            pendingAd = std::move(done);
        };
        // The farm offers the golden field tool while the boost can grow; these tests choose when.
        tools->CanBuySuperFarmer = nullptr;
    }
    template <class T> T* Make() { return GameObject::Create("Target")->AddComponent<T>(); }
    // Null when the parcel has no field, so callers assert on it. The coordinates must name an
    // existing parcel, and at(0) throws for a field without cells.
    FieldCell* CellOf(int x, int z) {
        Field* f = wc->GetParcelAtIndex(x, z)->Field.get();
        return f ? f->FieldCells.at(0) : nullptr;
    }
    bool Shows(const InteractionButtonBase* b) const { return tools->IsShowing(b); }

    ToolBox* tools = nullptr;
    std::vector<std::string> adPlacements;
    // Empty until an ad has been asked for; calling it earlier throws std::bad_function_call.
    std::function<void(bool)> pendingAd;
};

TEST_F(ToolBoxSession, AFieldIsOfferedTheToolItsStateNeeds) {
    StartAfterTutorial();
    FieldCell* cell = CellOf(1, -3);
    ASSERT_TRUE(cell);
    Field* field = cell->ParentField();
    // The number serves twice, cast to ToolState and as the index into FieldToolSprites, so the
    // sprites must stand in the order of the enum.
    for (int state : {0, 1, 2}) {
        ui->ProposeTool(cell, static_cast<ToolState>(state));
        ASSERT_TRUE(Shows(tools->Plain())) << state;
        EXPECT_FALSE(Shows(tools->Golden())) << "the boost cannot be extended";
        EXPECT_EQ(tools->Plain()->ToolImage->sprite(), tools->FieldToolSprites.at(state)) << state;
        // Sowing shows the crop to sow.
        EXPECT_EQ(tools->Plain()->CropImage->gameObject()->activeSelf(), state == 0) << state;
        if (state == 0) {
            EXPECT_EQ(tools->Plain()->CropImage->sprite(), field->Crop->OutlinedIcon);
        }
        // A new proposal is ignored until the buttons hide.
        ui->ProposeTool(cell, ToolState::Harvest);
        EXPECT_EQ(tools->Plain()->ToolIndex(), state);
        ui->Hidetool();
        EXPECT_FALSE(tools->Plain()->gameObject()->activeSelf());
        EXPECT_TRUE(tools->InteractionButtons.empty());
    }
    // A press takes the tool and hides the bar.
    ui->ProposeTool(cell, ToolState::Water);
    tools->Plain()->OnDown();
    EXPECT_TRUE(tools->InteractionButtons.empty());
}

// The buttons beside the farmer react to a real press on the screen, at the press.
TEST_F(ToolBoxSession, APressOnTheScreenRunsTheButtonAtOnce) {
    StartAfterTutorial();
    // Pointer state is static and outlives a test, so it is reset here and again at the end.
    Input::Reset();
    EventSystem::Reset();
    FieldCell* cell = CellOf(1, -3);
    ASSERT_TRUE(cell);
    ui->ProposeTool(cell, ToolState::Water);
    Step();
    ASSERT_TRUE(Shows(tools->Plain()));
    Vector3 corners[4];
    static_cast<RectTransform*>(tools->Plain()->transform())->GetWorldCorners(corners);
    // Corners 0 and 2 are opposite each other, so their mean is the centre: x from 100 to 180
    // gives 140.
    Input::Inject::MouseMove(Vector2((corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2));
    Input::Inject::MouseButton(0, true);
    Step();
    // Checked before the mouse button is let go, so the action cannot have come from the release.
    EXPECT_TRUE(tools->InteractionButtons.empty()) << "the press took the tool and hid the bar";
    Input::Inject::MouseButton(0, false);
    Step();
    Input::Reset();
    EventSystem::Reset();
}

TEST_F(ToolBoxSession, TreesSpotsAndTheSeaplaneGetTheirButtons) {
    StartAfterTutorial();
    auto* tree = Make<TestTree>();
    tree->ratio = 0.9f;  // too full for the golden offer
    ui->ProposeTool(tree, ToolState::Null);
    ASSERT_TRUE(Shows(tools->Plain()));
    EXPECT_FALSE(Shows(tools->Golden()));
    EXPECT_EQ(tools->Plain()->ToolImage->sprite(), tree->empty);
    EXPECT_EQ(tools->Plain()->CropImage->sprite(), tree->fruit);
    tools->Plain()->OnDown();
    EXPECT_EQ(tree->games, 1);
    ui->Hidetool();
    tree->shakeable = false;
    ui->ProposeTool(tree, ToolState::Null);
    EXPECT_TRUE(tools->InteractionButtons.empty());
    ui->Hidetool();

    auto* spot = Make<TestSpot>();
    ui->TryProposeFishing(spot);
    ASSERT_TRUE(Shows(tools->Plain()));
    EXPECT_EQ(tools->Plain()->ToolImage->sprite(), spot->picto);
    tools->Plain()->OnDown();
    EXPECT_EQ(spot->games, 1);
    ui->Hidetool();

    auto* plane = Make<TestPlane>();
    // With the bridge unfinished the proposal itself sends the player back, and there is nothing
    // to press.
    ui->ProposeHydravion(plane);
    EXPECT_EQ(plane->sentBack, 1);
    EXPECT_TRUE(tools->InteractionButtons.empty());
    plane->bridge = true;
    FarmSave* save = GameController::GameSave();
    // Two visits to the same world: both travel, but world 0 goes into LandsCompleted once, so the
    // count below is 1 and not 2.
    for (int visit = 0; visit < 2; ++visit) {
        ui->ProposeHydravion(plane);
        ASSERT_TRUE(Shows(tools->Plain()));
        EXPECT_FALSE(tools->Plain()->OfflineTextRoot->activeSelf());
        tools->Plain()->OnDown();
        ui->Hidetool();
    }
    EXPECT_EQ(plane->travels, 2);
    EXPECT_EQ(std::count(save->LandsCompleted.begin(), save->LandsCompleted.end(), 0), 1);
    // In the last world the button still shows, now with the offline text, but a press no longer
    // travels: the count stays at 2.
    plane->last = true;
    ui->ProposeHydravion(plane);
    EXPECT_TRUE(tools->Plain()->OfflineTextRoot->activeSelf());
    EXPECT_EQ(tools->Plain()->OfflineText->text(), LocalizationManager::Instance()->Localize("ComingSoon"));
    tools->Plain()->OnDown();
    EXPECT_EQ(plane->travels, 2);
}

TEST_F(ToolBoxSession, TheTreeGoldOfferWaitsForItsCoolDownAndAsksForAnAd) {
    StartAfterTutorial();
    auto* tree = Make<TestTree>();
    // 0.8 still gets the golden offer while the test above gets none at 0.9, so the limit lies
    // between them.
    tree->ratio = 0.8f;
    ui->ProposeTool(tree, ToolState::Null);
    ASSERT_TRUE(Shows(tools->Golden()));
    EXPECT_EQ(tools->Golden()->Placement(), "Tree");
    EXPECT_FALSE(tools->Golden()->IsFree());
    tools->Golden()->OnDown();
    ASSERT_EQ(adPlacements, std::vector<std::string>{"InterBut_Tree"});
    // The trigger is counted at the press, before the ad's outcome is known.
    EXPECT_EQ(GameController::GameSave()->GetGIPlacementTriggers("Tree"), 1);
    EXPECT_EQ(tree->grown, 0);
    pendingAd(true);
    EXPECT_EQ(tree->grown, 1);
    EXPECT_TRUE(tools->InteractionButtons.empty());
    // Within the cool-down the golden button is not offered.
    ui->ProposeTool(tree, ToolState::Null);
    // The ratio is still 0.8, since the test tree grows nothing, so its fullness is not what keeps
    // the golden button away.
    EXPECT_FALSE(Shows(tools->Golden()));
    EXPECT_TRUE(Shows(tools->Plain()));
}

TEST_F(ToolBoxSession, ACharactersServiceIsOfferedWhenItHasWorkAndIsFreeTheFirstTime) {
    StartAfterTutorial();
    auto* pnj = Make<TestCharacter>();
    struct Case {
        ISpecialCharacter::Kind kind;
        bool work, shown;
    };
    // No work, a kind that is not served, and a served kind with work: both conditions must hold
    // for the button to show. The checks after the loop go on with the values of the last case.
    for (const Case& c :
         {Case{ISpecialCharacter::Kind::SuperMerchand, false, false}, Case{ISpecialCharacter::Kind::Other, true, false},
          Case{ISpecialCharacter::Kind::Cowboy, true, true}}) {
        pnj->kind = c.kind;
        pnj->work = c.work;
        ui->TryProposePNJButton(pnj);
        EXPECT_EQ(Shows(tools->Golden()), c.shown);
        EXPECT_EQ(ui->WasContainingPNJ(), c.shown);
        ui->Hidetool();
    }
    ui->TryProposePNJButton(pnj);
    // The loop has already shown this offer once without a press, and it is still free: showing
    // does not use it up, a press does.
    ASSERT_TRUE(tools->Golden()->IsFree());
    tools->Golden()->OnDown();
    EXPECT_EQ(pnj->served, 1);
    EXPECT_TRUE(adPlacements.empty());
    ui->Hidetool();
    ui->TryProposePNJButton(pnj);
    EXPECT_FALSE(tools->Golden()->IsFree());
    tools->Golden()->OnDown();
    EXPECT_EQ(adPlacements, std::vector<std::string>{"InterBut_SuperMerchandPNJ"});
    pendingAd(false);  // the ad was not watched to its reward
    EXPECT_EQ(pnj->served, 1);
}

TEST_F(ToolBoxSession, TheFieldGoldOfferIsFreeOnceAfterTheThreshold) {
    StartAfterTutorial();
    // With a threshold of 2 the three calls see 0, 1 and 2 earlier encounters and return false,
    // false and true, which leaves GIFieldEncounter at 3.
    gc->FieldGoldInteractionThreshold = 2;
    FarmSave* save = GameController::GameSave();
    // Each call counts one encounter; the call that sees 2 earlier encounters is free.
    EXPECT_FALSE(ToolBox::IsRvToolFree("Field"));
    EXPECT_FALSE(ToolBox::IsRvToolFree("Field"));
    EXPECT_TRUE(ToolBox::IsRvToolFree("Field"));
    EXPECT_EQ(save->GIFieldEncounter, 3);
    save->IncreaseGIPlacementTriggers("Field");
    EXPECT_FALSE(ToolBox::IsRvToolFree("Field"));
    EXPECT_FALSE(ToolBox::IsRvToolFree("Fishing"));
    EXPECT_FALSE(ToolBox::IsRvToolFree("Tree"));
    EXPECT_TRUE(ToolBox::IsRvToolFree("TreePNJ"));

    // With the boost extendable the golden field button shows beside the tool, and once free it takes the
    // plain button's place.
    save->GIPlacementTriggered.clear();
    // Clearing the triggers makes the offer free again, because the encounters counted so far
    // remain.
    tools->CanBuySuperFarmer = [] { return true; };
    FieldCell* cell = CellOf(1, -3);
    ui->ProposeTool(cell, ToolState::Seed);
    EXPECT_TRUE(Shows(tools->Golden()));
    EXPECT_TRUE(tools->Golden()->IsFree());
    EXPECT_FALSE(tools->Plain()->gameObject()->activeSelf());
    ui->Hidetool();
    // A free offer that cannot show leaves the tool button in place.
    tools->CanBuySuperFarmer = [] { return false; };
    ui->ProposeTool(cell, ToolState::Seed);
    EXPECT_TRUE(Shows(tools->Plain()));
    EXPECT_TRUE(tools->Plain()->gameObject()->activeSelf());
}

TEST_F(ToolBoxSession, TheGoldenFieldOfferGivesTheBoostsNextStage) {
    // The boost's time left is measured against this clock. Pinned, it cannot run down between the
    // two presses, so exactly 30 s remain when the second stage is bought.
    SetClock(DateTime(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc));
    StartAfterTutorial();
    SuperFarmerManager* boost = gc->SuperFarmerManager.get();
    ASSERT_TRUE(boost);
    tools->CanBuySuperFarmer = [boost] { return boost->CanBuySuperFarmer(); };
    FieldCell* cell = CellOf(1, -3);
    ui->ProposeTool(cell, ToolState::Seed);
    EXPECT_FALSE(tools->SuperFarmerRoot->activeSelf());
    ASSERT_TRUE(Shows(tools->Golden()));
    ASSERT_TRUE(tools->Golden()->IsFree());
    tools->Golden()->OnDown();
    EXPECT_TRUE(adPlacements.empty());
    EXPECT_TRUE(boost->Save()->IsSuperFarmerModeOn());
    // The duration is in minutes, so the first stage is 30 s.
    EXPECT_FLOAT_EQ(boost->Save()->SuperFarmerDuration, 0.5f);

    // With the boost running the field shows the boost's area, and the next stage asks for an ad.
    ui->ProposeTool(cell, ToolState::Water);
    EXPECT_TRUE(tools->SuperFarmerRoot->activeSelf());
    ASSERT_TRUE(Shows(tools->Golden()));
    EXPECT_FALSE(tools->Golden()->IsFree());
    tools->Golden()->OnDown();
    EXPECT_EQ(adPlacements, std::vector<std::string>{"InterBut_Field"});
    EXPECT_FLOAT_EQ(boost->Save()->SuperFarmerDuration, 0.5f) << "nothing before the ad's reward";
    // The reward adds to the running duration and does not replace it: 0.5 + 3 = 3.5 minutes.
    pendingAd(true);
    EXPECT_FLOAT_EQ(boost->Save()->SuperFarmerDuration, 3.5f) << "30 s left: the three-minute stage";
}

// Uses HudSession directly because ToolBoxSession's start removes the tutorial manager.
TEST_F(HudSession, DuringTheTutorialNoGoldOfferIsFree) {
    Start();
    Step();
    ASSERT_TRUE(TutoManager::Instance() && TutoManager::Instance()->IsInTutorial());
    EXPECT_FALSE(ToolBox::IsRvToolFree("SuperMerchandPNJ"));
    EXPECT_FALSE(ToolBox::IsRvToolFree("Field"));
    auto* tree = GameObject::Create("Tree")->AddComponent<TestTree>();
    // Far below the 0.8 that gets the offer after the tutorial, so fullness cannot be what hides
    // the golden button.
    tree->ratio = 0.1f;
    ui->ProposeTool(tree, ToolState::Null);
    EXPECT_FALSE(ui->ToolBox->IsShowing(ui->ToolBox->Golden()));
}

}  // namespace
}  // namespace farm
