// Scroll views, toggles, sliders, input fields, dropdowns and the UI tweens, headless.
#include <gtest/gtest.h>

#include "engine/time/Time.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "tests/engine/ui/UITestSupport.h"

namespace engine::testing {
namespace {

// A 400 x 400 unit vertical scroll view (200 px, lower-left corner at (100, 100) px) over content 1000 high.
class UIScroll : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        GameObject* view = CreateUIObject("Scroll View", root()->transform());
        // At half scale the view covers 100 to 300 px on both axes, which the pointer positions in
        // the tests below rely on.
        Place(view, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {400, 400});
        view->AddComponent<Image>();
        view->AddComponent<Mask>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        GameObject* c = CreateUIObject("Content", view->transform());
        // Anchored and pivoted at the top edge, so anchoredPosition().y is the distance scrolled:
        // 0 at the top, 1000 - 400 = 600 at the bottom.
        content = Place(c, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
        scroll->SetContent(content);
        GameObject* item = CreateUIObject("Item", c->transform());
        // Covers 500 to 600 units below the content's top, so it starts out beyond the 400-unit
        // view.
        Place(item, {0, 1}, {1, 1}, {0.5f, 1}, {0, -500}, {0, 100});
        item->AddComponent<Image>();
        button = item->AddComponent<Button>();
        Canvas::ForceUpdateCanvases();
    }
    // Takes pixels and needs at least one step to move. Each step is a frame, and the last one
    // lands exactly on the end point, so the distance dragged does not depend on the step count.
    void Drag(Vector2 from, Vector2 to, int steps) {
        Press(from);
        for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
        Release();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* button = nullptr;
};

TEST_F(UIScroll, ClampedDragStopsAtTheEnds) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // Without inertia the content rests where the release leaves it, which makes exact positions
    // testable.
    scroll->inertia = false;
    // Dragging down at the top: nothing to show above.
    Drag({200, 250}, {200, 150}, 4);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.0f);
    // Up by 50 px = 100 units.
    Drag({200, 150}, {200, 200}, 4);
    EXPECT_NEAR(content->anchoredPosition().y, 100.0f, 0.01f);
    // The normalized position runs from 1 at the top to 0 at the bottom, here 1 - 100 / 600 =
    // 0.833.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 100.0f / 600.0f, 1e-4f);
    // Far past the bottom: content 1000 - view 400 = 600 at most.
    Drag({200, 110}, {200, 290}, 6);
    // One drag inside the 200 px view cannot cover the range: 180 px is 360 units, giving 100 +
    // 360 = 460. The second would reach 820 and is held at 600.
    Drag({200, 110}, {200, 290}, 6);
    EXPECT_NEAR(content->anchoredPosition().y, 600.0f, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(content->anchoredPosition().y, 300.0f, 0.01f);
}

TEST_F(UIScroll, ElasticOverscrollSpringsBackAndInertiaCoasts) {
    // Inertia is off for the first half so that the spring alone moves the content after release.
    // The movement type is left at its default.
    scroll->inertia = false;
    Drag({200, 250}, {200, 150}, 4);
    float over = content->anchoredPosition().y;
    EXPECT_LT(over, 0.0f);  // pulled past the top, against resistance
    // The pointer went down 100 px, or 200 units. Resistance must keep the content short of that
    // full distance.
    EXPECT_GT(over, -200.0f);
    StepSeconds(1.0);
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);

    scroll->inertia = true;
    Press({200, 150});
    // Five equal moves of 10 px give the content a steady upward speed that inertia can carry on
    // after the release.
    for (int i = 1; i <= 5; ++i) MoveTo({200, 150.0f + 10.0f * i});
    Release();
    float released = content->anchoredPosition().y;
    StepSeconds(0.5);
    EXPECT_GT(content->anchoredPosition().y, released + 10.0f);
    // Coasting must not run past the bottom at 600; the extra half unit allows for a small
    // overshoot.
    EXPECT_LE(content->anchoredPosition().y, 600.5f);
}

