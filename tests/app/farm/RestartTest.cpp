// What a new start keeps, headless on the game scene itself: the player plays through keys and the HUD's
// buttons, quits with the back key and "Yes", and the game starts again on the same data folder. A field's
// stage (also of a group a new field has joined), the arrow after the first sale, the tutorial at each of its
// steps and the shop after its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/farm/Game.h"
#include "characters/PlayerController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "tests/support/KeySteering.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/services/Application.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/PopUp.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/VIPOffer.h"
#include "ui/CustomButton.h"
#include "ui/ToolBox.h"
#include "ui/TutoArrow.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

class GameRestart : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        wheat = CropData::Load("Wheat");
        ASSERT_NE(wheat, nullptr);
        savedTimers = wheat->Timers;
        // Short work times keep the walk short: every pass of the farmer over a cell finishes it.
        wheat->Timers = {0.05f, 0.05f, 0.05f};
        RegisterGameScenes();
        StartGame();
    }
    void TearDown() override {
        steer.ReleaseKeys();
        if (wheat) wheat->Timers = savedTimers;
        EngineFixture::TearDown();
    }

    // The game scene, up to the end of the farm's start-up (the game's own signal; the guard only stops a
    // start that never ends).
    void StartGame() {
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("Game"));
        for (int i = 0; i < 2000 && !GameController::IsSessionReady(); ++i) Step();
        ASSERT_TRUE(GameController::IsSessionReady());
        Step(2);
        gc = GameController::Instance();
        wc = WorldController::Instance();
        ui = UIController::Instance();
        player = GameObject::FindObjectOfType<PlayerController>();
        ASSERT_TRUE(gc && wc && ui && player);
    }
    // Escape, "Yes", the end of the run as the game's loop ends it, and a new start on the same folder.
    void QuitAndRestart() {
        steer.ReleaseKeys();
        Input::Inject::KeyDown(KeyCode::Escape);
        Step();
        Input::Inject::KeyUp(KeyCode::Escape);
        Step();
        ASSERT_EQ(ui->OpenedPopUps.size(), 1u);
        auto* quit = dynamic_cast<PopUpInfo*>(ui->OpenedPopUps[0]);
        ASSERT_TRUE(quit && quit->AcceptButton);
        quit->AcceptButton->OnClick();
        Step();
        ASSERT_TRUE(Application::IsQuitRequested());
        Engine::SendApplicationQuit();
        SceneManager::Shutdown();
        Application::ClearQuitRequest();
        StartGame();
    }

    // A player presses the tool the bar beside the farmer offers.
    void PressOfferedTool() {
        farm::ToolBox* tools = ui->ToolBox.get();
        if (!tools || !tools->Plain() || !tools->Plain()->gameObject()->activeInHierarchy()) return;
        tools->Plain()->OnDown();
    }
    // Steers with the arrow keys toward (x, z) until within `near` on both axes (or the frames run out).
    bool WalkTo(float x, float z, float near = 0.25f, int maxFrames = 1200) {
        if (!steer.WalkTo(player->transform(), x, z, near, maxFrames, [&] {
                Step();
                PressOfferedTool();
            }))
            return false;
        Step();
        return true;
    }
    // Up and down the columns of the start's wheat field until its stage moves on.
    void WorkTheFieldUntil(Field::State next) {
        for (int pass = 0; pass < 6 && StartField()->FieldState() != next; ++pass)
            for (int column = 0; column < 5 && StartField()->FieldState() != next; ++column) {
                float x = 7.0f + column;
                bool north = column % 2 == 0;
                WalkTo(x, north ? -23.2f : -12.8f, 0.2f);
                WalkTo(x, north ? -12.8f : -23.2f, 0.2f);
            }
    }
    static size_t CellsAt(const Field* field, Field::State stage) {
        size_t n = 0;
        for (const FieldCell* c : field->FieldCells) n += c->CurrentState() == stage;
        return n;
    }
    Field* StartField() {
        Parcel* p = wc->GetParcelAtIndex(1, -3);
        return p && p->Field ? p->Field->FindMasterFields().front() : nullptr;
    }

    CropData* wheat = nullptr;
    std::vector<float> savedTimers;
    test::KeySteering steer;
    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    UIController* ui = nullptr;
    PlayerController* player = nullptr;
};

