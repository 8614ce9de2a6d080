#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"

namespace engine {

// ---- Selectable ----

void Selectable::SetInteractable(bool v) {
    if (v == _interactable) return;
    _interactable = v;
    if (!v) _pressed = false;
    ApplyTransition(false);
}

bool Selectable::IsInteractable() const {
    return _interactable && isActiveAndEnabled() && UI::GroupsAllowInteraction(gameObject());
}

void Selectable::SetTargetGraphic(Graphic* g) {
    _targetGraphic = g;
    ApplyTransition(true);
}

Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (_pressed) return State::Pressed;
    if (_hovered) return State::Highlighted;
    if (_selected) return State::Selected;
    return State::Normal;
}

void Selectable::OnPointerEnter(PointerEventData&) {
    _hovered = true;
    ApplyTransition(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
    _hovered = false;
    ApplyTransition(false);
}
void Selectable::OnPointerDown(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    _pressed = true;
    ApplyTransition(false);
}
void Selectable::OnPointerUp(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    _pressed = false;
    // A touch leaves nothing highlighted behind it.
    if (d.pointerId >= 0) _hovered = false;
    ApplyTransition(false);
}
void Selectable::OnSelect(PointerEventData&) {
    _selected = true;
    ApplyTransition(false);
}
void Selectable::OnDeselect(PointerEventData&) {
    _selected = false;
    ApplyTransition(false);
}

void Selectable::Awake() {
    if (!_targetGraphic.get()) _targetGraphic = GetComponent<Graphic>();
}
void Selectable::OnEnable() { ApplyTransition(true); }
void Selectable::OnDisable() {
    _hovered = _pressed = _selected = false;
    if (Graphic* g = _targetGraphic.get()) g->SetTint(Color::white());
}

void Selectable::ApplyTransition(bool instant) {
    Graphic* g = _targetGraphic.get();
    if (!g || transition != Transition::ColorTint) return;
    Color c;
    switch (currentState()) {
        case State::Normal: c = colors.normalColor; break;
        case State::Highlighted: c = colors.highlightedColor; break;
        case State::Pressed: c = colors.pressedColor; break;
        case State::Selected: c = colors.selectedColor; break;
        case State::Disabled: c = colors.disabledColor; break;
    }
    c = c * colors.colorMultiplier;
    if (instant || colors.fadeDuration <= 0.0f) {
        _from = _to = c;
        _fade = 1.0f;
        g->SetTint(c);
        return;
    }
    if (c == _to) return;
    _from = g->tint();
    _to = c;
    _fade = 0.0f;
}

void Selectable::Update() {
    // The groups above may change without telling: keep the disabled look in step with them.
    if (Graphic* g = _targetGraphic.get(); g && transition == Transition::ColorTint) {
        bool disabledNow = currentState() == State::Disabled;
        bool lookDisabled = _to == colors.disabledColor * colors.colorMultiplier;
        if (disabledNow != lookDisabled) ApplyTransition(false);
        if (_fade < 1.0f) {
            _fade = std::min(1.0f, _fade + Time::unscaledDeltaTime() / colors.fadeDuration);
            g->SetTint(Color::Lerp(_from, _to, _fade));
        }
    }
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    Press();
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

// ---- Toggle ----

void ToggleGroup::Register(Toggle* t) {
    for (auto& r : _toggles)
        if (r.get() == t) return;
    _toggles.emplace_back(t);
}
void ToggleGroup::Unregister(Toggle* t) {
    std::erase_if(_toggles, [t](const Ref<Toggle>& r) { return !r.get() || r.get() == t; });
}
void ToggleGroup::NotifyToggleOn(Toggle* on) {
    for (auto& r : _toggles)
        if (Toggle* t = r.get(); t && t != on && t->isOn()) t->Set(false, true, true);
}
bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(_toggles.begin(), _toggles.end(), [](const Ref<Toggle>& r) { return r.get() && r->isOn(); });
}
void ToggleGroup::SetAllTogglesOff() {
    bool old = allowSwitchOff;
    allowSwitchOff = true;
    for (auto& r : _toggles)
        if (Toggle* t = r.get()) t->Set(false, true, true);
    allowSwitchOff = old;
}

void Toggle::SetGraphic(Graphic* g) {
    _graphic = g;
    ShowGraphic();
}
void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = _group.get()) old->Unregister(this);
    _group = g;
    if (g && isActiveAndEnabled()) {
        g->Register(this);
        if (_isOn) g->NotifyToggleOn(this);
    }
}
void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = _group.get()) g->Register(this);
    ShowGraphic();
}
void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = _group.get()) g->Unregister(this);
}
void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify, bool fromGroup) {
    if (on == _isOn) return;
    ToggleGroup* g = _group.get();
    // The last toggle on in a group that needs one stays on.
    if (!on && !fromGroup && g && g->enabled() && !g->allowSwitchOff && isActiveAndEnabled()) return;
    _isOn = on;
    if (on && g && g->enabled() && isActiveAndEnabled()) g->NotifyToggleOn(this);
    ShowGraphic();
    if (notify) onValueChanged.Invoke(_isOn);
}
void Toggle::ShowGraphic() {
    if (Graphic* g = _graphic.get()) g->SetEnabled(_isOn);
}
void Toggle::OnPointerClick(PointerEventData& d) {
    if (d.button != PointerButton::Left || !IsInteractable()) return;
    SetIsOn(!_isOn);
}

