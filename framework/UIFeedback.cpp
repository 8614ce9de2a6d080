/*
 * Stores two callbacks and forwards UI events to them.
 */
#include "framework/UIFeedback.h"

namespace farm {

namespace {
// A local static is built on first use, so Install also works during another file's static
// initialization.
std::function<void(engine::Transform*, bool)>& ButtonHook() {
    static std::function<void(engine::Transform*, bool)> hook;
    return hook;
}
std::function<void()>& PopupHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void UIFeedback::ButtonClicked(engine::Transform* buttonTransform, bool bump) {
    if (ButtonHook()) ButtonHook()(buttonTransform, bump);
}

void UIFeedback::PopupShow() {
    if (PopupHook()) PopupHook()();
}

// Replaces both hooks together; an empty function turns that feedback off.
void UIFeedback::Install(std::function<void(engine::Transform*, bool)> onButtonClicked,
                         std::function<void()> onPopupShow) {
    ButtonHook() = std::move(onButtonClicked);
    PopupHook() = std::move(onPopupShow);
}

}  // namespace farm
