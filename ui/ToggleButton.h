// An on/off switch drawn as a frame and a checkmark: the frame takes the colour of the state and the
// checkmark slides to the right end (on) or the left end (off), over 0.25 s when toggled.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace farm {

class ToggleButton : public engine::Component {
public:
    ENGINE_COMPONENT(ToggleButton)
    static constexpr float TOGGLE_DURATION = 0.25f;

    engine::Color Active = engine::Color::white(), Desactive = engine::Color::white();
    engine::Ref<engine::Image> Frame;
    engine::Ref<engine::RectTransform> Checkmark;
    bool State = false;
    // The checkmark's travel from the centre, taken from its place at start.
    float maxPosCheckmark = 0;

    void Start() override;
    // Flips the state and animates to it; a toggle during the animation replaces it.
    void Toggle();
    // Ends on state: at once with instant, else animated.
    void SetState(bool state, bool instant);
};

}  // namespace farm
