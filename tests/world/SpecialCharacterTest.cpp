// Island 0's special characters and trial spots with the game's HUD: the super merchant sells the whole
// inventory after its rewarded ad (and nothing without one), the bubble stays while the farmer touches a
// character and closes a second after, a busy character opens none; the bike stand's popup closes half a
// second after the last contact, stays closed after its cross until the farmer steps off and on, and its
// first-time offer holds the farmer until its card starts the free ride; the sale's speed as a table.
#include <gtest/gtest.h>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "tests/support/EngineFixture.h"
#include "ui/ToolBox.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/MerchandBubble.h"
#include "world/Parcel.h"
#include "world/SpecialPNJ.h"
#include "world/TrialSpot.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

TEST(SpecialCharacterRules, TheSaleGoesFasterWithTheInventoryUpToSixTimes) {
    for (auto [items, speed] : std::vector<std::pair<int, float>>{{0, 1}, {999, 1.999f}, {2500, 3.5f}, {5000, 6}, {90000, 6}})
        EXPECT_FLOAT_EQ(SuperMerchandPNJ::SaleSpeed(items), speed) << items;
}

class SpecialCharacters : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SceneManager::RegisterScene("SpecialCharacters", [](Scene&) {
            GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
            GameObject* canvas = CreateUIObject("Canvas");
            canvas->AddComponent<Canvas>();
            canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
            UIController* ui = canvas->AddComponent<UIController>();
            ui->PopUpRoot = CreateUIObject("PopUpRoot", canvas->transform());
            GameObject* hud = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/HUD"), canvas->transform());
            hud->transform()->SetSiblingIndex(0);
            ui->BindHud(hud);
            for (const char* prefab :
                 {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController", "Prefabs/GameController"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("SpecialCharacters"));
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
        gc = GameController::Instance();
        wc = WorldController::Instance();
        ui = UIController::Instance();
        player = GameObject::FindObjectOfType<PlayerController>();
        ASSERT_TRUE(gc && wc && ui && ui->ToolBox && player);
        if (TutoManager* tuto = TutoManager::Instance()) Object::Destroy(tuto);
        tools = ui->ToolBox.get();
        tools->ShowRewarded = [this](const std::string& placement, std::function<void(bool)> done) {
            adPlacements.push_back(placement);
            pendingAd = std::move(done);
        };
        // The helpers stand on parcels of the first sections; buying them shows them.
        for (auto [x, z] : {std::pair{2, -4}, {4, 0}, {6, -4}})
            if (Parcel* p = wc->GetParcelAtIndex(x, z)) p->Unlock(true);
        Step();
        merchant = Helper<SuperMerchandPNJ>(2, -4);
        tree = Helper<TreePNJ>(4, 0);
        ASSERT_TRUE(merchant && tree);
    }
    template <class T> T* Helper(int x, int z) {
        Parcel* p = wc->GetParcelAtIndex(x, z);
        return p ? dynamic_cast<T*>(p->SpecialPNJ.get()) : nullptr;
    }
    int Carried() const { return gc->GetInventoryTotalCount(); }

    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    UIController* ui = nullptr;
    PlayerController* player = nullptr;
    ToolBox* tools = nullptr;
    SuperMerchandPNJ* merchant = nullptr;
    TreePNJ* tree = nullptr;
    std::vector<std::string> adPlacements;
    std::function<void(bool)> pendingAd;
};

TEST_F(SpecialCharacters, TheSuperMerchantSellsTheWholeInventoryOnlyAfterItsAdWasWatched) {
    CropData* wheat = CropData::Load("Wheat");
    CropData* corn = CropData::Load("Corn");
    gc->AddToInventory(wheat, 40, false);
    gc->AddToInventory(corn, 25, false);
    ASSERT_EQ(Carried(), 65);
    // The first service of a kind is a gift; this test is past it.
    GameController::GameSave()->IncreaseGIPlacementTriggers(merchant->RVPlacement);
    const HugeNumber before = gc->CurrencyAmount();

    for (bool watched : {false, true}) {
        tools->HideTools();
        ui->TryProposePNJButton(merchant);
        ASSERT_TRUE(tools->IsShowing(tools->Golden()));
        EXPECT_FALSE(tools->Golden()->IsFree());
        tools->Golden()->OnDown();
        ASSERT_TRUE(pendingAd);
        EXPECT_EQ(adPlacements.back(), "InterBut_SuperMerchandPNJ");
        EXPECT_EQ(Carried(), 65) << "nothing before the ad's answer";
        auto answer = std::move(pendingAd);
        pendingAd = nullptr;
        answer(watched);
        StepSeconds(0.5);
        if (!watched) {
            EXPECT_EQ(Carried(), 65) << "an ad not watched sells nothing";
        }
    }
    StepSeconds(6);
    EXPECT_EQ(Carried(), 0);
    EXPECT_FALSE(merchant->IsSelling());
    EXPECT_GT(merchant->TotalSold(), HugeNumber(0));
    EXPECT_GT(gc->CurrencyAmount(), before) << "the coins came in";
    // Busy for 1.5 s after the sale, then offered again.
    EXPECT_TRUE(merchant->CanInterract);
}

TEST_F(SpecialCharacters, TheBubbleStaysWhileTouchedAndClosesASecondAfterABusyHelperOpensNone) {
    MerchandBubble* bubble = MerchandBubble::Instance();
    ASSERT_NE(bubble, nullptr);
    for (int i = 0; i < 60; ++i) {
        merchant->Interact(player);
        Step();
    }
    EXPECT_TRUE(merchant->IsShowingBubble());
    StepSeconds(0.85);
    EXPECT_TRUE(merchant->IsShowingBubble());
    StepSeconds(0.3);
    EXPECT_FALSE(merchant->IsShowingBubble());

    tree->CanInterract = false;
    tree->Interact(player);
    Step();
    EXPECT_FALSE(tree->IsShowingBubble());
    tree->CanInterract = true;
    tree->Interact(player);
    EXPECT_TRUE(tree->IsShowingBubble());
    EXPECT_EQ(bubble->Target(), tree->transform()) << "the last one to open it has the bubble";
}

TEST_F(SpecialCharacters, TheBikeStandsPopupFollowsTheFarmersContactAndItsFirstOfferHoldsTheFarmer) {
    // The farmer on the stand's parcel, off its mat: the stand's section wakes, the touches are the test's.
    Vector3 by = wc->GetParcelAtIndex(6, -4)->transform()->position() + Vector3(-3, 0, 2);
    if (player->Rigidbody) player->Rigidbody->SetPosition(by);
    player->transform()->SetPosition(by);
    Step(3);
    BikeSpot* spot = GameObject::FindObjectOfType<BikeSpot>();
    ASSERT_NE(spot, nullptr);
    FarmSave* save = GameController::GameSave();
    auto touch = [&](double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            spot->Interact(player);
            Step();
        }
    };

    // The first visit: the free ride's offer, which leaving does not close.
    touch(0.2);
    ASSERT_NE(spot->popup(), nullptr);
    EXPECT_FALSE(player->canMove()) << "held for the first-time offer";
    StepSeconds(1);
    ASSERT_NE(spot->popup(), nullptr);
    spot->popup()->OnButtonClicked(0);
    Step();
    EXPECT_EQ(spot->popup(), nullptr);
    EXPECT_TRUE(save->EverTriedBike);
    EXPECT_TRUE(save->IsBikeTrialActive());
    EXPECT_TRUE(player->IsOnbike());
    EXPECT_TRUE(player->canMove());

    // Later visits: the popup goes half a second after the last contact.
    StepSeconds(0.1);
    touch(0.3);
    ASSERT_NE(spot->popup(), nullptr);
    StepSeconds(0.4);
    EXPECT_NE(spot->popup(), nullptr);
    StepSeconds(0.2);
    EXPECT_EQ(spot->popup(), nullptr);

    // Closed with its cross while the farmer stays: not again until the farmer steps off and back on.
    touch(0.2);
    ASSERT_NE(spot->popup(), nullptr);
    spot->popup()->ClosePopup();
    touch(0.5);
    EXPECT_EQ(spot->popup(), nullptr);
    Step(2);
    touch(0.1);
    EXPECT_NE(spot->popup(), nullptr);
}

}  // namespace
}  // namespace farm
