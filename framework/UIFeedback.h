// The click and popup feedback of the game's UI (a haptic, the "Click" sound, a ripple, a punch of the
// button), which the UI layer above the framework supplies (ui/UIUtility). Framework popups call it
// here; without a UI layer nothing happens.
#pragma once

#include <functional>

namespace engine {
class Transform;
}

namespace farm {

class UIFeedback {
public:
    static void ButtonClicked(engine::Transform* buttonTransform, bool bump);
    static void PopupShow();

    // Installed by the UI layer when it loads.
    static void Install(std::function<void(engine::Transform*, bool)> onButtonClicked,
                        std::function<void()> onPopupShow);
};

}  // namespace farm
