// Layout and draw-list building of a 300-widget canvas (a shop-like list of 60 cards of five widgets),
// with ImGui running without a window, through the frame loop's refresh. Goals: a still frame at most
// 0.1 ms, a frame with 60 changing texts and 60 changing fills at most 0.4 ms.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDraw.h"
#include "engine/ui/UIFonts.h"

using namespace engine;

namespace {

// Each benchmark sets up an ImGui context, builds the same canvas and runs one untimed Frame, so
// that the loop starts with layout done and caches filled. Frame then refreshes the canvases and
// draws them into ImGui's background list. BuildCanvas returns pointers to each card's ring and
// price, which the changing benchmarks modify between frames. The scene owns those widgets, so the
// pointers hold only until the next BuildCanvas shuts it down.
struct Card {
    Image* ring;
    Text* price;
};

// The cast is unchecked, so pass only objects whose transform is a RectTransform, such as those
// from CreateUIObject.
RectTransform* Rt(GameObject* go) { return static_cast<RectTransform*>(go->transform()); }

std::vector<Card> BuildCanvas() {
    SceneManager::Shutdown();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    Screen::SetSize(540, 960);
    GameObject* root = CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    auto* scaler = root->AddComponent<CanvasScaler>();
    // The 540 x 960 screen is half this reference on both axes, so one canvas unit is half a pixel
    // and a card 140 high takes 70 pixels.
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 1.0f;

    GameObject* list = CreateUIObject("List", root->transform());
    // Anchored across the top edge with its pivot at the top, the list spans the canvas width and
    // grows downwards as the fitter sets its height.
    Rt(list)->SetAnchors({0, 1}, {1, 1});
    Rt(list)->SetPivot({0.5f, 1});
    Rt(list)->SetSizeDelta({0, 0});
    auto* v = list->AddComponent<VerticalLayoutGroup>();
    v->spacing = 8;
    // Cards keep their own height of 140, so the list comes to 60 x 140 + 59 x 8 = 8872 units, far
    // taller than the 1920 of the canvas.
    v->childControlHeight = false;
    v->childForceExpandHeight = false;
    auto* fit = list->AddComponent<ContentSizeFitter>();
    fit->verticalFit = FitMode::PreferredSize;

    SpriteView panel;
    panel.size = {64, 64};
    // Borders of 20 leave a 24 x 24 centre, so slicing has corners, edges and a middle to lay out.
    panel.border = {20, 20, 20, 20};
    std::vector<Card> cards;
    for (int i = 0; i < 60; ++i) {
        GameObject* card = CreateUIObject("Card", list->transform());
        Rt(card)->SetSizeDelta({0, 140});
        auto* bg = card->AddComponent<Image>();
        bg->SetSpriteView(panel);
        bg->SetType(Image::Type::Sliced);
        auto* h = card->AddComponent<HorizontalLayoutGroup>();
        h->padding = {16, 16, 16, 16};
        h->spacing = 12;
        h->childForceExpandWidth = false;

        GameObject* ring = CreateUIObject("Ring", card->transform());
        auto* ringImage = ring->AddComponent<Image>();
        ringImage->SetType(Image::Type::Filled);
        ringImage->SetFillMethod(Image::FillMethod::Radial360);
        ringImage->SetFillAmount(0.3f);
        auto* le = ring->AddComponent<LayoutElement>();
        le->preferredWidthValue = 108;

        GameObject* title = CreateUIObject("Title", card->transform());
        auto* t = title->AddComponent<Text>();
        t->SetFontSize(36);
        t->SetText("Golden watering can " + std::to_string(i));
        title->AddComponent<Shadow>();
        // The title takes the width the others leave. On a card 1080 wide that is 1080 - 32
        // padding - 36 spacing - 488 for ring, price and button = 524.
        title->AddComponent<LayoutElement>()->flexibleWidthValue = 1;

        GameObject* price = CreateUIObject("Price", card->transform());
        auto* p = price->AddComponent<Text>();
        p->SetFontSize(32);
        p->SetText("<color=#279C4C>" + std::to_string(100 * i) + "</color> coins");
        price->AddComponent<LayoutElement>()->preferredWidthValue = 220;

        GameObject* buy = CreateUIObject("Buy", card->transform());
        buy->AddComponent<Image>()->SetColor({0.2f, 0.7f, 0.3f, 1});
        buy->AddComponent<Button>();
        buy->AddComponent<LayoutElement>()->preferredWidthValue = 160;
        cards.push_back({ringImage, p});
    }
    return cards;
}

struct ImGuiHeadless {
    ImGuiHeadless() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // A null name keeps ImGui from reading or writing a settings file, which would add disk
        // work and carry state between runs.
        io.IniFilename = nullptr;
        // No platform backend fills in the display size and frame time, so they are set by hand
        // before the first NewFrame.
        io.DisplaySize = ImVec2(540, 960);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* px;
        int w, h;
        // Asking for the pixels makes ImGui build its font atlas, which a renderer backend would
        // otherwise trigger; NewFrame needs it built.
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        UIFonts::atlas();
    }
    ~ImGuiHeadless() { ImGui::DestroyContext(); }
};

