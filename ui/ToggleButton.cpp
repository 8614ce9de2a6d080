/*
 * Keeps a boolean and its picture in step, either at once or through tweens. Start measures how
 * far the checkmark travels and draws the initial state; afterwards Toggle flips and animates, and
 * SetState either jumps or goes through Toggle. Both paths kill running tweens first, so two
 * animations never pull on the same part.
 */
#include "ui/ToggleButton.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/ui/UITweens.h"

namespace farm {

using namespace engine;

void ToggleButton::Start() {
    // The sign is dropped, so a checkmark placed at x = -30 or x = 30 gives 30: on is drawn at 30,
    // off at -30.
    if (Checkmark) maxPosCheckmark = std::fabs(Checkmark->anchoredPosition().x);
    SetState(State, true);
}

void ToggleButton::SetState(bool state, bool instant) {
    if (!instant) {
        // Toggle flips State, so it is set to the opposite first: asking for true stores false,
        // and Toggle turns it into true. The animation is started even when the switch already had
        // that state.
        State = !state;
        Toggle();
        return;
    }
    // A running animation would carry the switch away from the state set here.
    if (Frame) Tweens::Kill(Frame.get());
    if (Checkmark) Tweens::Kill(Checkmark.get());
    State = state;
    if (Frame) Frame->SetColor(State ? Active : Desactive);
    if (Checkmark) Checkmark->SetAnchoredPosition({State ? maxPosCheckmark : -maxPosCheckmark, 0});
}

void ToggleButton::Toggle() {
    if (Frame) Tweens::Kill(Frame.get());
    if (Checkmark) Tweens::Kill(Checkmark.get());
    State = !State;
    if (Frame) DOColor(Frame.get(), State ? Active : Desactive, TOGGLE_DURATION);
    if (Checkmark)
        DOAnchorPosX(Checkmark.get(), State ? maxPosCheckmark : -maxPosCheckmark, TOGGLE_DURATION)
            .SetLink(Checkmark->gameObject());
}

namespace {
const auto TOGGLE_BUTTON = reflect::Class<ToggleButton>("ToggleButton")
                               .Base<Component>()
                               .Field("Active", &ToggleButton::Active)
                               .Field("Desactive", &ToggleButton::Desactive)
                               .Field("Frame", &ToggleButton::Frame)
                               .Field("Checkmark", &ToggleButton::Checkmark)
                               .Field("State", &ToggleButton::State)
                               .Field("maxPosCheckmark", &ToggleButton::maxPosCheckmark)
                               .Method("Toggle", &ToggleButton::Toggle)
                               .Method("SetState", &ToggleButton::SetState)
                               .Params({"state", "instant"});
}  // namespace

}  // namespace farm