TEST_F(UIScroll, ButtonsInTheContentClickOnlyWithoutADragAndMaskClipsHits) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // The item is 500 units below the top: outside the view, hidden by the mask.
    Click({200, 250 - 250});
    // The view's lower edge is at 100 px and the item spans 0 to 50 px, so this point is on the
    // item's rectangle and just the mask keeps it from being hit.
    EXPECT_FALSE(EventSystem::IsPointerOverUI({200, 40}));
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    scroll->SetVerticalNormalizedPosition(1.0f - 300.0f / 600.0f);  // item now 200 units from the top
    Canvas::ForceUpdateCanvases();
    // The view's top is at 300 px and the item starts 100 px below it, so 175 px is the middle of
    // its 50 px height.
    Click({200, 300 - 100 - 25});
    // A count of one also shows that the earlier click on the masked item never reached the
    // button.
    EXPECT_EQ(clicks, 1);
    // Press and release both fall on the button, so it is the drag in between that must cancel the
    // click.
    Drag({200, 175}, {200, 195}, 2);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIScroll, CrossAxisDragsGoToTheOuterView) {
    GameObject* strip = CreateUIObject("Strip", content->transform());
    // The strip fills the top 200 units of the content, 200 to 300 px on screen, so both drags
    // below start on it.
    Place(strip, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200});
    strip->AddComponent<Image>();
    auto* inner = strip->AddComponent<ScrollRect>();
    inner->vertical = false;
    inner->forwardCrossAxisDrags = true;
    GameObject* row = CreateUIObject("Row", strip->transform());
    // The row is 1200 units wide in a 400-unit strip, which leaves 800 units to scroll sideways.
    inner->SetContent(Place(row, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {1200, 0}));
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    inner->movementType = ScrollRect::MovementType::Clamped;
    inner->inertia = false;
    Canvas::ForceUpdateCanvases();
    Drag({200, 250}, {200, 280}, 3);  // vertical, on the strip
    // The 30 px of vertical travel becomes 60 units on the outer view, although the press landed
    // on the inner one.
    EXPECT_NEAR(content->anchoredPosition().y, 60.0f, 0.01f);
    // The outer scroll has raised the strip by 30 px, so y = 250 is still on it. The 2 px of
    // vertical drift must not hand this drag to the outer view.
    Drag({250, 250}, {200, 252}, 3);  // horizontal stays on the strip
    EXPECT_NEAR(inner->content()->anchoredPosition().x, -100.0f + 0.0f, 0.01f);
}

using UIWidgets = UIFixture;

