// A small canvas drawn through a real window (under a private Xvfb display): a sliced panel, a radial
// fill, a button and rich text must show where layout puts them. Skips itself without a display.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <memory>

#include "engine/input/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowTestSupport.h"

namespace engine::testing {
namespace {

struct Png {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
    // Screen pixels count rows from the bottom, image files from the top.
    Color32 At(int x, int y) const {
        const unsigned char* p = data.get() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

bool Near(Color32 a, Color32 b, int tolerance = 24) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class UIScreenshot : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (!engine::testing::OpenTestWindow(320, 480, "ui test")) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        engine::testing::CloseTestWindow();
        EngineFixture::TearDown();
    }
    // A UI object with its lower-left corner at (x, y) pixels, w x h pixels (the canvas scale is 1).
    static GameObject* At(const char* name, Transform* parent, float x, float y, float w, float h) {
        GameObject* go = CreateUIObject(name, parent);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({w, h});
        rt->SetAnchoredPosition({x, y});
        return go;
    }
};

TEST_F(UIScreenshot, PanelFillButtonAndRichTextShowWhereLayoutPutsThem) {
    GameObject* root = CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ConstantPixelSize;

    // A 32 x 32 panel sprite: an 8-pixel dark frame around a light centre.
    auto tex = std::make_shared<Texture2D>(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool frame = x < 8 || y < 8 || x >= 24 || y >= 24;
            tex->SetPixel(x, y, frame ? Color(0.4f, 0.1f, 0.1f, 1) : Color(0.9f, 0.85f, 0.6f, 1));
        }
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    auto* panel = At("Panel", root->transform(), 20, 20, 280, 180)->AddComponent<Image>();
    panel->SetSprite(Sprite::Create(tex, Rect(0, 0, 32, 32), {0.5f, 0.5f}, 100.0f, Vector4(8, 8, 8, 8)));
    panel->SetType(Image::Type::Sliced);

    auto* ring = At("Ring", root->transform(), 40, 240, 100, 100)->AddComponent<Image>();
    ring->SetColor(Color(0, 0, 1, 1));
    ring->SetType(Image::Type::Filled);
    ring->SetFillMethod(Image::FillMethod::Radial360);
    ring->SetFillOrigin(Image::ORIGIN360_TOP);
    ring->SetFillAmount(0.25f);

    GameObject* buttonGo = At("Button", root->transform(), 180, 260, 120, 60);
    buttonGo->AddComponent<Image>()->SetColor(Color(0, 0.8f, 0, 1));
    buttonGo->AddComponent<Button>();

    auto* label = At("Label", root->transform(), 20, 380, 280, 60)->AddComponent<Text>();
    label->SetFontSize(40);
    label->SetText("<color=#FF0000>RED</color> <color=#0000FF>BLUE</color>");

    Step(2);
    auto file = dataDir() / "ui.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Png img;
    int channels = 0;
    img.data.reset(stbi_load(file.string().c_str(), &img.width, &img.height, &channels, 4));
    ASSERT_TRUE(img.data);
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 480);

    const Color32 frame(102, 26, 26, 255), centre(230, 217, 153, 255), black(0, 0, 0, 255);
    // The sliced panel: frame corners stay 8 pixels, the centre stretches.
    EXPECT_TRUE(Near(img.At(23, 23), frame));
    EXPECT_TRUE(Near(img.At(160, 22), frame));
    EXPECT_TRUE(Near(img.At(296, 196), frame));
    EXPECT_TRUE(Near(img.At(31, 31), centre));
    EXPECT_TRUE(Near(img.At(160, 110), centre));
    EXPECT_TRUE(Near(img.At(10, 10), black));
    // A quarter of the ring from the top, clockwise: the upper-right quarter only.
    EXPECT_TRUE(Near(img.At(115, 315), Color32(0, 0, 255, 255)));
    EXPECT_FALSE(Near(img.At(65, 315), Color32(0, 0, 255, 255)));
    EXPECT_FALSE(Near(img.At(115, 265), Color32(0, 0, 255, 255)));
    // The button.
    EXPECT_TRUE(Near(img.At(240, 290), Color32(0, 204, 0, 255)));
    EXPECT_TRUE(Near(img.At(175, 290), black));
    // Rich text: red letters left of blue ones, inside the label's box.
    int redMax = -1, blueMin = 1000, redCount = 0, blueCount = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x) {
            Color32 c = img.At(x, y);
            bool red = c.r > 180 && c.g < 90 && c.b<90, blue = c.b> 180 && c.r < 90 && c.g < 90;
            bool inLabel = x >= 20 && x < 300 && y >= 380 && y < 440;
            if (red) {
                EXPECT_TRUE(inLabel) << x << "," << y;
                redMax = std::max(redMax, x);
                ++redCount;
            }
            if (blue && y >= 360) {
                EXPECT_TRUE(inLabel) << x << "," << y;
                blueMin = std::min(blueMin, x);
                ++blueCount;
            }
        }
    EXPECT_GT(redCount, 40);
    EXPECT_GT(blueCount, 40);
    EXPECT_LT(redMax, blueMin);
}

}  // namespace
}  // namespace engine::testing
