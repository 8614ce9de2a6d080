// Anchors, pivots, the canvas scaler, point conversions and layout groups, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UITestSupport.h"

namespace engine::testing {
namespace {

using UIRect = UIFixture;

void ExpectRect(const Rect& r, float x0, float y0, float x1, float y1) {
    EXPECT_NEAR(r.xMin(), x0, 0.02f);
    EXPECT_NEAR(r.yMin(), y0, 0.02f);
    EXPECT_NEAR(r.xMax(), x1, 0.02f);
    EXPECT_NEAR(r.yMax(), y1, 0.02f);
}

// A badge in the top-right corner and a bar stretched along the bottom, on two screens and both matches.
TEST_F(UIRect, AnchorsAndPivotsFollowScreenAndScaler) {
    auto* badge = Place(CreateUIObject("Badge", root()->transform()), {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50});
    auto* bar = Place(CreateUIObject("Bar", root()->transform()), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-20, 80});
    struct Case {
        int w, h;
        float match, scale;
    };
    const Case cases[] = {
        {540, 960, 0.0f, 0.5f},
        {540, 960, 1.0f, 0.5f},
        {1200, 800, 0.0f, 1200.0f / 1080},
        {1200, 800, 1.0f, 800.0f / 1920},
        // Half way is the geometric mean of the two.
        {1200, 800, 0.5f, std::sqrt((1200.0f / 1080) * (800.0f / 1920))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " match " << c.match);
        Screen::SetSize(c.w, c.h);
        scaler->matchWidthOrHeight = c.match;
        Canvas::ForceUpdateCanvases();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        float s = c.scale, W = static_cast<float>(c.w), H = static_cast<float>(c.h);
        ExpectRect(ScreenRect(badge), W - 110 * s, H - 60 * s, W - 10 * s, H - 10 * s);
        ExpectRect(ScreenRect(bar), 10 * s, 0, W - 10 * s, 80 * s);
        EXPECT_NEAR(root()->size().x, W / s, 0.01f);
    }
}

TEST_F(UIRect, OffsetsSizeAndDirectMovesKeepAnchorsConsistent) {
    auto* panel = Place(CreateUIObject("Panel", root()->transform()), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel->SetOffsetMin({20, 30});
    panel->SetOffsetMax({-40, -50});
    Vector2 rs = root()->size();
    EXPECT_NEAR(panel->size().x, rs.x - 60, 0.01f);
    EXPECT_NEAR(panel->size().y, rs.y - 80, 0.01f);
    EXPECT_EQ(panel->offsetMin(), Vector2(20, 30));
    EXPECT_EQ(panel->offsetMax(), Vector2(-40, -50));

    auto* icon = Place(CreateUIObject("Icon", panel->transform()), {0, 1}, {0, 1}, {0, 1}, {5, -5}, {40, 40});
    icon->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 64);
    EXPECT_FLOAT_EQ(icon->size().x, 64);
    // A position set on the transform itself (a tween, a fly-to-counter sprite) moves the anchored position.
    Vector3 world = icon->position();
    icon->SetPosition(world + Vector3(10, 0, 0));
    EXPECT_NEAR(icon->anchoredPosition().x, 5 + 10 / canvas->scaleFactor(), 1e-3f);
    // A parent that grows keeps the child's anchored position: it stays in the top-left corner.
    Vector2 before = icon->anchoredPosition();
    panel->SetOffsetMax({-10, -10});
    EXPECT_EQ(icon->anchoredPosition(), before);
    Rect pr = ScreenRect(panel), ir = ScreenRect(icon);
    EXPECT_NEAR(ir.yMax(), pr.yMax() - 5 * canvas->scaleFactor(), 0.02f);
}

TEST_F(UIRect, ScreenPointsMapToLocalPointsAndBack) {
    auto* rt =
        Place(CreateUIObject("Box", root()->transform()), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 100});
    rt->SetLocalScale({2, 2, 1});
    Vector2 local;
    ASSERT_TRUE(rt->ScreenPointToLocalPoint({270 + 20, 480 + 10}, local));
    // Canvas scale 0.5 times local scale 2: one local unit per pixel.
    EXPECT_NEAR(local.x, 20, 1e-3f);
    EXPECT_NEAR(local.y, 10, 1e-3f);
    Vector2 back = rt->LocalPointToScreenPoint(local);
    EXPECT_NEAR(back.x, 290, 1e-3f);
    EXPECT_TRUE(rt->ContainsScreenPoint({271, 481}));
    EXPECT_FALSE(rt->ContainsScreenPoint({269, 481}));
    // A rectangle on no canvas cannot map screen points.
    GameObject* loose = CreateUIObject("Loose");
    EXPECT_FALSE(static_cast<RectTransform*>(loose->transform())->ScreenPointToLocalPoint({1, 1}, local));
}

