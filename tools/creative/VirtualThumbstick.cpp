// Sections: pointer, knob, thumbstick, tabs, registration.
#include "tools/creative/VirtualThumbstick.h"

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/Builder.h"
#include "engine/ui/RectTransform.h"

namespace CreativeCamera {

using namespace engine;

// ---- pointer ----

Vector2 PointerPosition() {
    // Touch 0 wins while a touch exists, so the mouse is read only when there is none.
    if (Input::touchCount() > 0) return Input::GetTouch(0).position;
    Vector3 m = Input::mousePosition();
    return {m.x, m.y};
}

// ---- knob ----

void Stick::Start() { _image = GetComponent<Image>(); }

// Listeners run before the tint, and they run even when Start found no Image on this object.
void Stick::OnPointerDown(PointerEventData& data) {
    onStickDown.Invoke(data);
    if (_image) _image->SetColor(Color(1, 0, 0, 1));
}

void Stick::OnPointerUp(PointerEventData& data) {
    onStickUp.Invoke(data);
    if (_image) _image->SetColor(Color(1, 1, 1, 1));
}

// ---- thumbstick ----

void VirtualThumbstick::PutKnobAtRest() {
    // A missing stick gives a null knob and nothing moves. The anchored position is relative to
    // the anchors, so zero is the rest place wherever the panel lies.
    if (RectTransform* knob = _stick ? RectTransform::Of(_stick->transform()) : nullptr)
        knob->SetAnchoredPosition({0, 0});
}

// The knob goes to rest before its position is read, because _startPos is the centre from which
// Update measures each drag.
void VirtualThumbstick::Start() {
    PutKnobAtRest();
    _value = {0, 0};
    if (!_stick) return;
    Vector3 p = _stick->transform()->position();
    _startPos = {p.x, p.y};
    // Both listeners capture this, so their ids are kept for OnDestroy to remove them; otherwise
    // the stick could call into a destroyed thumbstick.
    _downListener = _stick->onStickDown.AddListener([this](PointerEventData&) { _down = true; });
    _upListener = _stick->onStickUp.AddListener([this](PointerEventData&) {
        _down = false;
        PutKnobAtRest();
    });
}

void VirtualThumbstick::OnDestroy() {
    if (!_stick) return;
    _stick->onStickDown.RemoveListener(_downListener);
    _stick->onStickUp.RemoveListener(_upListener);
}

// With r = 60, a drag of (30, -90) gives x = 2 * 0.75 - 1 = 0.5, and y is clamped to -1.
Vector2 VirtualThumbstick::ValueOfDrag(Vector2 d, float r) {
    return {2 * Mathf::InverseLerp(-r, r, d.x) - 1, 2 * Mathf::InverseLerp(-r, r, d.y) - 1};
}

void VirtualThumbstick::Update() {
    if (!_down || !_stick) {
        _value = {0, 0};
        return;
    }
    Vector2 pointer = PointerPosition();
    Vector2 d = pointer - _startPos;
    float r = _radius;
    // Only the knob is held to the circle; the value below uses the raw drag. With r = 60, a drag
    // of (100, 100) puts the knob about 42 pixels out on each axis, yet the value is (1, 1).
    Vector2 knob = d.sqrMagnitude() < r * r ? pointer : _startPos + d.normalized() * r;
    float z = _stick->transform()->position().z;
    _stick->transform()->SetPosition(Vector3(knob.x, knob.y, z));
    _value = ValueOfDrag(d, r);
}

// ---- tabs ----

void TabsManager::Start() {
    // Only listeners added before this Start hear the initial Main tab.
    onTabButtonClicked.Invoke(Tab::Main);
    ActivateTabButton(TabsButtons.empty() ? nullptr : TabsButtons[0].get());
}

void TabsManager::ButtonClicked(int tabIdx) {
    onTabButtonClicked.Invoke(static_cast<Tab>(tabIdx));
    // The highlight follows the event system's selected object, not tabIdx. If that object is
    // missing or has no Button, the tints stay as they were.
    GameObject* selected = EventSystem::currentSelectedGameObject();
    ActivateTabButton(selected ? selected->GetComponent<Button>() : nullptr);
}

void TabsManager::ActivateTabButton(Button* b) {
    if (!b) return;
    for (const auto& button : TabsButtons) {
        if (!button) continue;
        Graphic* image = button->targetGraphic();
        // A button without a target graphic falls back to the Image on its own object.
        if (!image) image = button->GetComponent<Image>();
        if (image) image->SetColor(Color(0, 0, 0, button.get() == b ? ACTIVE_ALPHA : INACTIVE_ALPHA));
    }
}

// ---- registration ----

namespace {
const auto STICK = reflect::Class<Stick>("CreativeCamera.Stick").Base<Component>();
const auto THUMBSTICK = reflect::Class<VirtualThumbstick>("CreativeCamera.VirtualThumbstick")
                            .Base<Component>()
                            .Field("_radius", &VirtualThumbstick::_radius)
                            .Field("_stick", &VirtualThumbstick::_stick);
const auto TABS = reflect::Class<TabsManager>("CreativeCamera.TabsManager").Base<Component>();
}  // namespace

}  // namespace CreativeCamera
