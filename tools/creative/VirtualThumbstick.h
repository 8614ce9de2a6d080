// The creative panel's on-screen controls: a thumbstick whose knob is dragged within a circle and gives a
// two-axis value in -1..1, the state of eight press-and-hold buttons, and the tab bar that switches the
// panel between its main and settings tabs. They only hold state and raise events; the creative camera
// reads them. Positions are screen pixels (the panel lies on a screen canvas).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"

namespace CreativeCamera {

enum class Tab { Main = 0, Settings = 1 };

// The knob: takes pointer presses and releases, tinted red while held.
class Stick : public engine::Component, public engine::IEventHandler {
public:
    ENGINE_COMPONENT(Stick)
    using OnStickInteracted = engine::Event<engine::PointerEventData&>;

    OnStickInteracted onStickDown;
    OnStickInteracted onStickUp;

    void Start() override;
    uint32_t HandledEvents() const override { return engine::EVT_POINTER_DOWN | engine::EVT_POINTER_UP; }
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnPointerDown(engine::PointerEventData& data) override;

private:
    engine::Ref<engine::Image> _image;
};

class VirtualThumbstick : public engine::Component {
public:
    ENGINE_COMPONENT(VirtualThumbstick)

    float _radius = 60;
    engine::Ref<Stick> _stick;

    engine::Vector2 Value() const { return _value; }
    bool IsDown() const { return _down; }

    bool LeftYawButtonIsDown = false;
    bool RightYawButtonIsDown = false;
    bool UpPitchButtonIsDown = false;
    bool DownPitchButtonIsDown = false;
    bool ForwardButtonIsDown = false;
    bool BackwardButtonIsDown = false;
    bool MoveUpButtonIsDown = false;
    bool MoveDownButtonIsDown = false;

    void LeftYawButtonDown(bool down) { LeftYawButtonIsDown = down; }
    void RightYawButtonDown(bool down) { RightYawButtonIsDown = down; }
    void UpPitchButtonDown(bool down) { UpPitchButtonIsDown = down; }
    void DownPitchButtonDown(bool down) { DownPitchButtonIsDown = down; }
    void ForwardButtonDown(bool down) { ForwardButtonIsDown = down; }
    void BackwardButtonDown(bool down) { BackwardButtonIsDown = down; }
    void MoveUpButtonDown(bool down) { MoveUpButtonIsDown = down; }
    void MoveDownButtonDown(bool down) { MoveDownButtonIsDown = down; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The stick's value for a drag `d` from the rest position within radius `r`: per axis 2 x
    // InverseLerp(-r, r, d) - 1, so each axis is clamped on its own (not to the unit circle).
    static engine::Vector2 ValueOfDrag(engine::Vector2 d, float r);

private:
    void PutKnobAtRest();

    engine::Vector2 _startPos;
    engine::Vector2 _value;
    bool _down = false;
    int _downListener = 0, _upListener = 0;
};

class TabsManager : public engine::Component {
public:
    ENGINE_COMPONENT(TabsManager)
    using OnTabButtonClicked = engine::Event<Tab>;

    OnTabButtonClicked onTabButtonClicked;
    // In tab order: index 0 is the main tab.
    std::vector<engine::Ref<engine::Button>> TabsButtons;

    void Start() override;
    void ButtonClicked(int tabIdx);

    static constexpr float ACTIVE_ALPHA = 0.55f, INACTIVE_ALPHA = 0.35f;

private:
    void ActivateTabButton(engine::Button* b);
};

// The pointer the panel's controls follow: the first touch on a touch screen, else the mouse.
engine::Vector2 PointerPosition();

}  // namespace CreativeCamera