// A sign over a scene object: the object's screen point as a local point of the canvas, or false behind
// the camera.
TEST_F(UIRect, WorldPointsFollowTheMainCamera) {
    Vector2 local;
    EXPECT_FALSE(RectTransformUtility::WorldToLocalPointInRectangle(root(), Vector3(0, 0, 0), local));
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 0, -10});
    camGo->AddComponent<Camera>();
    ASSERT_TRUE(RectTransformUtility::WorldToLocalPointInRectangle(root(), Vector3(0, 0, 0), local));
    EXPECT_NEAR(local.x, 0.0f, 0.01f);  // the screen's centre is the canvas's pivot
    EXPECT_NEAR(local.y, 0.0f, 0.01f);
    ASSERT_TRUE(RectTransformUtility::WorldToLocalPointInRectangle(root(), Vector3(1, 0, 0), local));
    EXPECT_GT(local.x, 1.0f);
    EXPECT_FALSE(RectTransformUtility::WorldToLocalPointInRectangle(root(), Vector3(0, 0, -20), local));
}

class UILayout : public UIFixture {
protected:
    RectTransform* Group(Vector2 size) {
        return Place(CreateUIObject("Group", root()->transform()), {0, 1}, {0, 1}, {0, 1}, {0, 0}, size);
    }
    RectTransform* Child(RectTransform* parent, const std::string& name, Vector2 size) {
        return Place(CreateUIObject(name, parent->transform()), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    }
    // Child rectangle in the group's space with the origin at the group's top-left corner, y down.
    static Rect InGroup(RectTransform* group, RectTransform* child) {
        Rect g = ScreenRect(group), c = ScreenRect(child);
        float s = 1.0f / 0.5f;  // the fixture's canvas scale is 0.5
        return Rect((c.xMin() - g.xMin()) * s, (g.yMax() - c.yMax()) * s, c.width * s, c.height * s);
    }
};

TEST_F(UILayout, VerticalGroupStacksChildrenWithPaddingAndSpacing) {
    auto* g = Group({300, 400});
    auto* v = g->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->padding = {10, 10, 20, 0};
    v->spacing = 5;
    v->childControlWidth = v->childControlHeight = false;
    v->childForceExpandWidth = v->childForceExpandHeight = false;
    v->childAlignment = TextAnchor::UpperCenter;
    auto* a = Child(g, "A", {100, 50});
    auto* b = Child(g, "B", {200, 30});
    auto* hidden = Child(g, "Hidden", {100, 100});
    hidden->gameObject()->SetActive(false);
    auto* c = Child(g, "C", {100, 40});
    Canvas::ForceUpdateCanvases();
    // Centred in the 280 wide inner box.
    ExpectRect(InGroup(g, a), 100, 20, 200, 70);
    ExpectRect(InGroup(g, b), 50, 75, 250, 105);
    ExpectRect(InGroup(g, c), 100, 110, 200, 150);
    EXPECT_FLOAT_EQ(v->preferredHeight(), 20 + 50 + 5 + 30 + 5 + 40);
    // Sibling order is layout order.
    c->SetAsFirstSibling();
    Canvas::ForceUpdateCanvases();
    ExpectRect(InGroup(g, c), 100, 20, 200, 60);
}

TEST_F(UILayout, HorizontalGroupSharesSurplusByFlexibleWeight) {
    auto* g = Group({400, 100});
    auto* h = g->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->spacing = 10;
    h->childForceExpandWidth = false;
    auto* a = Child(g, "A", {0, 0});
    auto* b = Child(g, "B", {0, 0});
    auto* le = a->gameObject()->AddComponent<LayoutElement>();
    le->preferredWidthValue = 100;
    auto* lb = b->gameObject()->AddComponent<LayoutElement>();
    lb->preferredWidthValue = 50;
    lb->flexibleWidthValue = 1;
    Canvas::ForceUpdateCanvases();
    // B takes the whole surplus: 400 - (100 + 10 + 50) = 240.
    ExpectRect(InGroup(g, a), 0, 0, 100, 100);
    ExpectRect(InGroup(g, b), 110, 0, 400, 100);
    // Too little room: children shrink from preferred towards minimum.
    le->minWidthValue = 50;
    lb->minWidthValue = 50;
    g->SetSizeDelta({135, 100});
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(InGroup(g, a).width, 50 + 50 * (135.0f - 110) / (160 - 110), 0.05f);
}

TEST_F(UILayout, GridFillsRowsFromTheStartCorner) {
    auto* g = Group({330, 500});
    auto* grid = g->gameObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 80};
    grid->spacing = {10, 20};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Child(g, "Cell" + std::to_string(i), {1, 1}));
    Canvas::ForceUpdateCanvases();
    ExpectRect(InGroup(g, cells[0]), 0, 0, 100, 80);
    ExpectRect(InGroup(g, cells[1]), 110, 0, 210, 80);
    ExpectRect(InGroup(g, cells[4]), 0, 200, 100, 280);
    EXPECT_FLOAT_EQ(grid->preferredHeight(), 3 * 80 + 2 * 20);
    grid->startCorner = GridLayoutGroup::Corner::UpperRight;
    grid->childAlignment = TextAnchor::UpperRight;
    Canvas::ForceUpdateCanvases();
    ExpectRect(InGroup(g, cells[0]), 230, 0, 330, 80);
    ExpectRect(InGroup(g, cells[1]), 120, 0, 220, 80);
}

