// The game's button: pointer events reach it through the event trigger of its object (a release calls
// OnClick, a press OnButtonDown). A click with handlers runs them and then saves the game; a click
// gives the standard click feedback. Clickable and unclickable states have their own colours, and an
// unclickable button takes no pointer events at all. The ads' button derives from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/GameButton.h"

namespace farm {

class CustomButton : public GameButton {
public:
    ENGINE_COMPONENT(CustomButton)
    using ButtonclickedDelegate = std::function<void()>;

    // Give the standard click feedback after a click.
    bool OnClickRippleFeedback = true;
    // Recolour the button when its clickable state changes.
    bool RefreshColors = true;
    engine::Ref<engine::Text> LabelText;
    // Take the label's colour when the state changes.
    std::vector<engine::Ref<engine::Image>> imagesToDeActivate;

protected:
    // ButtonImage, else the image of the button's own object (set at creation).
    engine::Ref<engine::Image> _bgImage;

public:
    // Its transform is the one the click feedback gets.
    engine::Ref<engine::Image> ButtonImage;

protected:
    engine::Ref<engine::EventTrigger> _eventTrigger;
    bool _IsClickable = true;

public:
    // Click handlers: no arguments, no result.
    engine::Event<> OnButtonClicked;
    engine::Color ActiveColor = engine::Color::white(), UnactiveColor = engine::Color::white();
    engine::Color ButtonTextActiveColor = engine::Color::black(), ButtonTextInactiveColor = engine::Color::black();
    engine::Color ActiveBevelColor = engine::Color::grey(), UnactiveBevelColor = engine::Color::grey();

    void Init(const std::string& label);

    bool IsClickable() const { return _IsClickable; }
    // Stores the state and refreshes the look, only when it changes.
    void SetIsClickable(bool value);

    // The click: the handlers and then the save when there are handlers, then the feedback.
    void OnClick() override;
    // The press; nothing here.
    virtual void OnButtonDown() {}
    // Wires the event trigger: pointer-up clicks, pointer-down presses.
    void Awake() override;

    int AddClickHandler(std::function<void()> handler) override {
        return OnButtonClicked.AddListener(std::move(handler));
    }
    void RemoveClickHandler(int id) override { OnButtonClicked.RemoveListener(id); }

    engine::EventTrigger* eventTrigger() const { return _eventTrigger.get(); }

protected:
    // Recolours (with RefreshColors) and enables the pointer events exactly when clickable.
    virtual void Refresh();
    void UpdateTrigger();
};

}  // namespace farm
