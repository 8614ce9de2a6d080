/*
 * Gives button clicks and popups their shared haptic, sound, ripple and squash. A static
 * initialiser hands two callbacks to UIFeedback, so clicks and popups reported there end up in the
 * same two functions that the game's own code can call. The steps of a click are independent: a
 * missing sound manager or UI controller drops only its own part.
 */
#include "ui/UIUtility.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/TransformTweens.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/UIFeedback.h"
#include "ui/UIController.h"

namespace farm {

namespace {
// The framework's popups reach the feedback through UIFeedback, which this library fills in.
const bool INSTALLED = [] {
    UIFeedback::Install([](engine::Transform* t, bool bump) { UIUtility::OnButtonClicked(t, bump); },
                        [] { UIUtility::OnPopupShow(); });
    return true;
}();
}  // namespace

void UIUtility::OnButtonClicked(engine::Transform* buttonTransform, bool bump) {
    GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
    if (FarmSoundManager* sound = FarmSoundManager::Instance()) sound->Play("Click", false, CLICK_VOLUME, 1);
    if (UIController* ui = UIController::Instance()) ui->TriggerRiddle();
    if (bump && buttonTransform) {
        // Completing first brings a running punch to its end, so a quick second click scales its
        // punch from the resting size and not from a half-squashed one.
        engine::Tweens::Complete(buttonTransform);
        engine::Vector3 scale = buttonTransform->localScale();
        engine::DOPunchScale(buttonTransform, scale * PUNCH_FACTOR, PUNCH_DURATION, 0, 0)
            .SetLink(buttonTransform->gameObject());
    }
}

void UIUtility::OnPopupShow() { GameController::TriggerHaptics(HapticFeedbackType::SelectionChange); }

}  // namespace farm