TEST_F(GameRestart, AFieldComesBackAtTheStageItReached) {
    ASSERT_TRUE(WalkTo(7, -15));
    for (Field::State next : {Field::State::Water, Field::State::Harvest, Field::State::Seed}) {
        WorkTheFieldUntil(next);
        ASSERT_EQ(StartField()->FieldState(), next);
        StepSeconds(2);
        QuitAndRestart();
        Field* field = StartField();
        EXPECT_EQ(field->FieldState(), next);
        EXPECT_EQ(CellsAt(field, next), field->FieldCells.size());
    }
}

// The tutorial's second parcel is wheat beside the start's wheat: it joins the field in the middle of its
// stage, and may lead the group when the island loads again.
TEST_F(GameRestart, AFieldThatJoinsAGroupKeepsTheGroupsStage) {
    ASSERT_TRUE(WalkTo(7, -15));
    WorkTheFieldUntil(Field::State::Water);
    ASSERT_EQ(StartField()->FieldState(), Field::State::Water);
    Parcel* joining = wc->GetParcelAtIndex(1, -2);
    ASSERT_TRUE(joining && joining->IsLocked && joining->Field && joining->Field->Crop == wheat);
    joining->Unlock(false);
    StepSeconds(1.5);
    ASSERT_EQ(StartField()->FieldCells.size(), 85u);
    QuitAndRestart();
    Field* field = StartField();
    EXPECT_EQ(field->FieldState(), Field::State::Water);
    EXPECT_EQ(CellsAt(field, Field::State::Water), 85u);
}

// After the first sale the arrow leads on to the parcel to buy once the coins are in (two changes of
// target, each hiding it for 2 s).
TEST_F(GameRestart, AfterTheFirstSaleTheArrowLeadsToTheParcelToBuy) {
    TutoManager* tuto = TutoManager::Instance();
    ASSERT_TRUE(tuto && tuto->Arrow && tuto->Arrow->VisualRoot);
    ASSERT_TRUE(WalkTo(7, -15));
    for (Field::State next : {Field::State::Water, Field::State::Harvest, Field::State::Seed}) WorkTheFieldUntil(next);
    StepSeconds(2);
    ASSERT_FALSE(gc->Inventory.empty());
    Parcel* merchant = wc->GetParcelAtIndex(2, -3);
    EXPECT_EQ(tuto->ArrowParcel(), merchant);
    ASSERT_TRUE(WalkTo(15, -17.6f, 0.3f));
    for (int i = 0; i < 600 && !gc->Inventory.empty(); ++i) Step();
    ASSERT_TRUE(gc->Inventory.empty());
    Parcel* next = wc->GetParcelAtIndex(0, -2);
    for (int i = 0; i < 600 && gc->CurrencyAmount() < next->UnlockPriceWithInflation(); ++i) Step();
    StepSeconds(2.1);
    EXPECT_EQ(tuto->ArrowParcel(), next);
    EXPECT_TRUE(tuto->Arrow->VisualRoot->gameObject()->activeSelf());
}

