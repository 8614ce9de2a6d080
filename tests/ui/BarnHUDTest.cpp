// The barn's panel in the game's scene (the farmer, the HUD, island 0 with its first section bought): its
// bars follow the stock, a crop whose worker is not hired shows locked, the panel shows to a farmer near
// the barn only, and the farmer's contact empties the barn into the inventory with flying crops.
#include <gtest/gtest.h>

#include <fstream>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "tests/ui/HudFixture.h"
#include "ui/BarnHUD.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;
using testing::HudSession;

// A stand-in for a barn worker on a crop.
class CropWorker : public Component, public IBarnWorker {
public:
    ENGINE_COMPONENT(CropWorker)
    std::string crop;
    // Loaded by name at each call, so crop has to be set before the barn asks.
    CropData* WorkerCrop() const override { return CropData::Load(crop); }
    float GetFillPerMinute() const override { return 20; }
};

class BarnHudSession : public HudSession {
protected:
    // Empties the template's list before the session goes down, so that the workers added by
    // StartFarm do not stay listed in a template that outlives it. The Ref gives null once the
    // barn is gone.
    void TearDown() override {
        if (Barn* b = tplBarn.get()) b->Workers.clear();  // when the template is still held
        HudSession::TearDown();
    }
    // Section 0 bought; its barn's workers on wheat (hired) and corn (not hired).
    void StartFarm() {
        WorldDescription d;
        d.ID = "Island0";
        // The template is changed before Start, so that the session's barn already has these two
        // workers when it is set up.
        World* tpl = d.Template();
        ASSERT_NE(tpl, nullptr);
        tplBarn = tpl->SectionsInGameplayOrder[0]->SectionBarn();
        tplBarn->Workers.clear();
        // The order matters: wheat takes the first entry of WorkersUpgradesIndexes in the save
        // below, corn the second.
        for (const char* c : {"Wheat", "Corn"}) {
            auto* w = GameObject::Create("CropWorker", tplBarn->transform())->AddComponent<CropWorker>();
            w->crop = c;
            tplBarn->Workers.push_back(w);
        }
        std::string parcels;
        // Three columns by five rows make 15 parcels, from (0, -4) to (2, 0); the loop's z is
        // stored under the key y.
        for (int x = 0; x < 3; ++x)
            for (int z = -4; z <= 0; ++z)
                parcels += std::string(parcels.empty() ? "" : ",") + "{\"x\":" + std::to_string(x) +
                           ",\"y\":" + std::to_string(z) + "}";
        // Index 0 marks wheat's worker as hired, -1 corn's as not hired. The temporary stream
        // closes at the end of this statement, so the file is complete before Start builds the
        // session.
        std::ofstream(dataDir() / "save.json")
            << R"({"GameSave":{"TutoFinished":true,"WorldSaves":[{"UnlockedParcels":[)" + parcels +
                   R"(],"Barns":[{"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,-1]}]}]}})";
        // Both prefabs go into the scene before Start, since gc->Player is expected to be set
        // right after it.
        for (const char* prefab : {"Prefabs/CameraRig", "Prefabs/Player"})
            GameObject::Instantiate(Resources::Load<GameObject>(prefab));
        Start();
        farmer = gc->Player.get();
        ASSERT_TRUE(farmer);
        barn = wc->Sections[0]->SectionBarn();
        ASSERT_TRUE(barn && barn->IsInitialized() && barn->HUD);
        auto* camera = GameObject::Create("GameCamera")->AddComponent<Camera>();
        // 12 up and 14 back is a downward angle of about 40.6 degrees, so the 40 degree pitch
        // keeps the barn near the middle of the view.
        camera->transform()->SetPosition(barn->transform()->position() + Vector3(0, 12, -14));
        camera->transform()->SetRotation(Quaternion::Euler(40, 0, 0));
        gc->GameCamera = camera;
        wheat = CropData::Load("Wheat");
        corn = CropData::Load("Corn");
    }
    bool PanelShown() const { return barn->HUD->gameObject()->activeSelf(); }

    engine::Ref<Barn> tplBarn;
    Barn* barn = nullptr;
    PlayerController* farmer = nullptr;
    CropData* wheat = nullptr;
    CropData* corn = nullptr;
};

