// Widgets the player presses: the shared base (interactable, colour tint of a target graphic), Button,
// Toggle (with optional groups) and Slider.
#pragma once

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;  // seconds of real time
};

class Selectable : public Component, public IEventHandler {
public:
    enum class Transition { None, ColorTint };
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    Selectable() = default;
    Selectable(const Selectable&) = default;

    bool interactable() const { return _interactable; }
    void SetInteractable(bool v);
    // Interactable, enabled, active and not inside a non-interactable canvas group.
    bool IsInteractable() const;

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Graphic* targetGraphic() const { return _targetGraphic.get(); }
    void SetTargetGraphic(Graphic* g);
    State currentState() const;
    // For widgets built on this one: whether the pointer holds it down, or hovers over it.
    bool IsPressed() const { return _pressed && IsInteractable(); }
    bool IsHighlighted() const { return _hovered && IsInteractable(); }

    uint32_t HandledEvents() const override {
        return EVT_POINTER_ENTER | EVT_POINTER_EXIT | EVT_POINTER_DOWN | EVT_POINTER_UP | EVT_SELECT | EVT_DESELECT;
    }
    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnSelect(PointerEventData&) override;
    void OnDeselect(PointerEventData&) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    void ApplyTransition(bool instant);

private:
    Ref<Graphic> _targetGraphic;
    bool _interactable = true;
    bool _hovered = false, _pressed = false, _selected = false;
    Color _from = Color::white(), _to = Color::white();
    float _fade = 1.0f;  // 0..1 through the current colour fade
};

class Button : public Selectable {
public:
    ENGINE_COMPONENT(Button)
    // Runs on a click (press and release on the button) while it is interactable.
    Event<> onClick;

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | EVT_POINTER_CLICK; }
    void OnPointerClick(PointerEventData& data) override;
    // Clicks the button from code, when it is active and interactable.
    void Press();
};

class Toggle;

// Keeps at most one of its toggles on.
class ToggleGroup : public Component {
public:
    ENGINE_COMPONENT(ToggleGroup)
    // Whether every toggle may be off.
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    void SetAllTogglesOff();
    void Register(Toggle* t);
    void Unregister(Toggle* t);

private:
    std::vector<Ref<Toggle>> _toggles;
};

class Toggle : public Selectable {
public:
    ENGINE_COMPONENT(Toggle)
    Event<bool> onValueChanged;
    // The check mark: shown when on.
    Graphic* graphic() const { return _graphic.get(); }
    void SetGraphic(Graphic* g);
    ToggleGroup* group() const { return _group.get(); }
    void SetGroup(ToggleGroup* g);

    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | EVT_POINTER_CLICK; }
    void OnPointerClick(PointerEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify, bool fromGroup = false);
    void ShowGraphic();
    Ref<Graphic> _graphic;
    Ref<ToggleGroup> _group;
    bool _isOn = true;
};

class Slider : public Selectable {
public:
    ENGINE_COMPONENT(Slider)
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Event<float> onValueChanged;
    Direction direction = Direction::LeftToRight;
    // The fill is stretched from the start to the value; the handle sits at the value.
    RectTransform* fillRect() const { return _fillRect.get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return _handleRect.get(); }
    void SetHandleRect(RectTransform* r);

    float minValue() const { return _min; }
    float maxValue() const { return _max; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool v);
    float value() const { return _value; }
    // Clamped to the range (and rounded with whole numbers); notifies when it changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | EVT_INITIALIZE_DRAG | EVT_DRAG; }
    void OnPointerDown(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }
    void OnDrag(PointerEventData& data) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& data);
    Ref<RectTransform> _fillRect, _handleRect;
    float _min = 0.0f, _max = 1.0f, _value = 0.0f;
    bool _wholeNumbers = false;
};

}  // namespace engine
