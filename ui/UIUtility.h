// The standard feedback of the game's UI: on a button click a selection haptic, the "Click" sound at
// half volume, the click ripple at the pointer and, with bump, a short squash of the button; on a
// popup opening a selection haptic. Installed as the framework's UI feedback when the library loads.
#pragma once

namespace engine {
class Transform;
}

namespace farm {

class UIUtility {
public:
    static constexpr float CLICK_VOLUME = 0.5f;
    static constexpr float PUNCH_FACTOR = -0.2f;
    static constexpr float PUNCH_DURATION = 0.2f;

    // The click feedback; with bump and a transform, the transform's running tweens are completed and
    // its scale is punched by -0.2 x itself over 0.2 s.
    static void OnButtonClicked(engine::Transform* buttonTransform, bool bump);
    static void OnPopupShow();
};

}  // namespace farm
