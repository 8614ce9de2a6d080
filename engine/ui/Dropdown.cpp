/*
 * Holds the options and one chosen index, mirrors the chosen text into the caption, and builds the
 * open list as new UI objects at each Show. Calls from code and clicks on a row both end in Set,
 * the one place that notifies listeners. Being open is nothing more than the references to the
 * list and its blocker, which Show fills and Hide clears.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace engine {

namespace {
// Above every screen canvas the game sets up.
constexpr int LIST_SORT_ORDER = 30000;
}  // namespace

void Dropdown::SetCaptionText(Text* t) {
    _caption = t;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) _options.push_back({t});
    RefreshShownValue();
}
// The index goes back to 0 without notifying, even when another option was chosen.
void Dropdown::ClearOptions() {
    _options.clear();
    _value = 0;
    RefreshShownValue();
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

// Indices outside the list are pulled in: with 3 options, 7 becomes 2 and -1 becomes 0. Setting
// the present value again rewrites the caption but does not notify.
void Dropdown::Set(int v, bool notify) {
    v = _options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(_options.size()) - 1);
    if (v == _value) {
        RefreshShownValue();
        return;
    }
    _value = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(_value);
}

// Relies on _value lying inside _options unless the list is empty, which Set and ClearOptions
// ensure.
void Dropdown::RefreshShownValue() {
    if (Text* t = _caption.get())
        t->SetText(_options.empty() ? std::string() : _options[static_cast<size_t>(_value)].text);
}

void Dropdown::OnPointerClick(PointerEventData& d) {
    if (d.button != PointerButton::Left || !IsInteractable()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable() || _options.empty()) return;
    Canvas* rootCanvas = Canvas::RootCanvasOf(transform());
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!rootCanvas || !self) return;

    // A full-screen catcher under the list: a press anywhere else closes it.
    GameObject* blocker = CreateUIObject("Blocker", rootCanvas->transform());
    auto* brt = static_cast<RectTransform*>(blocker->transform());
    brt->SetAnchors(Vector2::zero(), Vector2::one());
    brt->SetSizeDelta(Vector2::zero());
    brt->SetAnchoredPosition(Vector2::zero());
    auto* bc = blocker->AddComponent<Canvas>();
    bc->overrideSorting = true;
    // One below the list, so the rows at 30000 are hit before the blocker at 29999.
    bc->sortingOrder = LIST_SORT_ORDER - 1;
    // Invisible but still a graphic: hit tests walk graphics only, so without it presses would
    // fall through.
    blocker->AddComponent<Image>()->SetColor(Color::clear());
    // The click handlers hold a Ref instead of this, so a click that comes after the dropdown is
    // destroyed does nothing.
    Ref<Dropdown> me(this);
    blocker->AddComponent<Button>()->onClick.AddListener([me] {
        if (Dropdown* d = me.get()) d->Hide();
    });
    _blocker = blocker;

    GameObject* list = CreateUIObject("Dropdown List", transform());
    auto* lrt = static_cast<RectTransform*>(list->transform());
    float height = itemHeight * static_cast<float>(_options.size());
    // Anchored to the dropdown's bottom edge with the pivot at its own top, the list hangs below
    // at the same width. Three rows of 60 make it 180 high.
    lrt->SetAnchors(Vector2(0, 0), Vector2(1, 0));
    lrt->SetPivot(Vector2(0.5f, 1.0f));
    lrt->SetSizeDelta(Vector2(0, height));
    lrt->SetAnchoredPosition(Vector2::zero());
    auto* lc = list->AddComponent<Canvas>();
    lc->overrideSorting = true;
    lc->sortingOrder = LIST_SORT_ORDER;
    list->AddComponent<Image>()->SetColor(listColor);
    for (size_t i = 0; i < _options.size(); ++i) {
        GameObject* item = CreateUIObject("Item " + std::to_string(i), list->transform());
        auto* irt = static_cast<RectTransform*>(item->transform());
        // Row 2 at height 60 starts 120 below the top. The horizontal anchors are then spread over
        // the full width, keeping the vertical ones set here.
        irt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, itemHeight * static_cast<float>(i), itemHeight);
        irt->SetAnchorMin(Vector2(0, irt->anchorMin().y));
        irt->SetAnchorMax(Vector2(1, irt->anchorMax().y));
        irt->SetSizeDelta(Vector2(0, itemHeight));
        auto* bg = item->AddComponent<Image>();
        bg->SetColor(i == static_cast<size_t>(_value) ? Color(0.85f, 0.85f, 0.85f, 1) : listColor);
        int index = static_cast<int>(i);
        item->AddComponent<Button>()->onClick.AddListener([me, index] {
            if (Dropdown* d = me.get()) {
                // Value first, then close: listeners of onValueChanged still find the list
                // expanded.
                d->SetValue(index);
                d->Hide();
            }
        });
        GameObject* label = CreateUIObject("Item Label", item->transform());
        auto* trt = static_cast<RectTransform*>(label->transform());
        trt->SetAnchors(Vector2::zero(), Vector2::one());
        trt->SetSizeDelta(Vector2(-20, 0));
        trt->SetAnchoredPosition(Vector2::zero());
        auto* t = label->AddComponent<Text>();
        t->raycastTarget = false;
        t->SetFontSize(itemFontSize);
        t->SetColor(itemTextColor);
        t->SetAlignment(TextAnchor::MiddleLeft);
        t->SetSupportRichText(false);
        t->SetText(_options[i].text);
    }
    _list = list;
}

void Dropdown::Hide() {
    // Closing may be asked from inside the list's own click: hide now, free at the end of the frame.
    for (GameObject* go : {_list.get(), _blocker.get()}) {
        if (!go) continue;
        go->SetActive(false);
        Object::Destroy(go);
    }
    // Cleared at once, so IsExpanded is false and Show can build a new list before the old objects
    // are freed.
    _list = nullptr;
    _blocker = nullptr;
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The blocker sits under the root canvas, not under the dropdown, so it would otherwise stay
    // active and keep catching presses.
    Hide();
}

}  // namespace engine