TEST_F(UIWidgets, ToggleGroupKeepsOneOn) {
    auto* group = canvasObject->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        GameObject* go = CreateUIObject("T" + std::to_string(i), root()->transform());
        go->AddComponent<Image>();
        auto* t = go->AddComponent<Toggle>();
        // The starting state is set before the toggle joins the group and gets its listener, so
        // the log begins empty with toggle 0 on.
        t->SetIsOnWithoutNotify(i == 0);
        t->SetGroup(group);
        // The index is captured by value because the listener runs after the loop has ended.
        t->onValueChanged.AddListener(
            [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    toggles[2]->SetIsOn(true);
    // The old toggle reports off before the new one reports on. Toggle 1 did not change and so is
    // silent.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "2+"}));
    toggles[2]->SetIsOn(false);  // the last one on stays on
    EXPECT_TRUE(toggles[2]->isOn());
    // With this flag set, the same call that was refused above may leave the group with none on.
    group->allowSwitchOff = true;
    toggles[2]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UIWidgets, SliderClampsRoundsAndFollowsThePointer) {
    GameObject* go = CreateUIObject("Slider", root()->transform());
    Place(go, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {400, 40});  // 100..300 px wide
    go->AddComponent<Image>();
    auto* slider = go->AddComponent<Slider>();
    GameObject* fill = CreateUIObject("Fill", go->transform());
    slider->SetFillRect(static_cast<RectTransform*>(fill->transform()));
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider->SetValue(3.6f);
    slider->SetValue(42);
    slider->SetValue(std::nanf(""));
    // 3.6 rounds to 4 and 42 is clamped to 10. NaN raises no event, so there is no third entry.
    EXPECT_EQ(seen, (std::vector<float>{4, 10}));
    Press({150, 110});                       // a quarter along
    EXPECT_FLOAT_EQ(slider->value(), 2.0f);  // 2.5 rounds to even
    // 250 px is three quarters along the 100 to 300 px track: 7.5, which rounds to the even 8.
    MoveTo({250, 110});
    Release();
    EXPECT_FLOAT_EQ(slider->value(), 8.0f);
    // The fill follows the rounded value, 8 / 10, and not the pointer's 0.75.
    EXPECT_FLOAT_EQ(slider->fillRect()->anchorMax().x, 0.8f);
}

TEST_F(UIWidgets, InputFieldTakesTypedTextWithinItsRules) {
    GameObject* go = CreateUIObject("Name", root()->transform());
    // On screen the field spans 100 to 300 px across and 100 to 140 px up, so a click at (150,
    // 120) focuses it.
    Place(go, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {400, 80});
    go->AddComponent<Image>();
    auto* field = go->AddComponent<InputField>();
    auto* label = CreateUIObject("Text", go->transform())->AddComponent<Text>();
    field->SetTextComponent(label);
    field->characterLimit = 5;
    std::string ended;
    field->onEndEdit.AddListener([&](const std::string& s) { ended = s; });

    Click({150, 120});
    ASSERT_TRUE(field->isFocused());
    Input::Inject::Text("ab\x01<b>cdé");
    Step();
    EXPECT_EQ(field->text(), "ab<b>");  // control bytes dropped, five code points kept
    Input::Inject::KeyDown(KeyCode::Backspace);
    Step();
    // The Backspace release and the Return press are injected together and share the next frame.
    Input::Inject::KeyUp(KeyCode::Backspace);
    Input::Inject::KeyDown(KeyCode::Return);
    Step();
    Input::Inject::KeyUp(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    // Backspace removed the closing bracket, and Return ended the edit with what was left.
    EXPECT_EQ(ended, "ab<b");
    EXPECT_EQ(label->text(), "ab<b");
    // Typed markup has to appear as plain characters, so the field turns rich text off on its
    // label.
    EXPECT_FALSE(label->supportRichText());

    field->contentType = InputField::ContentType::IntegerNumber;
    // The content type also filters text set from code: the letter is dropped, and the four
    // characters left fit the limit of five.
    field->SetText("-12a3");
    EXPECT_EQ(field->text(), "-123");
    // A press elsewhere ends the edit.
    Click({150, 120});
    EXPECT_TRUE(field->isFocused());
    Click({500, 900});
    EXPECT_FALSE(field->isFocused());
}

TEST_F(UIWidgets, DropdownListPicksAValueAndClosesOnAPressOutside) {
    GameObject* go = CreateUIObject("Language", root()->transform());
    Place(go, {0, 0}, {0, 0}, {0, 0}, {200, 1000}, {400, 60});
    go->AddComponent<Image>();
    auto* dd = go->AddComponent<Dropdown>();
    auto* caption = CreateUIObject("Label", go->transform())->AddComponent<Text>();
    dd->SetCaptionText(caption);
    dd->AddOptions({"English", "Français", "日本語"});
    std::vector<int> picked;
    dd->onValueChanged.AddListener([&](int v) { picked.push_back(v); });
    // Adding options refreshes the caption at once, before anything is picked.
    EXPECT_EQ(caption->text(), "English");

    // The dropdown spans 500 to 530 px in height, so 515 is its middle.
    Click({150, 515});
    ASSERT_TRUE(dd->IsExpanded());
    // Rows of 60 units (30 px) hang below the dropdown's bottom edge at 500 px.
    Click({150, 500 - 30 * 2 - 15});
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(picked, (std::vector<int>{2}));
    EXPECT_EQ(caption->text(), "日本語");

    Click({150, 515});
    ASSERT_TRUE(dd->IsExpanded());
    Click({500, 100});
    EXPECT_FALSE(dd->IsExpanded());
    // Closing by a press outside picks nothing, so the earlier pick is still the sole event.
    EXPECT_EQ(picked.size(), 1u);
    dd->SetValue(99);
    // An index past the end leaves the value at 2, the last of the three options.
    EXPECT_EQ(dd->value(), 2);
}

TEST_F(UIWidgets, TweensMoveFadeAndFillAndDieWithTheirTarget) {
    GameObject* go = CreateUIObject("Bar", root()->transform());
    auto* rt = static_cast<RectTransform*>(go->transform());
    auto* image = go->AddComponent<Image>();
    image->SetType(Image::Type::Filled);
    image->SetFillAmount(0.0f);
    auto* group = go->AddComponent<CanvasGroup>();
    DOAnchorPos(rt, {100, 50}, 0.5f).SetEase(Ease::Linear);
    DOFillAmount(image, 1.0f, 0.5f).SetEase(Ease::Linear);
    // This fades the group's alpha, not the image's, so it does not compete with the colour tween
    // on the image.
    DOFade(group, 0.0f, 0.5f).SetEase(Ease::Linear);
    DOColor(image, Color::red(), 0.5f).SetEase(Ease::Linear);
    StepSeconds(0.25);
    // Half of 0.5 seconds at linear speed gives half of each range. The tolerance covers frame
    // steps: 4 units is 0.02 seconds of travel at 200 units per second.
    EXPECT_NEAR(rt->anchoredPosition().x, 50.0f, 4.0f);
    EXPECT_NEAR(image->fillAmount(), 0.5f, 0.05f);
    EXPECT_NEAR(group->alpha, 0.5f, 0.05f);
    // The total is now 0.55 seconds, past the end of all four tweens, so the end values must be
    // met exactly and not overshot.
    StepSeconds(0.3);
    EXPECT_EQ(rt->anchoredPosition(), Vector2(100, 50));
    EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(image->color(), Color::red());

    DOFade(image, 0.0f, 1.0f);
    EXPECT_TRUE(Tweens::IsTweening(image));
    Object::Destroy(go);
    Step(2);
    // The one-second fade was still running when its target was destroyed. Zero also requires the
    // four finished tweens to have been removed.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
}  // namespace engine::testing
