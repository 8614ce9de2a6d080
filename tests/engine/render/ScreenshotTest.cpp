#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <stb_image.h>

#include <memory>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowTestSupport.h"

namespace engine {
namespace {

struct Image {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
    // Screen pixels count rows from the bottom, image files from the top.
    Color32 AtScreen(float x, float y) const {
        int px = static_cast<int>(x), py = height - 1 - static_cast<int>(y);
        const unsigned char* p = data.get() + (static_cast<size_t>(py) * width + px) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

Image Load(const std::filesystem::path& path) {
    Image img;
    int channels = 0;
    img.data.reset(stbi_load(path.string().c_str(), &img.width, &img.height, &channels, 4));
    return img;
}

class ScreenshotTest : public testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (!engine::testing::OpenTestWindow(320, 240, "render test")) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        engine::testing::CloseTestWindow();
        EngineFixture::TearDown();
    }

    GameObject* Shape(PrimitiveType type, Vector3 pos, Color color, ShaderKind shader = ShaderKind::Unlit) {
        GameObject* go = CreatePrimitive(type);
        go->transform()->SetPosition(pos);
        go->GetComponent<MeshRenderer>()->SetSharedMaterial(Material::Create(shader, color));
        return go;
    }

    // A camera looking down at 45 degrees on a lit plane of 30 x 30 units at the origin, and the sun falling
    // from the front at 60 degrees, so shadows lie behind what stands on the plane.
    Camera* SunlitGroundView() {
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camGo->transform()->SetPosition({0, 12, -12});
        camGo->transform()->SetEulerAngles({45, 0, 0});
        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->SetEulerAngles({60, 0, 0});
        sun->AddComponent<Light>();
        Shape(PrimitiveType::Plane, {0, 0, 0}, Color(0.4f, 0.8f, 0.3f), ShaderKind::Lit)->transform()->SetLocalScale({3, 1, 3});
        return camGo->AddComponent<Camera>();
    }
};

TEST_F(ScreenshotTest, EachPrimitiveShowsItsColourWhereTheCameraProjectsIt) {
    ASSERT_EQ(Screen::width(), 320);
    ASSERT_EQ(Screen::height(), 240);
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 0, -10});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->backgroundColor = Color::black();
    cam->clearFlags = CameraClearFlags::SolidColor;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();

    struct Item {
        PrimitiveType type;
        Vector3 position;
        Color color;
        ShaderKind shader;
    };
    const Item items[] = {
        {PrimitiveType::Cube, {-3, 1.5f, 0}, Color::red(), ShaderKind::Unlit},
        {PrimitiveType::Sphere, {0, 1.5f, 0}, Color::green(), ShaderKind::Unlit},
        {PrimitiveType::Cylinder, {3, 1.2f, 0}, Color::blue(), ShaderKind::Unlit},
        {PrimitiveType::Capsule, {-3, -2, 0}, Color(1, 1, 0), ShaderKind::Lit},
        {PrimitiveType::Quad, {0, -2, 0}, Color::magenta(), ShaderKind::Unlit},
        {PrimitiveType::Cube, {3, -2, 0}, Color::cyan(), ShaderKind::Lit},
    };
    std::vector<MeshRenderer*> renderers;
    for (const Item& it : items)
        renderers.push_back(Shape(it.type, it.position, it.color, it.shader)->GetComponent<MeshRenderer>());
    // Off to the side, out of view: drawn nowhere, and not visible.
    MeshRenderer* hidden = Shape(PrimitiveType::Cube, {40, 0, 0}, Color::white())->GetComponent<MeshRenderer>();