TEST_F(UILayout, ContentSizeFitterGrowsWithItsGroup) {
    auto* g = Group({300, 10});
    auto* v = g->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->childControlHeight = false;
    v->childForceExpandHeight = false;
    v->spacing = 4;
    auto* fit = g->gameObject()->AddComponent<ContentSizeFitter>();
    fit->verticalFit = FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i) Child(g, "Row" + std::to_string(i), {10, 60});
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(g->size().y, 3 * 60 + 2 * 4);
    // Widths are controlled: rows span the group.
    EXPECT_FLOAT_EQ(static_cast<RectTransform*>(g->GetChild(0))->size().x, 300);
    Child(g, "Row3", {10, 60});
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(g->size().y, 4 * 60 + 3 * 4);
}

TEST_F(UILayout, TextAsksForItsSize) {
    auto* g = Group({200, 10});
    auto* t = CreateUIObject("Label", g->transform())->AddComponent<Text>();
    t->SetFontSize(20);
    t->SetText("one two three four five six");
    float oneLine = t->preferredWidth();
    EXPECT_GT(oneLine, 200.0f);
    auto* rt = t->rectTransform();
    rt->SetSizeDelta({oneLine + 1, 10});
    float h1 = t->preferredHeight();
    rt->SetSizeDelta({oneLine / 2, 10});
    float h2 = t->preferredHeight();
    EXPECT_GT(h2, 1.5f * h1);
    EXPECT_GE(t->lineCount(), 2);
}

