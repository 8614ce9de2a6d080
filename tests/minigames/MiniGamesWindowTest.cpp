// The mini-games in the game scene through a real window, played with an injected finger: a cow milked
// (a pull on an udder over the bucket, then the cow celebrating), a sheep half shorn (the shorn fleece
// pink beside the cream wool) and a tree shaken (the fruit falling while the farmer holds the trunk).
// FARM_KEEP_SHOTS=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/farm/Game.h"
#include "characters/AnimalController.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Window.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "minigames/MiniGameCow.h"
#include "minigames/MiniGameSheep.h"
#include "minigames/MiniGameTree.h"
#include "minigames/Paintable.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowTestSupport.h"
#include "world/Parcel.h"
#include "world/Tree.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

// Plays three mini-games in the full game scene, drawn in a real window, by moving an injected
// finger frame by frame and saving pictures along the way. The fixture writes a save that already
// owns the three parcels, loads the scene and keeps the controllers. Each test then finds its
// animal or tree by parcel index, stands the farmer beside it, starts the game and rubs or pulls
// under a frame or pull limit, so a game that never ends fails an expectation instead of hanging.
class MiniGamesWindow : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The skip returns from here and the test body does not run, but TearDown still does, with
        // the three pointers below left null.
        if (!engine::testing::OpenTestWindow(540, 960, "mini-games")) GTEST_SKIP() << "no display to open a window on";
        setenv("FARM_TIME_SITES", "https://127.0.0.1:9", 1);
        // The cow's, the sheep's and the apple tree's parcels bought, the tutorial done.
        std::ofstream(dataDir() / "save.json") << R"({"GameSave":{"TutoFinished":true,"WorldSaves":[{"UnlockedParcels":)"
                                                  R"([{"x":9,"y":-4},{"x":14,"y":-3},{"x":2,"y":0}]}]}})";
        // The save has to be on disk before the scene loads. Its parcel indexes are the ones the
        // tests look up: (9, -4), (14, -3) and (2, 0).
        RegisterGameScenes();
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("Game"));
        StepSeconds(3);
        gc = GameController::Instance();
        wc = WorldController::Instance();
        ASSERT_TRUE(gc && wc && gc->Player);
        farmer = gc->Player.get();
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with the finger still down, so the input is cleared
        // before the next one.
        Input::Reset();
        engine::testing::CloseTestWindow();
        EngineFixture::TearDown();
    }
    // The copy keeps only the file name and replaces a picture from an earlier run. The directory
    // must already exist, as copy_file throws otherwise.
    void Shot(const std::string& name) {
        auto file = dataDir() / (name + ".png");
        EXPECT_TRUE(Window::WriteScreenshot(file));
        if (const char* keep = std::getenv("FARM_KEEP_SHOTS"))
            std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    AnimalController* AnimalAt(int x, int z) {
        Parcel* p = wc->GetParcelAtIndex(x, z);
        return p ? p->Animal.get() : nullptr;
    }
    void StandBeside(Component* c, Vector3 offset = {1.5f, 0, -1.5f}) {
        farmer->transform()->SetPosition(c->transform()->position() + offset);
        StepSeconds(3);
    }
    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    PlayerController* farmer = nullptr;
};

TEST_F(MiniGamesWindow, ACowIsMilked) {
    AnimalController* cow = AnimalAt(9, -4);
    ASSERT_TRUE(cow);
    StandBeside(cow);
    cow->StartMiniGame();
    // A Ref turns null once the game destroys itself, which is what ends the loop and what the
    // last expectation checks.
    Ref<MiniGameCow> game(GameObject::FindObjectOfType<MiniGameCow>());
    ASSERT_TRUE(game);
    StepSeconds(1.5);
    Shot("cow-1-udders");
    // Each pull drags from y 700 to 500 in ten steps of 20, one per frame.
    for (int pull = 0; pull < 8 && game; ++pull) {
        float y = 700;
        Input::Inject::MouseMove({270, y});
        Input::Inject::MouseButton(0, true);
        Step();
        for (int i = 0; i < 10; ++i) {
            y -= 20;
            Input::Inject::MouseMove({270, y});
            Step();
        }
        if (pull == 2) Shot("cow-2-squirt");
        Input::Inject::MouseButton(0, false);
        // Even pulls are followed by 0.2 s, odd ones by a full second.
        StepSeconds(pull % 2 ? 1.0 : 0.2);
    }
    EXPECT_FALSE(game);
    StepSeconds(1.2);
    Shot("cow-3-milked");
}