    Step(2);
    auto file = dataDir() / "shot.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Image img = Load(file);
    ASSERT_TRUE(img.data) << "the screenshot is a readable PNG";
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.height, 240);

    for (size_t i = 0; i < std::size(items); ++i) {
        const Item& it = items[i];
        Vector3 s = cam->WorldToScreenPoint(it.position);
        Color32 px = img.AtScreen(s.x, s.y);
        SCOPED_TRACE("primitive " + std::to_string(i) + " at " + std::to_string(s.x) + "," + std::to_string(s.y));
        if (it.shader == ShaderKind::Unlit) {
            Color32 want(it.color);
            EXPECT_NEAR(px.r, want.r, 8);
            EXPECT_NEAR(px.g, want.g, 8);
            EXPECT_NEAR(px.b, want.b, 8);
        } else {
            // Lit: the colour's hue survives the shading; the channels the colour lacks stay dark.
            auto lit = [](uint8_t want, uint8_t got) { return want > 0 ? got > 60 : got < 40; };
            Color32 want(it.color);
            EXPECT_TRUE(lit(want.r, px.r) && lit(want.g, px.g) && lit(want.b, px.b))
                << int(px.r) << "," << int(px.g) << "," << int(px.b);
        }
        EXPECT_TRUE(renderers[i]->isVisible());
    }
    Color32 corner = img.AtScreen(2, 2);
    EXPECT_EQ(corner, Color32(0, 0, 0, 255)) << "background";
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(ScreenshotTest, RequestedScreenshotIsWrittenAfterTheNextFrameAndAgainAtClose) {
    GameObject* camGo = GameObject::Create("Camera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::red();
    auto file = dataDir() / "sub" / "frame.png";
    Window::RequestScreenshot(file);
    EXPECT_FALSE(std::filesystem::exists(file));
    Step();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Load(file).AtScreen(10, 10), Color32(255, 0, 0, 255));

    cam->backgroundColor = Color::blue();
    Step();
    Window::Close();
    EXPECT_EQ(Load(file).AtScreen(10, 10), Color32(0, 0, 255, 255)) << "the last frame at close";
}

TEST_F(ScreenshotTest, ImGuiDrawingInTheDrawPhaseLandsOnTopOfTheScene) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    auto tex = std::make_shared<Texture2D>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, y == 0 ? Color::blue() : Color::white());  // blue bottom row
    int h = Engine::AddPhaseHandler(
        FramePhase::Draw,
        [&] {
            ImDrawList* dl = ImGui::GetForegroundDrawList();
            dl->AddRectFilled({0, 0}, {40, 40}, IM_COL32(0, 255, 0, 255));  // top-left, in window pixels from the top
            void* id = Window::TextureId(*tex);
            ASSERT_NE(id, nullptr);
            // Upright: the top of the image takes v = 1.
            dl->AddImage(id, {100, 100}, {140, 140}, {0, 1}, {1, 0});
        },
        50);
    Step();
    Engine::RemovePhaseHandler(h);
    auto file = dataDir() / "ui.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Image img = Load(file);
    int H = img.height;
    EXPECT_EQ(img.AtScreen(20, H - 20), Color32(0, 255, 0, 255));
    EXPECT_EQ(img.AtScreen(120, H - 105), Color32(255, 255, 255, 255)) << "top half of the image";
    EXPECT_EQ(img.AtScreen(120, H - 135), Color32(0, 0, 255, 255)) << "bottom half of the image";
    EXPECT_EQ(img.AtScreen(200, 20), Color32(0, 0, 0, 255));
}

