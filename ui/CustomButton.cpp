#include "ui/CustomButton.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/ui/Graphic.h"
#include "framework/GameManagerBase.h"
#include "ui/UIUtility.h"

namespace farm {

using namespace engine;

void CustomButton::Awake() {
    _bgImage = ButtonImage ? ButtonImage.get() : GetComponent<Image>();
    EventTrigger* trigger = GetComponent<EventTrigger>();
    if (!trigger) trigger = gameObject()->AddComponent<EventTrigger>();
    _eventTrigger = trigger;
    trigger->Clear();
    // The release goes to the object that took the press, so a press that began here clicks wherever
    // the pointer is let go.
    // The trigger may outlive the button when only the button is destroyed: the entries hold it weakly.
    Ref<CustomButton> self(this);
    trigger->AddListener(EventTriggerType::PointerUp, [self](PointerEventData&) {
        if (CustomButton* b = self.get()) b->OnClick();
    });
    trigger->AddListener(EventTriggerType::PointerDown, [self](PointerEventData&) {
        if (CustomButton* b = self.get()) b->OnButtonDown();
    });
    // A button the scene made unclickable takes no events from the start.
    UpdateTrigger();
}

void CustomButton::Init(const std::string& label) {
    if (LabelText) LabelText->SetText(label);
}

void CustomButton::SetIsClickable(bool value) {
    if (value == _IsClickable) return;
    _IsClickable = value;
    Refresh();
}

void CustomButton::Refresh() {
    if (RefreshColors) {
        Color c = _IsClickable ? ButtonTextActiveColor : ButtonTextInactiveColor;
        for (auto& image : imagesToDeActivate)
            if (image) image->SetColor(c);
        if (LabelText) LabelText->SetColor(c);
        if (_bgImage) _bgImage->SetColor(_IsClickable ? ActiveColor : UnactiveColor);
        if (Shadow* bevel = GetComponent<Shadow>())
            bevel->SetEffectColor(_IsClickable ? ActiveBevelColor : UnactiveBevelColor);
    }
    UpdateTrigger();
}

void CustomButton::UpdateTrigger() {
    if (_eventTrigger) _eventTrigger->SetEnabled(_IsClickable);
}

void CustomButton::OnClick() {
    if (OnButtonClicked.listenerCount() > 0) {
        OnButtonClicked.Invoke();
        // Only once the game is up: an earlier save would write a record that was never loaded.
        if (GameManagerBase* manager = GameManagerBase::Instance(); manager && GameManagerBase::IsGameInitialized())
            manager->SaveGame();
    }
    if (OnClickRippleFeedback) UIUtility::OnButtonClicked(ButtonImage ? ButtonImage->transform() : nullptr, false);
}

namespace {
const auto CUSTOM_BUTTON = reflect::Class<CustomButton>("CustomButton")
                               .Base<GameButton>()
                               .Field("OnClickRippleFeedback", &CustomButton::OnClickRippleFeedback)
                               .Field("RefreshColors", &CustomButton::RefreshColors)
                               .Field("LabelText", &CustomButton::LabelText)
                               .Field("imagesToDeActivate", &CustomButton::imagesToDeActivate)
                               .Field("ButtonImage", &CustomButton::ButtonImage)
                               .Property("IsClickable", &CustomButton::IsClickable, &CustomButton::SetIsClickable)
                               .NotSerialized()
                               .Field("ActiveColor", &CustomButton::ActiveColor)
                               .Field("UnactiveColor", &CustomButton::UnactiveColor)
                               .Field("ButtonTextActiveColor", &CustomButton::ButtonTextActiveColor)
                               .Field("ButtonTextInactiveColor", &CustomButton::ButtonTextInactiveColor)
                               .Field("ActiveBevelColor", &CustomButton::ActiveBevelColor)
                               .Field("UnactiveBevelColor", &CustomButton::UnactiveBevelColor);
}  // namespace

}  // namespace farm