// Pictures outside any layout that come and go each frame (flying sprites, pooled labels) change what is drawn
// at the next frame, and a copy made under another panel stands at its anchors there at once, without a
// layout pass.
TEST_F(UIRect, PicturesOutsideLayoutComeAndGoAndCopiesStandAtTheirAnchors) {
    auto drawn = [](const Graphic* g) {
        for (const UIRenderItem& item : UI::RenderList())
            if (item.graphic == g) return true;
        return false;
    };
    auto* wide = Place(CreateUIObject("Wide", root()->transform()), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* small = Place(CreateUIObject("Small", root()->transform()), {0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 300});
    auto* sprite = Place(CreateUIObject("Sprite", wide->transform()), {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40});
    Image* image = sprite->gameObject()->AddComponent<Image>();
    Step();
    ASSERT_TRUE(drawn(image));
    const float s = canvas->scaleFactor();
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());

    const std::vector<std::pair<const char*, std::function<void(bool)>>> toggles = {
        {"the object", [&](bool on) { sprite->gameObject()->SetActive(on); }},
        {"the image", [&](bool on) { image->SetEnabled(on); }},
    };
    for (auto& [what, toggle] : toggles) {
        SCOPED_TRACE(what);
        toggle(false);
        Step();
        EXPECT_FALSE(drawn(image));
        toggle(true);
        Step();
        EXPECT_TRUE(drawn(image));
        ExpectRect(ScreenRect(sprite), W - 50 * s, H - 50 * s, W - 10 * s, H - 10 * s);
    }

    // A copy under the small panel, made while that panel sits elsewhere, keeps the anchors, not the place.
    GameObject* copy = GameObject::Instantiate(sprite->gameObject(), small->transform());
    auto* rt = static_cast<RectTransform*>(copy->transform());
    Step();
    EXPECT_TRUE(drawn(copy->GetComponent<Image>()));
    ExpectRect(ScreenRect(rt), 350 * s, 450 * s, 390 * s, 490 * s);
    // Parked inactive, it follows its panel all the same and comes back at the anchors of the panel's new size.
    copy->SetActive(false);
    small->SetSizeDelta({200, 200});
    Step();
    copy->SetActive(true);
    Step();
    ExpectRect(ScreenRect(rt), 250 * s, 350 * s, 290 * s, 390 * s);
}