TEST_F(MiniGamesWindow, ASheepIsHalfShorn) {
    AnimalController* sheep = AnimalAt(14, -3);
    ASSERT_TRUE(sheep);
    StandBeside(sheep);
    sheep->StartMiniGame();
    auto* game = GameObject::FindObjectOfType<MiniGameSheep>();
    ASSERT_TRUE(game && game->SheepWoolCutter);
    Paintable* wool = game->SheepWoolCutter->Wool();
    StepSeconds(2);
    Shot("sheep-1-woolly");
    Camera* camera = gc->GameCamera.get();
    size_t next = 0;
    Input::Inject::MouseButton(0, true);
    for (int frame = 0; frame < 60 * 60 && game->Progress() < 0.5f; ++frame) {
        // A new spot is chosen every fifth frame; in between the finger rests where it was.
        if (frame % 5 == 0) {
            const auto& verts = wool->Vertices();
            for (size_t k = 0; k < verts.size(); ++k) {
                // Strides of 37 scatter the candidates over the mesh. After a hit on vertex 74 the
                // next search starts at 75.
                size_t v = (next + k * 37) % verts.size();
                if (wool->Colors()[v].r >= 0.5f) continue;
                Vector3 world = wool->transform()->TransformPoint(verts[v]);
                Vector3 s = camera->WorldToScreenPoint(world);
                RaycastHit hit;
                // A hit more than 0.03 from the vertex means other geometry covers it, so the
                // finger would not touch that spot.
                if (s.z <= 0 || !Physics::Raycast(camera->ScreenPointToRay(s), hit, 100, LayerMask::GetMask({"MiniGame"})) ||
                    (hit.point - world).magnitude() > 0.03f)
                    continue;
                Input::Inject::MouseMove({s.x, s.y});
                next = v + 1;
                break;
            }
        }
        Step();
    }
    EXPECT_GE(game->Progress(), 0.5f);
    Shot("sheep-2-half-shorn");
    Input::Inject::MouseButton(0, false);
    Step();
}

TEST_F(MiniGamesWindow, ATreeIsShaken) {
    Parcel* parcel = wc->GetParcelAtIndex(2, 0);
    Tree* tree = parcel ? parcel->Tree.get() : nullptr;
    ASSERT_TRUE(tree);
    StandBeside(tree, {-0.5f, 0, -2.6f});
    tree->StartMiniGame();
    ASSERT_TRUE(tree->RunningMiniGame());
    StepSeconds(1.5);
    float x = 270;
    Input::Inject::MouseMove({x, 480});
    Input::Inject::MouseButton(0, true);
    for (int frame = 0; frame < 60 * 20 && tree->RunningMiniGame(); ++frame) {
        // From 270 the finger goes to 340, then 200, then 340 again, a swing of 140 pixels each
        // frame.
        x = x > 270 ? 200 : 340;
        Input::Inject::MouseMove({x, 480});
        Step();
        if (tree->CurrentFruitNumber() == 5 && frame % 2 == 0) {
            Shot("tree-1-shaking");
            // Skips most of the 1200 frames allowed here; the loop below finishes the shaking with
            // a fresh 1200.
            frame += 1000;  // one picture
        }
    }
    for (int frame = 0; frame < 60 * 20 && tree->RunningMiniGame(); ++frame) {
        x = x > 270 ? 200 : 340;
        Input::Inject::MouseMove({x, 480});
        Step();
    }
    Input::Inject::MouseButton(0, false);
    EXPECT_FALSE(tree->RunningMiniGame());
    StepSeconds(0.3);
    Shot("tree-2-shaken");
}

}  // namespace
}  // namespace farm