void Frame() {
    ImGui::NewFrame();
    Canvas::UpdateCanvases();
    // Drawing must fall between NewFrame and EndFrame, as the list belongs to the current frame.
    // The height repeats the one in BuildCanvas and DisplaySize, so change them together.
    UIDraw::DrawCanvases(ImGui::GetBackgroundDrawList(), 960.0f);
    // EndFrame rather than Render: nothing is shown, so ImGui's final draw data is not assembled
    // or timed.
    ImGui::EndFrame();
}

// Nothing changes between frames: layout runs, meshes come from the caches.
void BM_Canvas300Widgets_Static(benchmark::State& state) {
    ImGuiHeadless imgui;
    BuildCanvas();
    Frame();
    for (auto _ : state) Frame();
    state.counters["widgets"] = 300;
}
BENCHMARK(BM_Canvas300Widgets_Static)->Unit(benchmark::kMicrosecond);

// Every frame each card's ring fill and price text change, so 120 meshes are rebuilt.
void BM_Canvas300Widgets_Animated(benchmark::State& state) {
    ImGuiHeadless imgui;
    auto cards = BuildCanvas();
    Frame();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < cards.size(); ++i) {
            // Each card runs one step ahead of the one before it, and its fill differs from the
            // last frame's even at the wrap from 0.99 to 0, so no set repeats the old value.
            cards[i].ring->SetFillAmount(static_cast<float>((frame + i) % 100) / 100.0f);
            cards[i].price->SetText("<color=#279C4C>" + std::to_string(frame + i) + "</color> coins");
        }
        Frame();
    }
    state.counters["widgets"] = 300;
}
BENCHMARK(BM_Canvas300Widgets_Animated)->Unit(benchmark::kMicrosecond);

// One widget moves every frame (a flying icon): the drawing list is gathered again, nothing is laid out.
void BM_Canvas300Widgets_OneMoving(benchmark::State& state) {
    ImGuiHeadless imgui;
    auto cards = BuildCanvas();
    Frame();
    int frame = 0;
    auto* rt = static_cast<RectTransform*>(cards[0].ring->transform());
    for (auto _ : state) {
        // The offset cycles through 1 to 49 and then 0, so the ring really moves on each frame.
        rt->SetLocalPosition(Vector3(static_cast<float>(++frame % 50), 0, 0));
        Frame();
    }
    state.counters["widgets"] = 300;
}
BENCHMARK(BM_Canvas300Widgets_OneMoving)->Unit(benchmark::kMicrosecond);

// The whole layout forced every frame, as a canvas refresh cost before any caching.
void BM_Canvas300Widgets_ForcedLayout(benchmark::State& state) {
    ImGuiHeadless imgui;
    BuildCanvas();
    Frame();
    for (auto _ : state) {
        // Frame still does its usual refresh afterwards, so the figure is a forced layout plus an
        // ordinary frame.
        Canvas::ForceUpdateCanvases();
        Frame();
    }
    state.counters["widgets"] = 300;
}
BENCHMARK(BM_Canvas300Widgets_ForcedLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
