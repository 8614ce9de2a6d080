#pragma once
// The one-off skin tutorial: a message that a skin can now be bought, then a copy of the HUD's shop button
// with a pointing hand; pressing the copy opens the shop. The farmer stays frozen until then.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

namespace engine {
class RectTransform;
class Sprite;
}  // namespace engine

namespace farm {

class UnlockSkinTuto : public engine::Component {
public:
    ENGINE_COMPONENT(UnlockSkinTuto)

    engine::Ref<engine::GameObject> ShopButton, VisualRoot;
    engine::Ref<engine::RectTransform> HandRootRT, HandRT;
    std::shared_ptr<engine::Sprite> PopupSprite;
    std::string MesssageLoc;
    bool IsActive = false;

    // The copy's click is the shop's.
    void Awake() override;
    void LaunchTuto();
    void OnFakeShopButtonClicked();

private:
    void OnMessageClosed();
    engine::Tween _handTween;
};

}  // namespace farm
