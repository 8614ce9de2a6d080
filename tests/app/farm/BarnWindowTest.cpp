// The game scene in a real window: the first barn of island 0, with workers stood in for by a test worker
// (one on wheat hired, one on corn not yet), filled by the debug fill; the farmer walks up and its panel
// shows over the barn with a wheat bar filling and a locked corn bar, then the farmer takes the stock.
// FARM_KEEP_SHOTS=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/farm/Game.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Window.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/VIPOffer.h"
#include "ui/BarnHUD.h"
#include "world/Barn.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

class CropWorker : public Component, public IBarnWorker {
public:
    ENGINE_COMPONENT(CropWorker)
    std::string crop;
    CropData* WorkerCrop() const override { return CropData::Load(crop); }
    float GetFillPerMinute() const override { return 20; }
};

class BarnWindow : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (!engine::testing::OpenTestWindow(540, 960, "barns")) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        // The island played lets its template go; one still held loses the test's workers again.
        if (Barn* b = tplBarn.get()) b->Workers.clear();
        engine::testing::CloseTestWindow();
        EngineFixture::TearDown();
    }
    void Shot(const std::string& name) {
        auto file = dataDir() / (name + ".png");
        EXPECT_TRUE(Window::WriteScreenshot(file));
        if (const char* keep = std::getenv("FARM_KEEP_SHOTS"))
            std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    engine::Ref<Barn> tplBarn;
};

TEST_F(BarnWindow, TheFarmerNearAFilledBarnSeesItsBarsAndTakesItsStock) {
    setenv("FARM_TIME_SITES", "https://127.0.0.1:9", 1);
    std::string parcels;
    for (int x = 0; x < 3; ++x)
        for (int z = -4; z <= 0; ++z)
            parcels += std::string(parcels.empty() ? "" : ",") + "{\"x\":" + std::to_string(x) +
                       ",\"y\":" + std::to_string(z) + "}";
    std::ofstream(dataDir() / "save.json")
        << R"({"GameSave":{"TutoFinished":true,"WorldSaves":[{"UnlockedParcels":[)" + parcels +
               R"(],"Barns":[{"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,-1]}]}]}})";
    RegisterGameScenes();
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("Game"));
    StepSeconds(2);
    EXPECT_TRUE(testing::CloseVIPOffer()) << "a start after the tutorial offers the VIP";
    GameController* gc = GameController::Instance();
    WorldController* wc = WorldController::Instance();
    ASSERT_TRUE(gc && wc && gc->Player);
    // The island again, its first barn with two workers.
    WorldDescription island;
    island.ID = "Island0";
    World* tpl = island.Template();
    ASSERT_NE(tpl, nullptr);
    tplBarn = tpl->SectionsInGameplayOrder[0]->SectionBarn();
    for (const char* c : {"Wheat", "Corn"}) {
        auto* w = GameObject::Create("CropWorker", tplBarn->transform())->AddComponent<CropWorker>();
        w->crop = c;
        tplBarn->Workers.push_back(w);
    }
    wc->LoadWorld(0);
    StepSeconds(1);
    Barn* barn = wc->Sections[0]->SectionBarn();
    ASSERT_TRUE(barn && barn->IsInitialized() && barn->HUD);
    gc->SetBarnsFull(0.6f);
    EXPECT_EQ(barn->VisibleBags(), 3) << "60 + 60 of two crops of 100: three sacks of six";

    PlayerController* farmer = gc->Player.get();
    farmer->transform()->SetPosition(barn->transform()->position() + Vector3(0.5f, 0, -8.5f));
    StepSeconds(2);
    EXPECT_TRUE(barn->HUD->gameObject()->activeSelf());
    ASSERT_EQ(barn->HUD->BarCount(), 2u);
    EXPECT_TRUE(barn->HUD->BarOf(CropData::Load("Corn"))->IsLocked());
    Shot("1-barn-panel");

    // The farmer walks up to the door: the touch empties the barn.
    farmer->transform()->SetPosition(barn->transform()->position() + Vector3(0.5f, 0, -2.6f));
    Step(3);
    EXPECT_TRUE(barn->IsTransferring());
    StepSeconds(1.2);
    Shot("2-collecting");
    farmer->transform()->SetPosition(barn->transform()->position() + Vector3(0.5f, 0, -8.5f));
    StepSeconds(1.5);
    EXPECT_EQ(gc->Inventory[CropData::Load("Wheat")], 60);
    Shot("3-after");
}

}  // namespace
}  // namespace farm
