#pragma once
// A picture that flies between the world and a HUD counter; pooled by the HUD. Hidden means its image is
// disabled while its object stays active.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace farm {

class FlySprite : public engine::Component {
public:
    ENGINE_COMPONENT(FlySprite)

    engine::Ref<engine::Image> Image;

    void Awake() override { Hide(); }
    void Init(std::shared_ptr<engine::Sprite> sprite, const engine::Vector3& startPos, const engine::Vector3& scale);
    void Show();
    void Hide();
};

}  // namespace farm
