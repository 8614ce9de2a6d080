// The game's button: a click gives the UI feedback, raises OnButtonClicked once, then writes the save.
#pragma once

#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace farm {

class CustomButton : public engine::Button {
public:
    ENGINE_COMPONENT(CustomButton)
    CustomButton() = default;
    CustomButton(const CustomButton& other) : engine::Button(other), bump(other.bump) {}

    // Raised once per click, before the save.
    engine::Event<> OnButtonClicked;
    // Punch the button's scale on a click.
    bool bump = true;

    void Awake() override;

private:
    void Clicked();
};

}  // namespace farm