// ---- Slider ----

void Slider::SetFillRect(RectTransform* r) {
    _fillRect = r;
    UpdateVisuals();
}
void Slider::SetHandleRect(RectTransform* r) {
    _handleRect = r;
    UpdateVisuals();
}
void Slider::SetMinValue(float v) {
    _min = v;
    Set(_value, true);
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    _max = v;
    Set(_value, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    _wholeNumbers = v;
    Set(_value, true);
    UpdateVisuals();
}
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
    if (std::fabs(_max - _min) < 1e-12f) return 0.0f;
    return Mathf::Clamp01((_value - _min) / (_max - _min));
}
void Slider::SetNormalizedValue(float v) { SetValue(_min + (_max - _min) * Mathf::Clamp01(v)); }

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) return;
    float lo = std::min(_min, _max), hi = std::max(_min, _max);
    v = std::clamp(v, lo, hi);
    if (_wholeNumbers) v = std::nearbyint(v);
    if (v == _value) {
        UpdateVisuals();
        return;
    }
    _value = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(_value);
}

void Slider::UpdateVisuals() {
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float n = normalizedValue();
    if (RectTransform* f = _fillRect.get()) {
        Vector2 mn = Vector2::zero(), mx = Vector2::one();
        if (reverse)
            mn[axis] = 1.0f - n;
        else
            mx[axis] = n;
        f->SetAnchors(mn, mx);
    }
    if (RectTransform* h = _handleRect.get()) {
        Vector2 mn = Vector2::zero(), mx = Vector2::one();
        float at = reverse ? 1.0f - n : n;
        mn[axis] = mx[axis] = at;
        h->SetAnchors(mn, mx);
    }
}

void Slider::UpdateDrag(const PointerEventData& d) {
    // Measured in the handle's area (the handle's parent), else the slider itself.
    RectTransform* area = nullptr;
    if (RectTransform* h = _handleRect.get()) area = dynamic_cast<RectTransform*>(h->parent());
    if (!area && _fillRect.get()) area = dynamic_cast<RectTransform*>(_fillRect->parent());
    if (!area) area = dynamic_cast<RectTransform*>(transform());
    if (!area) return;
    Vector2 local;
    if (!area->ScreenPointToLocalPoint(d.position, local)) return;
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    Rect r = area->rect();
    float len = r.size()[axis];
    if (len <= 0.0f) return;
    float t = Mathf::Clamp01((local[axis] - r.min()[axis]) / len);
    SetNormalizedValue(reverse ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& d) {
    Selectable::OnPointerDown(d);
    if (d.button != PointerButton::Left || !IsInteractable()) return;
    UpdateDrag(d);
}
void Slider::OnDrag(PointerEventData& d) {
    if (d.button != PointerButton::Left || !IsInteractable()) return;
    UpdateDrag(d);
}

}  // namespace engine
