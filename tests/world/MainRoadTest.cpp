// The main road, headless, driven by keys and stepped frames: the farmer walks onto the start's wheat
// field, sows, waters and harvests it, the crops reach the inventory, are sold at the merchant, the coins
// bring the money, the farmer pays into a locked parcel until it unlocks; the game saves, the scene
// restarts, and the unlock and the balance are there again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "characters/FarmerHud.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "tests/support/KeySteering.h"
#include "tests/support/TappingToolBar.h"
#include "engine/resources/Resources.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

class MainRoad : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SceneManager::RegisterScene("MainRoad", [](Scene&) {
            for (const char* prefab :
                 {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController", "Prefabs/GameController"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
        IFarmerHud::Install(&toolBar);
        // Short work times keep the walk short: every pass of the farmer over a cell finishes it.
        wheat = CropData::Load("Wheat");
        ASSERT_NE(wheat, nullptr);
        savedTimers = wheat->Timers;
        wheat->Timers = {0.05f, 0.05f, 0.05f};
        StartScene();
    }
    void TearDown() override {
        steer.ReleaseKeys();
        IFarmerHud::Install(nullptr);
        if (wheat) wheat->Timers = savedTimers;
        EngineFixture::TearDown();
    }
    void StartScene() {
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("MainRoad"));
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
        gc = GameController::Instance();
        wc = WorldController::Instance();
        player = GameObject::FindObjectOfType<PlayerController>();
        ASSERT_TRUE(gc && wc && player);
    }

    // Steers with the arrow keys toward (x, z) until within `near` on both axes (or the frames run out).
    bool WalkTo(float x, float z, float near = 0.25f, int maxFrames = 1200) {
        if (!steer.WalkTo(player->transform(), x, z, near, maxFrames, [&] {
                Step();
                if (onStep) onStep();
            }))
            return false;
        Step();
        return true;
    }
    // Up and down every column of the start's wheat field.
    void WorkTheField() {
        for (int column = 0; column < 5; ++column) {
            float x = 7.0f + column;
            bool north = column % 2 == 0;
            WalkTo(x, north ? -23.2f : -12.8f, 0.2f);
            WalkTo(x, north ? -12.8f : -23.2f, 0.2f);
        }
    }
    Field* StartField() {
        Parcel* p = wc->GetParcelAtIndex(1, -3);
        return p && p->Field ? p->Field->FindMasterFields().front() : nullptr;
    }

    std::function<void()> onStep;
    test::TappingToolBar toolBar;
    CropData* wheat = nullptr;
    std::vector<float> savedTimers;
    test::KeySteering steer;
    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    PlayerController* player = nullptr;
};

TEST_F(MainRoad, FromSeedToAnUnlockedParcelThatOutlivesARestart) {
    Vector3 start = player->transform()->position();
    EXPECT_NEAR(start.x, 3, 0.5f);
    EXPECT_NEAR(start.z, -15, 0.5f);
    Field* field = StartField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->FieldState(), Field::State::Seed);

    // Sow, water, harvest: the field goes through its stages in order and comes back to seed.
    std::vector<Field::State> stages{field->FieldState()};
    onStep = [&] {
        if (field->FieldState() != stages.back()) stages.push_back(field->FieldState());
    };
    ASSERT_TRUE(WalkTo(7, -15));
    for (int pass = 0; pass < 6 && stages.size() < 4; ++pass) WorkTheField();
    onStep = nullptr;
    EXPECT_EQ(stages, (std::vector<Field::State>{Field::State::Seed, Field::State::Water, Field::State::Harvest,
                                                 Field::State::Seed}));
    StepSeconds(2);  // the last drops land and reach the inventory
    const int harvested = gc->Inventory[wheat];
    EXPECT_GE(harvested, 55 * wheat->DropAmount.Min);

    // Sell at the start's merchant: the coins bring the money.
    const HugeNumber before = gc->CurrencyAmount();
    ASSERT_TRUE(WalkTo(15, -17.6f, 0.3f));
    for (int i = 0; i < 600 && gc->Inventory[wheat] > 0; ++i) Step();
    EXPECT_EQ(gc->Inventory[wheat], 0);
    StepSeconds(3);
    const HugeNumber earned = gc->CurrencyAmount() - before;
    EXPECT_GE(earned, HugeNumber(harvested));

    // Pay into the locked parcel north of the start until it unlocks.
    Parcel* locked = wc->GetParcelAtIndex(0, -2);
    ASSERT_TRUE(locked && locked->IsLocked);
    const HugeNumber price = locked->UnlockPriceWithInflation();
    ASSERT_LT(price, gc->CurrencyAmount());
    const HugeNumber money = gc->CurrencyAmount();
    ASSERT_TRUE(WalkTo(3, -15));
    HugeNumber lastWallet(0);
    bool grew = false;
    for (int i = 0; i < 900 && locked->IsLocked; ++i) {
        steer.Hold(KeyCode::UpArrow, true);
        Step();
        if (locked->WalletAmount() > lastWallet) grew = true;
        if (locked->IsLocked) lastWallet = locked->WalletAmount();
    }
    steer.ReleaseKeys();
    EXPECT_TRUE(grew);
    ASSERT_FALSE(locked->IsLocked);
    EXPECT_EQ(gc->CurrencyAmount(), money - price);
    StepSeconds(1.5);

    // Save, restart the scene: the unlock and the balance are there again.
    const HugeNumber balance = gc->CurrencyAmount();
    ASSERT_TRUE(gc->SaveGame());
    StartScene();
    Parcel* again = wc->GetParcelAtIndex(0, -2);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsLocked);
    EXPECT_EQ(gc->CurrencyAmount(), balance);
}

}  // namespace
}  // namespace farm