TEST_F(ScreenshotTest, ACameraDrawsIntoARenderTextureThatTheUiShows) {
    auto* screenCam = GameObject::Create("Screen")->AddComponent<Camera>();
    screenCam->clearFlags = CameraClearFlags::SolidColor;
    screenCam->backgroundColor = Color::black();
    screenCam->cullingMask = 1u << 0;
    GameObject* boothGo = GameObject::Create("Booth");
    boothGo->transform()->SetPosition({100, 0, -3});
    auto* booth = boothGo->AddComponent<Camera>();
    booth->targetTexture = RenderTexture::Create(64, 32);
    booth->clearFlags = CameraClearFlags::SolidColor;
    booth->backgroundColor = Color::blue();
    booth->cullingMask = 1u << 8;
    EXPECT_EQ(booth->pixelWidth(), 64);
    EXPECT_EQ(booth->pixelHeight(), 32);
    // A diorama object only the booth camera sees, filling the top half of its picture.
    GameObject* prop = Shape(PrimitiveType::Quad, {100, 1, 0}, Color::green());
    prop->transform()->SetLocalScale({20, 2, 1});
    prop->SetLayer(8);
    int h = Engine::AddPhaseHandler(
        FramePhase::Draw,
        [&] {
            ImGui::GetForegroundDrawList()->AddImage(Window::TextureId(*booth->targetTexture), {0, 0}, {64, 32}, {0, 1},
                                                     {1, 0});
        },
        50);
    Step(2);
    Engine::RemovePhaseHandler(h);
    auto file = dataDir() / "booth.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Image img = Load(file);
    int H = img.height;
    EXPECT_EQ(img.AtScreen(32, H - 4), Color32(0, 255, 0, 255)) << "the diorama's top half";
    EXPECT_EQ(img.AtScreen(32, H - 28), Color32(0, 0, 255, 255)) << "its background below";
    EXPECT_EQ(img.AtScreen(200, 100), Color32(0, 0, 0, 255)) << "the screen camera does not see the diorama";
}

// The frame is cleared to the sky wherever the first screen camera does not clear it itself, so nothing of
// the frame before shows through.
TEST_F(ScreenshotTest, WhatNoCameraClearsShowsTheSkyNotTheFrameBefore) {
    struct Case {
        const char* name;
        Rect rect;
        CameraClearFlags flags;
        Vector2 probe;  // screen pixel the camera leaves as it was
    };
    const Case cases[] = {
        {"a camera over the left half", Rect(0, 0, 0.5f, 1), CameraClearFlags::SolidColor, {280, 120}},
        {"a camera that clears depth only", Rect(0, 0, 1, 1), CameraClearFlags::Depth, {160, 120}},
        {"a camera that clears nothing", Rect(0, 0, 1, 1), CameraClearFlags::Nothing, {160, 120}},
    };
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 0, -10});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->backgroundColor = Color::blue();
    GameObject* wall = Shape(PrimitiveType::Quad, {0, 0, 0}, Color::red());
    wall->transform()->SetLocalScale({100, 100, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->rect = Rect(0, 0, 1, 1);
        cam->clearFlags = CameraClearFlags::SolidColor;
        wall->SetActive(true);
        Step();  // a frame all red
        cam->rect = c.rect;
        cam->clearFlags = c.flags;
        wall->SetActive(false);
        Step();
        auto file = dataDir() / "cleared.png";
        ASSERT_TRUE(Window::WriteScreenshot(file));
        EXPECT_EQ(Load(file).AtScreen(c.probe.x, c.probe.y), Color32(0, 0, 255, 255));
    }
}

