// Rich-text parsing, text layout and the meshes of images (simple, sliced, filled), headless.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UITestSupport.h"

namespace engine::testing {
namespace {

std::string Describe(const std::vector<TextRun>& runs) {
    std::string out;
    for (const TextRun& r : runs) {
        out += "[" + r.text;
        if (r.hasColor) out += "|#" + ColorUtility::ToHtmlStringRGBA(r.color);
        if (r.size > 0) out += "|" + std::to_string(static_cast<int>(r.size));
        if (r.bold) out += "|b";
        if (r.italic) out += "|i";
        out += "]";
    }
    return out;
}

TEST(RichTextTest, ParsesNestedTagsAndLeavesBadOnesAsText) {
    struct Case {
        const char* in;
        const char* runs;
    };
    const Case cases[] = {
        {"plain", "[plain]"},
        {"Cost <color=#279C4C>100</color> coins", "[Cost ][100|#279C4CFF][ coins]"},
        {"<color=red>a<b>b</b></color>c", "[a|#FF0000FF][b|#FF0000FF|b][c]"},
        {"<size=30>big</size><i>it</i>", "[big|30][it|i]"},
        {"<color=\"white\">w</color>", "[w|#FFFFFFFF]"},
        {"<color=#80FF0080>half</color>", "[half|#80FF0080]"},
        // Not tags: unknown names, bad values, a lone closing tag, an unclosed bracket.
        {"<u>x</u>", "[<u>x</u>]"},
        {"<color=nope>x</color>", "[<color=nope>x</color>]"},
        {"<size=-3>x", "[<size=-3>x]"},
        {"a</b>c", "[a</b>c]"},
        {"1 < 2 <b", "[1 < 2 <b]"},
        // An unclosed tag runs to the end; a closing tag closes the tags opened inside it too.
        {"<b>open", "[open|b]"},
        {"<b><size=40>x</b>y", "[x|40|b][y]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(RichText::Parse(c.in)), c.runs) << c.in;
    EXPECT_EQ(RichText::Strip("Cost <color=#279C4C><b>100</b></color> <u>coins</u>"), "Cost 100 <u>coins</u>");
}

using UIText = UIFixture;

TEST_F(UIText, WrapsAlignsAndColoursGlyphs) {
    GameObject* go = CreateUIObject("Label", root()->transform());
    auto* rt = Place(go, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 200});
    auto* t = go->AddComponent<Text>();
    t->SetFontSize(30);
    t->SetColor(Color::white());
    t->SetText("<color=#FF0000>Red</color> words wrap across the box");
    const UIMesh& mesh = t->GetMesh();
    ASSERT_GT(t->lineCount(), 1);
    EXPECT_TRUE(mesh.fontAtlas);
    // Every glyph stays inside the box's width; the first ones are red, the rest white.
    Rect r = rt->rect();
    for (const UIVertex& v : mesh.vertices) {
        EXPECT_GE(v.position.x, r.xMin() - 1.0f);
        EXPECT_LE(v.position.x, r.xMax() + 1.0f);
    }
    EXPECT_EQ(mesh.vertices.front().color.r, 255);
    EXPECT_EQ(mesh.vertices.front().color.g, 0);
    EXPECT_EQ(mesh.vertices.back().color.g, 255);

    // Upper-left starts at the top-left corner; lower-right ends at the bottom-right.
    auto bounds = [](const UIMesh& m) {
        Vector2 mn(1e9f, 1e9f), mx(-1e9f, -1e9f);
        for (auto& v : m.vertices) {
            mn = Vector2::Min(mn, v.position);
            mx = Vector2::Max(mx, v.position);
        }
        return Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
    };
    t->SetText("Hi");
    Rect ul = bounds(t->GetMesh());
    EXPECT_LT(ul.xMin() - r.xMin(), 6.0f);
    EXPECT_LT(r.yMax() - ul.yMax(), 12.0f);
    t->SetAlignment(TextAnchor::LowerRight);
    Rect lr = bounds(t->GetMesh());
    EXPECT_LT(r.xMax() - lr.xMax(), 6.0f);
    EXPECT_LT(lr.yMin() - r.yMin(), 12.0f);
    // A shadow adds a copy behind, offset by its distance.
    auto* shadow = go->AddComponent<Shadow>();
    shadow->SetEffectDistance({3, -3});
    shadow->SetEffectColor(Color::black());
    const UIMesh& shadowed = t->GetMesh();
    ASSERT_EQ(shadowed.vertices.size(), 16u);
    EXPECT_EQ(shadowed.vertices[0].color.r, 0);
    EXPECT_NEAR(shadowed.vertices[0].position.x - shadowed.vertices[8].position.x, 3.0f, 1e-4f);
}

TEST_F(UIText, BuildsCjkGlyphsWhenTheyAppear) {
    auto* t = CreateUIObject("Label", root()->transform())->AddComponent<Text>();
    t->SetFontSize(28);
    t->SetText("日本語");
    // Three visible glyphs, not the font's fallback box for each.
    EXPECT_EQ(t->GetMesh().vertices.size(), 12u);
    EXPECT_GT(t->preferredWidth(), 3 * 20.0f);
}

class UIImage : public UIFixture {
protected:
    Image* Make(Vector2 size) {
        GameObject* go = CreateUIObject("Image", root()->transform());
        Place(go, {0, 0}, {0, 0}, {0, 0}, {0, 0}, size);
        return go->AddComponent<Image>();
    }
};

TEST_F(UIImage, FillsCoverTheirShareOfTheRectangle) {
    Image* img = Make({200, 100});
    img->SetType(Image::Type::Filled);
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        float share;
    };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, Image::ORIGIN_LEFT, 0.3f, 0.3f},
        {Image::FillMethod::Vertical, Image::ORIGIN_TOP, 0.75f, 0.75f},
        {Image::FillMethod::Radial360, Image::ORIGIN360_TOP, 0.25f, 0.25f},
        {Image::FillMethod::Radial360, Image::ORIGIN360_BOTTOM, 0.125f, 0.125f},
        // The sweep is even in angle, not in area: 0.6 from the left ends 36 degrees past the right.
        {Image::FillMethod::Radial360, Image::ORIGIN360_LEFT, 0.6f,
         0.5f + 0.5f * 0.5f * (0.5f * std::tan(0.2f * 3.14159265f))},
        {Image::FillMethod::Radial360, Image::ORIGIN360_LEFT, 0.625f, 0.625f},
        {Image::FillMethod::Radial360, Image::ORIGIN360_RIGHT, 1.0f, 1.0f},
        {Image::FillMethod::Radial180, 0, 0.5f, 0.5f},
        {Image::FillMethod::Radial90, 0, 0.5f, 0.5f},
        {Image::FillMethod::Radial360, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " " << c.amount);
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillAmount(c.amount);
        EXPECT_NEAR(img->GetMesh().Area(), 200 * 100 * c.share, 1.0f);
    }
    img->SetFillAmount(7.0f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);
}

