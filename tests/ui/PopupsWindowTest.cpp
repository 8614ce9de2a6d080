// The welcome-back popup in a real window: each bar is drawn filled up to its share. With
// FARM_KEEP_SHOTS set to a folder, the picture is kept there.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/Window.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/ui/HudFixture.h"
#include "ui/PopUpRecap.h"

namespace farm {
namespace {

using namespace engine;

class RecapWindow : public testing::HudSession {
protected:
    void SetUp() override {
        HudSession::SetUp();
        if (!engine::testing::OpenTestWindow(540, 960, "recap")) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        engine::testing::CloseTestWindow();
        HudSession::TearDown();
    }
};

TEST_F(RecapWindow, BarsAreFilledToTheirShares) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.25f, 0.55f, 0.9f, 1);
    Start();
    PopUpRecap* recap = ui->PopUpRecap.get();
    ASSERT_TRUE(recap);
    recap->Init(0.8f, 0.45f, 0.2f);
    StepSeconds(0.7);
    auto file = dataDir() / "recap.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    if (const char* keep = std::getenv("FARM_KEEP_SHOTS"))
        std::filesystem::copy_file(file, std::filesystem::path(keep) / "recap.png",
                                   std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(file.string().c_str(), &w, &h, &channels, 4),
                                                         stbi_image_free);
    ASSERT_TRUE(data);
    // The barns' bar is gold: at 70 % of its length it is filled, at 95 % it is not.
    Vector3 c[4];
    RectTransform::Of(recap->BarnsFillImage->transform())->GetWorldCorners(c);
    auto gold = [&](float along) {
        int x = static_cast<int>(c[0].x + (c[2].x - c[0].x) * along);
        int y = h - 1 - static_cast<int>((c[0].y + c[2].y) / 2);
        const unsigned char* p = data.get() + (static_cast<size_t>(y) * w + x) * 4;
        return p[0] > 200 && p[1] > 150 && p[2] < 120;
    };
    EXPECT_TRUE(gold(0.7f));
    EXPECT_FALSE(gold(0.95f));
}

}  // namespace
}  // namespace farm