TEST_F(ScreenshotTest, FogAndLightCookieShadeLitSurfaces) {
    GameObject* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({0, 0, -5});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    // The sun shines straight along the view onto a white wall.
    Light* sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->shadows = LightShadows::None;
    sun->intensity = 1;
    RenderSettings::ambientLight = Color::black();
    GameObject* wall = Shape(PrimitiveType::Quad, {0, 0, 0}, Color::white(), ShaderKind::Lit);
    wall->transform()->SetLocalScale({6, 3, 1});

    // Cookie: left texel black, right texel white, one copy over 4 world units around the origin.
    auto cookie = std::make_shared<Texture2D>(2, 1);
    cookie->SetPixel(0, 0, Color::black());
    cookie->SetPixel(1, 0, Color::white());
    cookie->filterMode = FilterMode::Point;
    cookie->wrapMode = TextureWrapMode::Repeat;
    sun->cookie = cookie;
    sun->cookieSize = 4;
    Step();
    auto file = dataDir() / "cookie.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Image img = Load(file);
    Vector3 dark = cam->WorldToScreenPoint({0.5f, 0.5f, 0});    // u = 0.125: black texel
    Vector3 bright = cam->WorldToScreenPoint({2.5f, 0.5f, 0});  // u = 0.625: white texel
    EXPECT_LT(img.AtScreen(dark.x, dark.y).r, 10);
    EXPECT_GT(img.AtScreen(bright.x, bright.y).r, 240);

    // The same cookie on a second light (a projector) shades the sun's light the same way.
    sun->cookie = nullptr;
    Light* projector = GameObject::Create("Projector")->AddComponent<Light>();
    projector->intensity = 0;
    projector->cookie = cookie;
    projector->cookieSize = 4;
    Step();
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Image projected = Load(file);
    EXPECT_LT(projected.AtScreen(dark.x, dark.y).r, 10);
    EXPECT_GT(projected.AtScreen(bright.x, bright.y).r, 240);
    projector->cookie = nullptr;

    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogColor = Color::red();
    RenderSettings::fogStartDistance = 0;
    RenderSettings::fogEndDistance = 1;  // the wall is 5 away: all fog
    Step();
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Image fogged = Load(file);
    EXPECT_EQ(fogged.AtScreen(bright.x, bright.y), Color32(255, 0, 0, 255));
    EXPECT_EQ(fogged.AtScreen(2, 2), Color32(0, 0, 0, 255)) << "fog colours surfaces, not the background";
}

TEST_F(ScreenshotTest, AMeshWhoseTrianglesOutgrowItsVerticesIsSkipped) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 0, -5});
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    GameObject* go = Shape(PrimitiveType::Quad, {0, 0, 0}, Color::white());
    auto mesh = go->GetComponent<MeshFilter>()->mesh();
    mesh->SetVertices({{0, 0, 0}, {0, 1, 0}});  // the quad's triangles now name vertices 2 and 3
    Step(2);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "beyond its 2 vertices"));
    auto file = dataDir() / "skip.png";
    ASSERT_TRUE(Window::WriteScreenshot(file));
    Vector3 c = cam->WorldToScreenPoint({0.2f, 0.5f, 0});
    EXPECT_EQ(Load(file).AtScreen(c.x, c.y), Color32(0, 0, 0, 255));
}

