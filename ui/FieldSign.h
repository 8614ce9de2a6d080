#pragma once
// The HUD sign that hangs over a world object (a field, a fruit tree, a merchant or any object) to show what
// it offers: a ring, an icon and a tinted background, kept over its object as the camera moves. It fades
// and rises in when set up, and fades out before it goes.

#include <limits>
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {
class Camera;
class CanvasGroup;
class Image;
class RectTransform;
class Sprite;
class Transform;
}  // namespace engine

namespace farm {

class Field;
class Merchand;
class Tree;

class FieldSign : public engine::Component {
public:
    ENGINE_COMPONENT(FieldSign)

    engine::Ref<engine::Image> RingFill;
    engine::Ref<engine::Image> Icon;
    engine::Ref<engine::Image> BG;
    engine::Ref<engine::CanvasGroup> Group;
    engine::Ref<engine::RectTransform> Root;
    float FieldYOffset = 65;
    float TreeYOffset = 130;
    float AnimalOffset = 0;
    engine::Color GreenStuffColor = engine::Color::green();
    engine::Color BlueStuffColor = engine::Color::blue();

    static constexpr float FADE_DURATION = 0.3f;

    // A field's sign: its crop's icon over the far edge of its cells, in the middle across.
    void Init(Field* field);
    static engine::Vector3 FieldSignPoint(const Field& field);
    // A fruit tree's sign over `root`; the ring shows how full of fruit the tree is.
    void Init(Tree* tree, engine::Transform* root);
    // Any object followed each frame, with the given icon.
    void Init(engine::Transform* tofollow, std::shared_ptr<engine::Sprite> sprite);
    // A merchant's coin sign on the blue background, following the merchant.
    void Init(Merchand* merchand);
    // Fades the sign out and destroys it. Further calls while it fades change nothing, so an owner that
    // asks every frame still sees it go once the fade ends.
    void Destroy();
    bool IsFadingOut() const { return _fadingOut; }

    // Where a sign stands on screen: the camera's screen point of `point` raised by `yOffset`; none behind
    // the camera (screen z at or below 0).
    static std::optional<engine::Vector3> ScreenPoint(const engine::Camera& camera, const engine::Vector3& point,
                                                      float yOffset);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Appear(std::shared_ptr<engine::Sprite> icon, const engine::Vector3& point, float yOffset,
                const engine::Color& background);
    // Once at set-up and then each frame after every other per-frame work (the camera has moved).
    void Place();
    static void PlaceAll();

    engine::Vector3 _worldPos = engine::Vector3::one() * -std::numeric_limits<float>::infinity();
    float _yOffset = 0;
    engine::Ref<Tree> _tree;
    engine::Ref<engine::Transform> _toFollow;
    bool _fadingOut = false;
};

}  // namespace farm
