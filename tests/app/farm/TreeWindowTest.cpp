// The game scene in a real window: an apple tree on a bought parcel hangs with red fruit beside the farmer;
// the farmer shakes it bare (the shaking game's calls, one a frame), the fruit lies on the ground until the
// end, then reaches the inventory, and the crown is green again. FARM_KEEP_SHOTS=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/farm/Game.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Window.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/VIPOffer.h"
#include "world/Parcel.h"
#include "world/Drop.h"
#include "world/Tree.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

class TreeWindow : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (!engine::testing::OpenTestWindow(540, 960, "trees")) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        engine::testing::CloseTestWindow();
        EngineFixture::TearDown();
    }
    // The screen now, with the share of these points that show fruit red.
    float RedShare(const std::string& name, Camera* cam, const std::vector<Vector3>& points) {
        auto file = dataDir() / (name + ".png");
        EXPECT_TRUE(Window::WriteScreenshot(file));
        if (const char* keep = std::getenv("FARM_KEEP_SHOTS"))
            std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        int w = 0, h = 0, channels = 0;
        std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(file.string().c_str(), &w, &h, &channels, 4),
                                                             stbi_image_free);
        if (!data) return -1;
        int red = 0;
        for (const Vector3& p : points) {
            Vector3 s = cam->WorldToScreenPoint(p);
            int x = static_cast<int>(s.x), y = h - 1 - static_cast<int>(s.y);
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            const unsigned char* px = data.get() + (static_cast<size_t>(y) * w + x) * 4;
            if (px[0] > px[1] + 60 && px[0] > px[2] + 60) ++red;
        }
        return points.empty() ? 0 : static_cast<float>(red) / static_cast<float>(points.size());
    }
};

TEST_F(TreeWindow, TheFarmerShakesARipeTreeBareAndItsFruitGoesToTheInventory) {
    setenv("FARM_TIME_SITES", "https://127.0.0.1:9", 1);
    std::ofstream(dataDir() / "save.json")
        << R"({"GameSave":{"TutoFinished":true,"WorldSaves":[{"UnlockedParcels":[{"x":2,"y":0}]}]}})";
    RegisterGameScenes();
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("Game"));
    StepSeconds(3);
    EXPECT_TRUE(testing::CloseVIPOffer()) << "a start after the tutorial offers the VIP";
    GameController* gc = GameController::Instance();
    WorldController* wc = WorldController::Instance();
    ASSERT_TRUE(gc && wc && gc->Player && gc->GameCamera);
    Parcel* parcel = wc->GetParcelAtIndex(2, 0);
    Tree* tree = parcel ? parcel->Tree.get() : nullptr;
    ASSERT_TRUE(tree && !parcel->IsLocked);
    ASSERT_EQ(tree->CurrentFruitNumber(), 10);

    // The farmer comes up to the tree from the camera's side.
    PlayerController* farmer = gc->Player.get();
    Vector3 at = tree->transform()->position();
    farmer->transform()->SetPosition(at + Vector3(-0.5f, 0, -2.6f));
    StepSeconds(2);
    EXPECT_EQ(farmer->CurrentTree.get(), tree) << "the farmer's detection finds the tree it stands at";
    std::vector<Vector3> fruit;
    for (auto& slot : tree->Fruits) fruit.push_back(slot->transform()->GetChild(0)->position());
    EXPECT_GE(RedShare("1-ripe-tree", gc->GameCamera.get(), fruit), 0.5f);

    // The shaking: the farmer at the tree, a swipe of two inches a second until the tree is bare.
    tree->MiniGameOngoing = true;
    farmer->StartShakingTree(at);
    int dropped = 0;
    for (int f = 0; f < 60 * 20 && tree->CurrentFruitNumber() > 0; ++f) {
        Step();
        tree->Shake(2);
        if (tree->DroppedFruitCount() == 6 && dropped++ == 20) RedShare("2-shaking", gc->GameCamera.get(), {});
    }
    StepSeconds(1);
    EXPECT_EQ(tree->DroppedFruitCount(), 10u);
    // The fruit bounces off in random directions, and some may come to lie where the crown shows on screen:
    // the crown is judged at the places no fallen fruit covers.
    std::vector<Vector3> crown;
    for (const Vector3& p : fruit) {
        Vector3 s = gc->GameCamera->WorldToScreenPoint(p);
        bool covered = false;
        for (Drop* d : GameObject::FindObjectsOfType<Drop>()) {
            Vector3 g = gc->GameCamera->WorldToScreenPoint(d->transform()->position());
            covered = covered || Vector2(s.x - g.x, s.y - g.y).magnitude() < 18;
        }
        if (!covered) crown.push_back(p);
    }
    ASSERT_GE(crown.size(), 5u) << "too few places of the crown left clear to judge";
    EXPECT_LT(RedShare("3-fruit-on-the-ground", gc->GameCamera.get(), crown), 0.2f) << "the crown is bare";
    tree->StopShake();
    farmer->StopShaking();
    tree->MiniGameOngoing = false;
    tree->OnMiniGameCompleted();
    StepSeconds(0.4);
    RedShare("4-collecting", gc->GameCamera.get(), {});
    StepSeconds(2);
    EXPECT_EQ(gc->Inventory[CropData::Load("Apple")], 10);
    EXPECT_EQ(tree->CurrentFruitNumber(), 0);
    EXPECT_FLOAT_EQ(tree->LastCheckinRatio(), 0);
    RedShare("5-after", gc->GameCamera.get(), {});
}

}  // namespace
}  // namespace farm
