#pragma once
// The title card of the skin unlock scene: a bouncing title, a continue button that ends the scene and a
// skip button that jumps the scene to its end.

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "framework/PopUp.h"

namespace farm {

class CustomButton;

class PopUpNewSkin : public PopUp {
public:
    ENGINE_COMPONENT(PopUpNewSkin)
    PopUpNewSkin() = default;
    PopUpNewSkin(const PopUpNewSkin& other);

    engine::Ref<engine::GameObject> SkipRoot;
    engine::Ref<engine::Shadow> Shadow;
    engine::Ref<engine::Text> TitleText;
    engine::Color SecondColor{1, 0.85f, 0.2f, 1}, ShadowColor{0, 0, 0, 0.5f}, TextColor = engine::Color::white();
    // The continue and skip buttons (their clicks call OnButtonClicked and OnAnimationSkipped).
    engine::Ref<CustomButton> ContinueButton, SkipButton;

    void Awake() override;
    void Show(std::function<void()> callback);
    void OnButtonClicked();
    void OnAnimationSkipped();
    void CloseWithBackButton() override { OnButtonClicked(); }

private:
    void StopTitle();
    std::function<void()> _callback;
    engine::Sequence _bounceTween;
    engine::Tween _shadowTween;
};

}  // namespace farm