TEST_F(BarnHudSession, TheBarsFollowTheStockAndAnUnhiredCropShowsLocked) {
    StartFarm();
    BarnHUD* hud = barn->HUD.get();
    EXPECT_EQ(hud->transform()->parent(), ui->BarnHUDRoot.get());
    ASSERT_EQ(hud->BarCount(), 2u);
    BarnHUDBar* w = hud->BarOf(wheat);
    BarnHUDBar* c = hud->BarOf(corn);
    // No worker in this barn brings tomatoes, so there is no icon to point to.
    EXPECT_EQ(hud->GetIconPosForCrop(CropData::Load("Tomato")), nullptr);
    ASSERT_NE(hud->GetIconPosForCrop(wheat), nullptr);

    EXPECT_TRUE(c->IsLocked());
    EXPECT_TRUE(c->LockedRoot->activeSelf());
    EXPECT_FALSE(c->UnlockedRoot->activeSelf());
    EXPECT_FLOAT_EQ(c->FillBar->fillAmount(), 1);
    EXPECT_NEAR(c->FillBar->color().r, 0.7169f, 1e-4);

    EXPECT_FALSE(w->IsLocked());
    EXPECT_EQ(w->Amount->text(), "0/100");
    barn->AddToBarn(wheat, 40);
    EXPECT_EQ(w->Amount->text(), "40/100");
    StepSeconds(0.5);
    float midway = w->FillBar->fillAmount();
    // The text changes at once but the bar moves over time: after 0.5 s it must have left 0
    // without reaching its target of 40/100.
    EXPECT_GT(midway, 0.05f);
    EXPECT_LT(midway, 0.4f);
    // A refresh in the middle goes on from where the bar stands.
    barn->AddToBarn(wheat, 20);
    Step();
    EXPECT_GE(w->FillBar->fillAmount(), midway);
    StepSeconds(1.1);
    EXPECT_NEAR(w->FillBar->fillAmount(), 0.6f, 1e-4);
    // 60 + 500 goes past the capacity of 100, so the text reads FULL and the fill stops at 1.
    barn->AddToBarn(wheat, 500);
    EXPECT_EQ(w->Amount->text(), "FULL");
    StepSeconds(1.1);
    EXPECT_NEAR(w->FillBar->fillAmount(), 1.0f, 1e-4);
}

TEST_F(BarnHudSession, TheFarmerNearTheBarnSeesItsPanelAndTakesItsStock) {
    StartFarm();
    Vector3 at = barn->transform()->position();
    farmer->transform()->SetPosition(at + Vector3(0, 0, -20));
    Step(2);
    EXPECT_FALSE(PanelShown());
    // The panel's range ends somewhere between 9.5 and 20 units from the barn.
    farmer->transform()->SetPosition(at + Vector3(0, 0, -9.5f));
    Step(2);
    EXPECT_TRUE(PanelShown());
    Vector3 expected = gc->GameCamera->WorldToScreenPoint(barn->UIPoint->position());
    EXPECT_NEAR(barn->HUD->transform()->position().x, expected.x, 0.5f);
    EXPECT_NEAR(barn->HUD->transform()->position().y, expected.y, 0.5f);

    barn->AddToBarn(wheat, 30);
    // Must hold first, or the cell check after Interact would prove nothing.
    ASSERT_FALSE(ui->HasInventoryCell(wheat));
    barn->Interact(farmer);
    ASSERT_TRUE(barn->IsTransferring());
    EXPECT_EQ(gc->Inventory[wheat], 1) << "the first unit at once, so that its cell exists";
    EXPECT_TRUE(ui->HasInventoryCell(wheat));
    barn->Interact(farmer);  // contacts during the transfer are ignored
    StepSeconds(1.3);
    EXPECT_GT(ui->FlyingSprites(), 0) << "the crops fly to the inventory";
    StepSeconds(0.4);
    // 30 and not 31: the unit handed over at once is part of the stock, and the second Interact
    // adds nothing.
    EXPECT_EQ(gc->Inventory[wheat], 30);
    EXPECT_FALSE(barn->IsTransferring());
    EXPECT_TRUE(barn->IsEmpty());
    EXPECT_EQ(barn->HUD->BarOf(wheat)->Amount->text(), "0/100");
}

}  // namespace
}  // namespace farm
