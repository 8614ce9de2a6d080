// The click and popup feedback of the game's UI: the "Click" sound and a punch of the pressed button's
// scale. Installed as the framework's UI feedback when the library loads.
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

    // The sound "Click" at half volume and, with bump, a punch of the button's scale by -0.2 x its
    // scale over 0.2 s.
    static void OnButtonClicked(engine::Transform* buttonTransform, bool bump);
    // Feedback when a popup opens.
    static void OnPopupShow();
};

}  // namespace farm
