// The HUD in a real window, for a portrait phone (540 x 960) and a tablet shape (768 x 1024): the coin
// counter's icon sits at the top left, the gem counter's at the top right, the parcel counter's between
// them, and the pictures are drawn where the layout puts them.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <memory>

#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"
#include "engine/ui/RectTransform.h"
#include "tests/ui/HudFixture.h"
#include "tests/support/WindowTestSupport.h"

namespace farm {
namespace {

using namespace engine;

struct Shape {
    int width, height;
    bool tablet;
};

class HudWindow : public testing::HudSession, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        HudSession::SetUp();
        if (!engine::testing::OpenTestWindow(GetParam().width, GetParam().height, "hud"))
            GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        engine::testing::CloseTestWindow();
        HudSession::TearDown();
    }
};

struct Pixel {
    int r, g, b;
};

TEST_P(HudWindow, CountersSitInTheirPlaces) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.25f, 0.55f, 0.9f, 1);
    Start();
    Step(3);
    EXPECT_EQ(ui->IsTablet, GetParam().tablet);

    auto file = dataDir() / "hud.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(file.string().c_str(), &w, &h, &channels, 4),
                                                         stbi_image_free);
    ASSERT_TRUE(data);
    ASSERT_EQ(w, GetParam().width);
    auto at = [&](const Vector3& screen) {
        int px = static_cast<int>(screen.x), py = h - 1 - static_cast<int>(screen.y);
        const unsigned char* p = data.get() + (static_cast<size_t>(py) * w + px) * 4;
        return Pixel{p[0], p[1], p[2]};
    };
    Vector3 coin = ui->CoinRoot->position(), parcel = ui->ParcelRoot->position(), gem = ui->HCRoot->position();
    // Places: a band at the top, coins left, gems right, parcels between.
    for (const Vector3& p : {coin, parcel, gem}) {
        EXPECT_GT(p.y, h * 0.9f);
        EXPECT_LT(p.y, h - 20.0f);
    }
    EXPECT_LT(coin.x, w * 0.15f);
    EXPECT_GT(gem.x, w * 0.6f);
    EXPECT_LT(coin.x, parcel.x);
    EXPECT_LT(parcel.x, gem.x);
    // Pictures: the gold coin and the green gem (a little off their centre, clear of the highlight and
    // of the facets' edges).
    Pixel c = at(coin + Vector3(0, -8, 0));
    EXPECT_GT(c.r, 200);
    EXPECT_GT(c.g, 140);
    EXPECT_LT(c.b, 110);
    Pixel g = at(gem + Vector3(0, 4, 0));
    EXPECT_GT(g.g, g.r + 60);
    EXPECT_GT(g.g, g.b);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HudWindow, ::testing::Values(Shape{540, 960, false}, Shape{768, 1024, true}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return info.param.tablet ? "Tablet" : "Phone";
                         });

}  // namespace
}  // namespace farm