// The frame loop lays out again only after a change; each kind of change that moves a laid-out object
// is seen by the next frame. A row: A (100 wide), B (50 wide), then a text.
TEST_F(UILayout, FramesLayOutAgainAfterEveryKindOfChange) {
    struct Row {
        RectTransform* group;
        HorizontalLayoutGroup* h;
        RectTransform *a, *b, *text;
        LayoutElement* la;
    };
    auto build = [&] {
        Row r;
        r.group = Group({600, 100});
        r.h = r.group->gameObject()->AddComponent<HorizontalLayoutGroup>();
        r.h->spacing = 10;
        r.h->childForceExpandWidth = false;
        r.a = Child(r.group, "A", {0, 0});
        r.la = r.a->gameObject()->AddComponent<LayoutElement>();
        r.la->preferredWidthValue = 100;
        r.b = Child(r.group, "B", {0, 0});
        r.b->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 50;
        r.text = Child(r.group, "Text", {0, 0});
        r.text->gameObject()->AddComponent<Text>()->SetText("ab");
        return r;
    };
    struct Case {
        const char* what;
        std::function<void(Row&)> change;
        std::function<float(Row&)> textX;  // where the text starts after the change
    };
    const std::vector<Case> cases = {
        {"a size field set directly", [](Row& r) { r.la->preferredWidthValue = 150; }, [](Row&) { return 220.0f; }},
        {"the group's spacing", [](Row& r) { r.h->spacing = 30; }, [](Row&) { return 210.0f; }},
        {"an object turned off", [](Row& r) { r.a->gameObject()->SetActive(false); }, [](Row&) { return 60.0f; }},
        {"a component turned off", [](Row& r) { r.la->SetEnabled(false); }, [](Row&) { return 70.0f; }},
        {"a new sibling order", [](Row& r) { r.text->SetAsFirstSibling(); }, [](Row&) { return 0.0f; }},
        {"an object destroyed", [](Row& r) { Object::Destroy(r.b->gameObject()); }, [](Row&) { return 110.0f; }},
        {"a sibling's size field",
         [](Row& r) { r.b->gameObject()->GetComponent<LayoutElement>()->preferredWidthValue = 80; },
         [](Row&) { return 200.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row row = build();
        Step();
        ASSERT_NEAR(InGroup(row.group, row.text).xMin(), 170.0f, 0.05f);
        Step();  // a frame with no change keeps the layout
        ASSERT_NEAR(InGroup(row.group, row.text).xMin(), 170.0f, 0.05f);
        c.change(row);
        Step(2);  // destruction is at the end of a frame
        EXPECT_NEAR(InGroup(row.group, row.text).xMin(), c.textX(row), 0.05f);
        Object::DestroyImmediate(row.group->gameObject());
    }
}

// A row of a fitted column that comes back, or a copy of one made in it, grows the column and takes its place
// in the next frame; the column's neighbour in the row above keeps its place beside it.
TEST_F(UILayout, FittedColumnsTakeRowsThatComeInPlay) {
    auto* outer = Group({600, 100});
    auto* h = outer->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->childForceExpandWidth = false;
    auto* column = Child(outer, "Column", {0, 0});
    auto* v = column->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->childControlHeight = false;
    v->childForceExpandHeight = false;
    column->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    auto* after = Child(outer, "After", {0, 0});
    after->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 10;
    auto* a = Child(column, "A", {10, 30});
    auto* b = Child(column, "B", {10, 40});
    a->gameObject()->AddComponent<Image>();
    b->gameObject()->AddComponent<Image>();
    Step();
    ASSERT_FLOAT_EQ(column->size().y, 70);
    b->gameObject()->SetActive(false);
    Step();
    EXPECT_FLOAT_EQ(column->size().y, 30);
    b->gameObject()->SetActive(true);
    Step();
    EXPECT_FLOAT_EQ(column->size().y, 70);
    EXPECT_NEAR(InGroup(column, b).yMin(), 30, 0.05f);
    auto* copy = static_cast<RectTransform*>(GameObject::Instantiate(a->gameObject(), column->transform())->transform());
    Step();
    EXPECT_FLOAT_EQ(column->size().y, 100);
    EXPECT_NEAR(InGroup(column, copy).yMin(), 70, 0.05f);
    EXPECT_NEAR(InGroup(outer, after).xMin(), InGroup(outer, column).xMax(), 0.05f);
}

// A text whose size nobody reads (a size override ahead of it) does not move anything when it changes; one
// that a group reads does.
TEST_F(UILayout, TextChangesReachLayoutOnlyThroughTheSizesItReads) {
    auto* g = Group({600, 100});
    auto* h = g->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->childForceExpandWidth = false;
    auto* label = Child(g, "Label", {0, 0});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetText("12");
    auto* after = Child(g, "After", {0, 0});
    after->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 10;
    Step();
    float start = InGroup(g, after).xMin();
    text->SetText("12345678");
    Step();
    EXPECT_GT(InGroup(g, after).xMin(), start + 1.0f);
    auto* fixed = label->gameObject()->AddComponent<LayoutElement>();
    fixed->preferredWidthValue = 200;
    Step();
    EXPECT_NEAR(InGroup(g, after).xMin(), 200.0f, 0.05f);
    text->SetText("1");
    Step();
    EXPECT_NEAR(InGroup(g, after).xMin(), 200.0f, 0.05f);
}

}  // namespace
}  // namespace engine::testing