struct PauseProbe : Component {
    ENGINE_COMPONENT(PauseProbe)
    std::vector<std::string> calls;
    void OnApplicationPause(bool p) override { calls.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { calls.push_back(f ? "focus" : "blur"); }
};

TEST_F(ScreenshotTest, SdlEventsReachInputAndTheApplication) {
    Input::Reset();
    auto push = [](SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    SDL_Event d = key;
    d.key.keysym.sym = SDLK_d;
    push(d);
    // The display's real pointer would otherwise move the mouse to wherever it is.
    SDL_WarpMouseInWindow(Window::sdlWindow(), 10, 30);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 10;
    click.button.y = 30;  // from the top of the window
    push(click);
    Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "Escape is the back key";
    EXPECT_EQ(Input::stick(), Vector2(1, 0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(10, Screen::height() - 30.0f, 0)) << "origin bottom-left";

    auto* probe = GameObject::Create("Probe")->AddComponent<PauseProbe>();
    SDL_Event win{};
    win.type = SDL_WINDOWEVENT;
    win.window.windowID = SDL_GetWindowID(Window::sdlWindow());
    win.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(win);
    win.window.event = SDL_WINDOWEVENT_FOCUS_LOST;  // already paused: no second call
    push(win);
    Step();
    win.window.event = SDL_WINDOWEVENT_RESTORED;
    push(win);
    Step();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"pause", "blur", "resume", "focus"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    Step();
    EXPECT_TRUE(Application::IsQuitRequested());
    Input::Reset();
}

// The same lit ground with a box's shadow at every quality a renderer may draw at, switched while
// running: the shadow shows, and the lit ground around it is even (no self-shadowing stripes).
TEST_F(ScreenshotTest, EveryQualityDrawsTheShadowAndEvenlyLitGround) {
    Camera* cam = SunlitGroundView();
    Shape(PrimitiveType::Cube, {0, 1.5f, 0}, Color::red(), ShaderKind::Lit)->transform()->SetLocalScale({2, 3, 2});

    const RenderQuality qualities[] = {RenderQualityRules::FULL, RenderQualityRules::SOFTWARE, {2, 256}, {8, 2048}};
    for (const RenderQuality& q : qualities) {
        SCOPED_TRACE("msaa " + std::to_string(q.msaaSamples) + ", shadow map " + std::to_string(q.shadowMapSize));
        Window::SetQuality(q);
        EXPECT_EQ(Window::quality(), q);
        Step(2);
        auto file = dataDir() / "quality.png";
        ASSERT_TRUE(Window::WriteScreenshot(file));
        Image img = Load(file);
        ASSERT_TRUE(img.data);
        auto at = [&](Vector3 world) {
            Vector3 p = cam->WorldToScreenPoint(world);
            return img.AtScreen(p.x, p.y);
        };
        // The light falls from the front at 60 degrees: the shadow lies behind the box.
        Color32 shadow = at({0, 0, 3.2f});
        Color32 lit = at({-6, 0, -4});
        EXPECT_LT(shadow.g + 30, lit.g) << "shadow " << int(shadow.g) << ", lit " << int(lit.g);
        for (Vector3 p : {Vector3{-8, 0, -2}, Vector3{6, 0, -6}, Vector3{-5, 0, 6}, Vector3{7, 0, 4}}) {
            Color32 px = at(p);
            EXPECT_NEAR(px.g, lit.g, 6) << p.x << "," << p.z;
        }
    }
}

// Casters that stand still are kept in a shadow map of their own between frames: a kept caster that moves,
// goes or is joined by another shows its shadow where it is on the very next frame, and the kept shadows stay
// while another caster moves every frame.
TEST_F(ScreenshotTest, KeptShadowsFollowCastersThatMoveGoOrJoin) {
    Camera* cam = SunlitGroundView();
    auto box = [&](float x) {
        GameObject* go = Shape(PrimitiveType::Cube, {x, 1.5f, 0}, Color::red(), ShaderKind::Lit);
        go->transform()->SetLocalScale({2, 3, 2});
        return go;
    };
    // Dark where a box at x throws its shadow, by the lit ground well in front of the boxes.
    auto shadowed = [&](float x) {
        auto file = dataDir() / "kept.png";
        EXPECT_TRUE(Window::WriteScreenshot(file));
        Image img = Load(file);
        if (!img.data) return false;
        auto at = [&](Vector3 world) {
            Vector3 p = cam->WorldToScreenPoint(world);
            return img.AtScreen(p.x, p.y);
        };
        return at({x, 0, 2.0f}).g + 30 < at({0, 0, -5}).g;
    };

    GameObject* still = box(-5);
    GameObject* moving = box(0);
    Step(60);  // both have stood still long enough to be kept
    EXPECT_TRUE(shadowed(-5));
    EXPECT_TRUE(shadowed(0));

    moving->transform()->SetPosition({5, 1.5f, 0});
    Step();
    EXPECT_TRUE(shadowed(5)) << "a kept caster that moved";
    EXPECT_FALSE(shadowed(0)) << "the shadow it left";
    EXPECT_TRUE(shadowed(-5));

    for (int i = 0; i < 40; ++i) {  // one box moves every frame, the other stays kept
        moving->transform()->SetPosition({i % 2 ? 5.0f : 4.9f, 1.5f, 0});
        Step();
    }
    EXPECT_TRUE(shadowed(5));
    EXPECT_TRUE(shadowed(-5)) << "the kept shadow while another caster moves";

    Step(60);
    still->SetActive(false);
    Step();
    EXPECT_FALSE(shadowed(-5)) << "a kept caster that went";
    EXPECT_TRUE(shadowed(5));

    box(0);
    Step();
    EXPECT_TRUE(shadowed(0)) << "a caster that joined";
}

}  // namespace
}  // namespace engine
