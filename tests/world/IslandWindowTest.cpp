// Island 0 in a real window: the game camera's view of the start area shows the field's soil and plants,
// the locked parcels' pale grass and the sea where the camera projects them.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowTestSupport.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

struct Shot {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
    Color32 AtScreen(float x, float y) const {
        int px = static_cast<int>(x), py = height - 1 - static_cast<int>(y);
        const unsigned char* p = data.get() + (static_cast<size_t>(py) * width + px) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

class IslandWindow : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (!engine::testing::OpenTestWindow(270, 480, "island")) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        engine::testing::CloseTestWindow();
        EngineFixture::TearDown();
    }
};

TEST_F(IslandWindow, TheStartAreaShowsSoilLockedGrassAndSea) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    // Behind and above the farmer's start, as the game camera frames it.
    camGo->transform()->SetPosition({9, 24, -40});
    camGo->transform()->SetEulerAngles({50, 0, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 50;
    cam->farClipPlane = 300;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.53f, 0.77f, 0.93f, 1);
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    auto* wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
    ASSERT_TRUE(wc->LoadWorld(0));
    // Sown and watered: the start's fields show their ripe wheat.
    wc->GrowAllFields();
    wc->GrowAllFields();
    Step(3);

    auto file = dataDir() / "island.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    if (const char* keep = std::getenv("FARM_KEEP_SHOT"))
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    Shot img;
    int channels = 0;
    img.data.reset(stbi_load(file.string().c_str(), &img.width, &img.height, &channels, 4));
    ASSERT_TRUE(img.data);

    auto at = [&](Vector3 world) {
        Vector3 s = cam->WorldToScreenPoint(world);
        EXPECT_GE(s.x, 0);
        EXPECT_LT(s.x, img.width);
        EXPECT_GE(s.y, 0);
        EXPECT_LT(s.y, img.height);
        return img.AtScreen(s.x, s.y);
    };
    // A cell of the start's wheat field: wet soil or ripe wheat, red above green above blue.
    Color32 soil = at({8, 0.12f, -17});
    EXPECT_GT(soil.r, soil.g) << int(soil.r) << "," << int(soil.g) << "," << int(soil.b);
    EXPECT_GT(soil.g, soil.b) << int(soil.r) << "," << int(soil.g) << "," << int(soil.b);
    // A locked parcel's pale grass beside its padlock: green above red and blue.
    Color32 locked = at({1.2f, -0.1f, -7.0f});
    EXPECT_GT(locked.g, locked.r) << int(locked.r) << "," << int(locked.g) << "," << int(locked.b);
    EXPECT_GT(locked.g, locked.b) << int(locked.r) << "," << int(locked.g) << "," << int(locked.b);
    // The sea in front of the island: blue above red.
    Color32 sea = at({9, -1.4f, -32});
    EXPECT_GT(sea.b, sea.r + 60) << int(sea.r) << "," << int(sea.g) << "," << int(sea.b);
}

}  // namespace
}  // namespace farm
