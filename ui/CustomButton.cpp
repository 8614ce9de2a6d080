#include "ui/CustomButton.h"

#include "engine/reflect/Builder.h"
#include "framework/GameManagerBase.h"
#include "ui/UIUtility.h"

namespace farm {

void CustomButton::Awake() {
    engine::Button::Awake();
    onClick.AddListener([this] { Clicked(); });
}

void CustomButton::Clicked() {
    UIUtility::OnButtonClicked(transform(), bump);
    OnButtonClicked.Invoke();
    if (GameManagerBase* manager = GameManagerBase::Instance(); manager && GameManagerBase::IsGameInitialized())
        manager->SaveGame();
}

namespace {
const auto CUSTOM_BUTTON =
    engine::reflect::Class<CustomButton>("CustomButton").Base<engine::Button>().Field("bump", &CustomButton::bump);
}  // namespace

}  // namespace farm