TEST_F(UIImage, HorizontalFillKeepsItsOriginAndRadialFillTurnsTheRightWay) {
    Image* img = Make({200, 100});
    img->SetType(Image::Type::Filled);
    img->SetFillMethod(Image::FillMethod::Horizontal);
    img->SetFillOrigin(Image::ORIGIN_RIGHT);
    img->SetFillAmount(0.25f);
    for (const UIVertex& v : img->GetMesh().vertices) EXPECT_GE(v.position.x, 150.0f - 1e-3f);

    // A quarter from the top, clockwise: the upper-right quarter (pivot at the centre).
    auto* rt = img->rectTransform();
    rt->SetPivot({0.5f, 0.5f});
    img->SetFillMethod(Image::FillMethod::Radial360);
    img->SetFillOrigin(Image::ORIGIN360_TOP);
    for (bool clockwise : {true, false}) {
        img->SetFillClockwise(clockwise);
        for (const UIVertex& v : img->GetMesh().vertices) {
            if (clockwise) {
                EXPECT_GE(v.position.x, -1e-3f);
            } else
                EXPECT_LE(v.position.x, 1e-3f);
            EXPECT_GE(v.position.y, -1e-3f);
        }
    }
}

TEST_F(UIImage, SlicedKeepsItsCornersAndShrinksThemInSmallRectangles) {
    Image* img = Make({300, 120});
    SpriteView view;
    view.size = {64, 64};
    view.border = {16, 16, 16, 16};
    img->SetSpriteView(view);
    img->SetType(Image::Type::Sliced);
    const UIMesh& mesh = img->GetMesh();
    ASSERT_EQ(mesh.vertices.size(), 9u * 4u);
    // The lower-left corner piece: 16 x 16 units showing the sprite's first quarter texel range.
    EXPECT_EQ(mesh.vertices[2].position, Vector2(16, 16));
    EXPECT_FLOAT_EQ(mesh.vertices[2].uv.x, 0.25f);
    EXPECT_NEAR(mesh.Area(), 300 * 120, 0.5f);
    img->SetFillCenter(false);
    EXPECT_EQ(img->GetMesh().vertices.size(), 8u * 4u);
    // Borders wider than the rectangle scale down together.
    img->SetFillCenter(true);
    img->rectTransform()->SetSizeDelta({20, 120});
    const UIMesh& small = img->GetMesh();
    float maxLeftX = 0;
    for (size_t i = 0; i < 4; ++i) maxLeftX = std::max(maxLeftX, small.vertices[i].position.x);
    EXPECT_FLOAT_EQ(maxLeftX, 10.0f);
    // A sliced horizontal fill draws whole rounded ends at the filled length.
    img->rectTransform()->SetSizeDelta({300, 120});
    img->SetType(Image::Type::Filled);
    img->SetFillMethod(Image::FillMethod::Horizontal);
    img->SetFillOrigin(Image::ORIGIN_LEFT);
    img->SetFillAmount(0.5f);
    const UIMesh& bar = img->GetMesh();
    EXPECT_EQ(bar.vertices.size(), 9u * 4u);
    EXPECT_NEAR(bar.Area(), 150 * 120, 0.5f);
}

TEST_F(UIImage, PreserveAspectFitsTheSpriteByThePivot) {
    Image* img = Make({200, 100});
    SpriteView view;
    view.size = {50, 50};
    img->SetSpriteView(view);
    img->SetPreserveAspect(true);
    const UIMesh& m = img->GetMesh();
    // Pivot (0, 0): the 100 x 100 square sits at the left.
    EXPECT_EQ(m.vertices[0].position, Vector2(0, 0));
    EXPECT_EQ(m.vertices[2].position, Vector2(100, 100));
    img->SetNativeSize();
    EXPECT_EQ(img->rectTransform()->size(), Vector2(50, 50));
}

}  // namespace
}  // namespace engine::testing