// Over a locked parcel near the farmer the arrow bobs in sight: never behind the parcel's price sign.
TEST_F(GameRestart, TheArrowOverAParcelToBuyStaysClearOfItsPriceSign) {
    gc->SetCurrency(100, 0);
    Parcel* target = wc->GetParcelAtIndex(0, -2);
    TutoArrow* arrow = TutoManager::Instance()->Arrow.get();
    StepSeconds(2.1);
    ASSERT_EQ(TutoManager::Instance()->ArrowParcel(), target);
    ASSERT_TRUE(arrow->Visible() && arrow->VisualRoot->gameObject()->activeSelf());
    Camera* cam = gc->GameCamera.get();
    auto* sprite = arrow->ArrowRoot->gameObject()->GetComponentInChildren<SpriteRenderer>();
    RectTransform* sign = nullptr;
    for (Canvas* c : target->gameObject()->GetComponentsInChildren<Canvas>())
        if (c->renderMode == RenderMode::WorldSpace) sign = RectTransform::Of(c->transform());
    ASSERT_TRUE(cam && sprite && sign);
    // Screen boxes of world points.
    auto box = [cam](const std::vector<Vector3>& points) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Vector3& p : points) {
            Vector3 s = cam->WorldToScreenPoint(p);
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
        return Rect::MinMaxRect(x0, y0, x1, y1);
    };
    Vector3 corners[4];
    sign->GetWorldCorners(corners);
    Rect signBox = box({corners, corners + 4});
    // One whole bob, frame by frame.
    for (int frame = 0; frame < 200; ++frame) {
        Bounds b = sprite->bounds();
        std::vector<Vector3> points;
        for (int k = 0; k < 8; ++k)
            points.push_back({k & 1 ? b.max().x : b.min().x, k & 2 ? b.max().y : b.min().y, k & 4 ? b.max().z : b.min().z});
        ASSERT_FALSE(box(points).Overlaps(signBox)) << "frame " << frame;
        Step();
    }
}

// The tutorial left after each of its steps and started again; its end shows the shop and the gem "+",
// and so does every start after it.
TEST_F(GameRestart, TheTutorialResumesAtEachStepAndItsEndKeepsTheShop) {
    const std::pair<int, int> steps[] = {{0, -2}, {1, -2}, {2, -2}, {2, -4}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        TutoManager* tuto = TutoManager::Instance();
        Parcel* target = wc->GetParcelAtIndex(steps[i].first, steps[i].second);
        ASSERT_EQ(tuto->TutoTargetParcel(), target) << i;
        EXPECT_EQ(GameController::GameSave()->LastTutoStep, static_cast<int>(i));
        EXPECT_EQ(tuto->CurrentTutoState, TutoManager::TutoState::Infinity) << i;  // the drag hint of each start
        EXPECT_FALSE(ui->ShopButton->activeSelf()) << i;
        EXPECT_FALSE(ui->HCPlusIcon->activeSelf()) << i;
        EXPECT_FALSE(testing::CloseVIPOffer()) << "not during the tutorial";
        // Buying the parcel ends the step there and then.
        target->Unlock(false);
        if (i + 1 < std::size(steps)) {
            EXPECT_EQ(tuto->TutoTargetParcel(), wc->GetParcelAtIndex(steps[i + 1].first, steps[i + 1].second)) << i;
            EXPECT_FALSE(ui->ShopButton->activeSelf()) << i;
        }
        StepSeconds(1);
        QuitAndRestart();
    }
    for (int start = 0; start < 2; ++start) {
        // Each start after the tutorial offers the VIP first; the player closes it.
        EXPECT_TRUE(testing::CloseVIPOffer()) << start;
        FarmSave* save = GameController::GameSave();
        EXPECT_TRUE(save->TutoFinished);
        EXPECT_FALSE(TutoManager::Instance()->IsInTutorial());
        EXPECT_EQ(TutoManager::Instance()->ArrowParcel(), nullptr);
        EXPECT_TRUE(ui->ShopButton->activeSelf()) << start;
        EXPECT_TRUE(ui->HCPlusIcon->activeSelf()) << start;
        // The step flags stay in the save as they were: the tutorial does not use them.
        EXPECT_FALSE(save->TutoFieldPassed || save->TutoButtonPassed || save->TutoMerchandPassed);
        QuitAndRestart();
    }
}

}  // namespace
}  // namespace farm
