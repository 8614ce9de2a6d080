// What the canvases put into an ImGui draw list (ImGui without a window): places flipped to ImGui's
// y-down points, colours with tint and group alpha, clip rectangles for masks.
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIDraw.h"
#include "engine/ui/UIFonts.h"
#include "tests/engine/ui/UITestSupport.h"

namespace engine::testing {
namespace {

class UIDrawList : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(540, 960);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* px;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        UIFixture::TearDown();
    }
    ImDrawList* Draw() {
        Canvas::ForceUpdateCanvases();
        ImGui::NewFrame();
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        UIDraw::DrawCanvases(list, 960.0f);
        return list;
    }
    Image* Box(const char* name, Transform* parent, Vector2 pixelMin, Vector2 pixelSize) {
        GameObject* go = CreateUIObject(name, parent ? parent : root()->transform());
        Place(go, {0, 0}, {0, 0}, {0, 0}, pixelMin * 2.0f, pixelSize * 2.0f);  // canvas scale 0.5
        if (parent) Place(go, {0, 0}, {0, 0}, {0, 0}, {0, 0}, pixelSize * 2.0f);
        return go->AddComponent<Image>();
    }
};

TEST_F(UIDrawList, VerticesAreFlippedAndColouredByTintAndGroups) {
    Image* img = Box("Panel", nullptr, {100, 100}, {100, 50});
    img->SetColor(Color(1, 0, 0, 1));
    auto* outer = img->gameObject()->AddComponent<CanvasGroup>();
    outer->alpha = 0.5f;
    ImDrawList* list = Draw();
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
    for (const ImDrawVert& v : list->VtxBuffer) {
        minX = std::min(minX, v.pos.x), maxX = std::max(maxX, v.pos.x);
        minY = std::min(minY, v.pos.y), maxY = std::max(maxY, v.pos.y);
        EXPECT_EQ(v.col, IM_COL32(255, 0, 0, 128));
    }
    EXPECT_FLOAT_EQ(minX, 100);
    EXPECT_FLOAT_EQ(maxX, 200);
    EXPECT_FLOAT_EQ(minY, 960 - 150);
    EXPECT_FLOAT_EQ(maxY, 960 - 100);
    ImGui::EndFrame();

    // Groups multiply down the tree unless one ignores its parents; a button's tint multiplies the colour.
    Image* child = Box("Child", img->transform(), {0, 0}, {20, 20});
    auto* inner = child->gameObject()->AddComponent<CanvasGroup>();
    inner->alpha = 0.5f;
    child->gameObject()->AddComponent<Button>()->transition = Selectable::Transition::ColorTint;
    child->SetTint(Color(0.5f, 0.5f, 0.5f, 1));
    list = Draw();
    ASSERT_EQ(list->VtxBuffer.Size, 8);
    EXPECT_EQ(list->VtxBuffer[4].col, IM_COL32(128, 128, 128, 64));
    ImGui::EndFrame();
    // A fade changes alphas alone, frame after frame: each change reaches the graphics below the group.
    inner->alpha = 0.25f;
    list = Draw();
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(255, 0, 0, 128));
    EXPECT_EQ(list->VtxBuffer[4].col, IM_COL32(128, 128, 128, 32));
    ImGui::EndFrame();
    outer->alpha = 1.0f;
    inner->alpha = 0.5f;
    list = Draw();
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(255, 0, 0, 255));
    EXPECT_EQ(list->VtxBuffer[4].col, IM_COL32(128, 128, 128, 128));
    ImGui::EndFrame();
    outer->alpha = 0.5f;
    inner->ignoreParentGroups = true;
    list = Draw();
    EXPECT_EQ(list->VtxBuffer[4].col, IM_COL32(128, 128, 128, 128));
    ImGui::EndFrame();
    // Nothing is drawn of a group at alpha 0.
    outer->alpha = 0.0f;
    inner->ignoreParentGroups = false;
    list = Draw();
    EXPECT_EQ(list->VtxBuffer.Size, 0);
    ImGui::EndFrame();
}

TEST_F(UIDrawList, MasksClipTheirContent) {
    Image* view = Box("View", nullptr, {50, 50}, {100, 100});
    view->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    Box("Content", view->transform(), {0, 0}, {300, 300});
    ImDrawList* list = Draw();
    ASSERT_EQ(list->VtxBuffer.Size, 4);  // only the content: the mask's own graphic is hidden
    bool found = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
        if (cmd.ElemCount > 0) {
            found = true;
            EXPECT_FLOAT_EQ(cmd.ClipRect.x, 50);
            EXPECT_FLOAT_EQ(cmd.ClipRect.z, 150);
            EXPECT_FLOAT_EQ(cmd.ClipRect.y, 960 - 150);
            EXPECT_FLOAT_EQ(cmd.ClipRect.w, 960 - 50);
        }
    EXPECT_TRUE(found);
    ImGui::EndFrame();

    // The frame loop's refresh moves the clip with its mask.
    view->rectTransform()->SetAnchoredPosition({200, 100});  // 50 pixels to the right
    Step();
    ImGui::NewFrame();
    list = ImGui::GetBackgroundDrawList();
    UIDraw::DrawCanvases(list, 960.0f);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.ElemCount > 0) {
            EXPECT_FLOAT_EQ(cmd.ClipRect.x, 100);
        }
    }
    ImGui::EndFrame();
}

// The frame loop's refresh reuses the drawing list and the screen vertices while nothing changed; each
// kind of change still reaches the next draw.
TEST_F(UIDrawList, FrameRefreshSeesMovesColoursAndGroupFades) {
    Image* img = Box("Panel", nullptr, {100, 100}, {100, 50});
    auto* group = img->gameObject()->AddComponent<CanvasGroup>();
    auto frame = [&] {
        Step();
        ImGui::NewFrame();
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        UIDraw::DrawCanvases(list, 960.0f);
        return list;
    };
    ImDrawList* list = frame();
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    float x0 = list->VtxBuffer[0].pos.x;
    ImGui::EndFrame();

    img->rectTransform()->SetAnchoredPosition({500, 200});  // 150 pixels to the right (canvas scale 0.5)
    list = frame();
    EXPECT_NEAR(list->VtxBuffer[0].pos.x, x0 + 150.0f, 0.01f);
    ImGui::EndFrame();

    img->SetColor(Color(0, 0, 1, 1));
    list = frame();
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(0, 0, 255, 255));
    ImGui::EndFrame();

    group->alpha = 0.0f;  // a field set directly, as fades do
    list = frame();
    EXPECT_EQ(list->VtxBuffer.Size, 0);
    ImGui::EndFrame();

    // A group turned off, back on, or added to an object on screen reaches the next draw.
    group->alpha = 0.5f;
    group->SetEnabled(false);
    list = frame();
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(0, 0, 255, 255));
    ImGui::EndFrame();
    group->SetEnabled(true);
    list = frame();
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(0, 0, 255, 128));
    ImGui::EndFrame();
    img->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    list = frame();
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(0, 0, 255, 64));
    ImGui::EndFrame();

    group->alpha = 1.0f;
    img->gameObject()->SetActive(false);
    list = frame();
    EXPECT_EQ(list->VtxBuffer.Size, 0);
    ImGui::EndFrame();
}

}  // namespace
}  // namespace engine::testing
