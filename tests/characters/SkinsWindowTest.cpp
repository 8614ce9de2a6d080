// The skins in a real window, side by side from the front: each one's body shows in its own colour.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <memory>

#include "characters/HumanSkin.h"
#include "characters/SceneLayers.h"
#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowTestSupport.h"
#include "ui/SkinsLoader.h"

namespace farm {
namespace {

using namespace engine;

// These tests read back real pixels, so they need a display. Skipping in SetUp keeps the body from
// running, but GoogleTest still calls TearDown, so closing has to work when no window was opened.
class SkinsWindow : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SceneLayers::Setup();
        if (!engine::testing::OpenTestWindow(600, 300, "skins")) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        // The window goes before the engine beneath it, the reverse of the order in SetUp.
        engine::testing::CloseTestWindow();
        EngineFixture::TearDown();
    }
};

// The skins are judged by one pixel each, read from a screenshot where their torso should be. The
// camera must therefore keep all the probed points inside the picture.
TEST_F(SkinsWindow, EverySkinShowsItsOwnBody) {
    const char* ids[] = {"BasePlayer", "BaseWorker", "Cowboy", "Chef", "Pirate", "Astronaut"};
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 1.1f, -9.5f});
    Camera* cam = camGo->AddComponent<Camera>();
    // At 9.5 units, a vertical angle of 30 degrees shows about 5.1 units in height and, in a
    // window twice as wide as high, about 10.2 in width. The row of skins is 7.5 wide from first
    // to last, so it fits with room at both ends.
    cam->fieldOfView = 30;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.53f, 0.77f, 0.93f, 1);
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({30, 20, 0});
    sun->AddComponent<Light>();
    for (int i = 0; i < 6; ++i) {
        GameObject* slot = GameObject::Create(ids[i]);
        // The row is centred on the camera: index 0 stands at -3.75 and index 5 at -3.75 + 7.5 =
        // 3.75.
        slot->transform()->SetPosition({-3.75f + 1.5f * i, 0, 0});
        slot->transform()->SetEulerAngles({0, 180, 0});  // facing the camera
        ASSERT_TRUE(SkinsLoader::Instance()->InstantiateSkin(ids[i], slot->transform())) << ids[i];
    }
    Step(3);
    auto file = dataDir() / "skins.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    // With the variable set, the picture is also copied to that path, replacing an older one, so
    // it can be looked at after the run.
    if (const char* keep = std::getenv("FARM_KEEP_SHOT"))
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes each pixel four bytes whatever the file holds, which the index
    // arithmetic below depends on. The pointer frees the pixels through stbi_image_free, also when
    // an assertion leaves the test early.
    std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(file.string().c_str(), &w, &h, &channels, 4),
                                                         stbi_image_free);
    ASSERT_TRUE(data);
    // The torso of each skin, projected: not the sky, and not the same as its neighbour.
    std::vector<Color32> bodies;
    for (int i = 0; i < 6; ++i) {
        // The point lies 0.2 in front of the skin's centre, towards the camera at negative z, so
        // it falls near the front of the chest.
        Vector3 s = cam->WorldToScreenPoint(Vector3(-3.75f + 1.5f * i, 1.0f, -0.2f));
        // Screen y counts from the bottom and image rows from the top. In a picture 300 high,
        // screen y 0 becomes row 299.
        int px = static_cast<int>(s.x), py = h - 1 - static_cast<int>(s.y);
        const unsigned char* p = data.get() + (static_cast<size_t>(py) * w + px) * 4;
        bodies.push_back({p[0], p[1], p[2], 255});
        // The background's 0.53, 0.77 and 0.93 times 255 give 135, 196 and 237. A pixel counts as
        // sky only if all three channels are within 12 of these.
        EXPECT_FALSE(std::abs(p[0] - 135) < 12 && std::abs(p[1] - 196) < 12 && std::abs(p[2] - 237) < 12) << ids[i];
    }
    for (int i = 1; i < 6; ++i) {
        // The differences of the three channels are added up. Two bodies that differ by 10 in each
        // channel reach 30, which is not enough. Only neighbours are compared, so skins further
        // apart may look alike.
        int d = std::abs(bodies[i].r - bodies[i - 1].r) + std::abs(bodies[i].g - bodies[i - 1].g) +
                std::abs(bodies[i].b - bodies[i - 1].b);
        EXPECT_GT(d, 30) << ids[i - 1] << " and " << ids[i];
    }
}

}  // namespace
}  // namespace farm

#include "characters/PlayerController.h"
#include "engine/resources/Resources.h"

namespace farm {
namespace {

// One farmer rides and the other is boosted, so a single screenshot covers both looks.
TEST_F(SkinsWindow, TheBikeAndTheBoostChangeTheFarmersLook) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 2.2f, -6});
    // Tilted down 12 degrees from a height of 2.2, the camera looks at about y 0.9 where the
    // farmers stand, 6 units away, which is near the middle of their bodies.
    camGo->transform()->SetEulerAngles({12, 0, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 30;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.53f, 0.77f, 0.93f, 1);
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({30, 20, 0});
    sun->AddComponent<Light>();
    PlayerController* farmers[2] = {};
    for (int i = 0; i < 2; ++i) {
        GameObject* go = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/Player"));
        go->transform()->SetPosition({i == 0 ? -1.2f : 1.2f, 0, 0});
        farmers[i] = go->GetComponent<PlayerController>();
        // This scene has no ground, so with gravity on the farmers would fall out of the picture
        // before it is taken.
        farmers[i]->Rigidbody->SetUseGravity(false);
        farmers[i]->Init();
        // At 90 degrees the rider is seen from the side, which shows the wheels. At 200 the other
        // farmer is 20 degrees off facing the camera, so his shirt is visible.
        farmers[i]->VisualRoot->SetEulerAngles({0, i == 0 ? 90.0f : 200.0f, 0});
    }
    Step();  // the farmers start
    farmers[0]->SetBikeState(true);
    farmers[1]->EnableSuperFarmer(true, false);
    // Gives the change of colour time to finish before the picture is taken.
    StepSeconds(0.7);
    auto file = dataDir() / "looks.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    if (const char* keep = std::getenv("FARM_KEEP_SHOT"))
        std::filesystem::copy_file(file, std::string(keep) + ".looks.png",
                                   std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(file.string().c_str(), &w, &h, &channels, 4),
                                                         stbi_image_free);
    ASSERT_TRUE(data);
    // Reads the pixel under a world point with the same upward flip of y as in the test above. The
    // point has to be on screen.
    auto at = [&](Vector3 world) {
        Vector3 s = cam->WorldToScreenPoint(world);
        const unsigned char* p =
            data.get() + (static_cast<size_t>(h - 1 - static_cast<int>(s.y)) * w + static_cast<int>(s.x)) * 4;
        return Color32(p[0], p[1], p[2], 255);
    };
    // The super farmer's shirt turned gold (red and green high, blue low).
    Color32 shirt = at(farmers[1]->SkinInstance->SMRenderer->transform()->position());
    EXPECT_GT(shirt.g, 120);
    EXPECT_LT(shirt.b, shirt.g);
    // The bike's front wheel is drawn in front of the rider.
    Color32 wheel = at(farmers[0]->SkinInstance->BikeWheels[0]->position());
    // The sum stands for brightness: below 200 means under 67 a channel on average. The sky adds
    // up to 135 + 196 + 237 = 568, so a missing wheel with sky behind it would fail.
    EXPECT_LT(wheel.r + wheel.g + wheel.b, 200);
}

}  // namespace
}  // namespace farm
