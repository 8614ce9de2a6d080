// Small components of the HUD and the world that run on their own once placed in the scene:
//   Spinner                 turns clockwise on screen about its local z
//   LoadingSpinner          turns its world rotation about z
//   SetAsLastSibling        moves its object above its siblings whenever it is enabled
//   MultipleSpriteRotation  turns a list of rects, each a little faster or slower than the one before
//   JapaneseSun             turns about z by an angle that keeps growing
//   Arrow                   bobs its local height for as long as it is enabled
//   RainbowOutline          cycles the hue of its renderer's outline colour
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace farm {

class Spinner : public engine::Component {
public:
    ENGINE_COMPONENT(Spinner)
    // Degrees per second.
    float RotationSpeed = 45;
    void Update() override;
};

class LoadingSpinner : public engine::Component {
public:
    ENGINE_COMPONENT(LoadingSpinner)
    // Degrees per second.
    float RotSpeed = 2;
    void Update() override;
};

class SetAsLastSibling : public engine::Component {
public:
    ENGINE_COMPONENT(SetAsLastSibling)
    void OnEnable() override;
};

class MultipleSpriteRotation : public engine::Component {
public:
    ENGINE_COMPONENT(MultipleSpriteRotation)
    std::vector<engine::Ref<engine::RectTransform>> RTs;
    // Degrees per second of the first rect; rect i turns SpeedFactor^i times as fast.
    float Speed = 5;
    float SpeedFactor = 1;
    void Start() override;
    void Update() override;
};

class JapaneseSun : public engine::Component {
public:
    ENGINE_COMPONENT(JapaneseSun)
    // Degrees per second.
    float RotatingSpeed = 5;
    // The angle turned so far, in degrees; not wrapped.
    float currentRot = 0;
    engine::Ref<engine::Image> Image;
    void Update() override;
};

class Arrow : public engine::Component {
public:
    ENGINE_COMPONENT(Arrow)
    static constexpr float HIGH = 1.4f, LOW = 1.0f, DOWN_DURATION = 0.3f, UP_DURATION = 0.5f;
    Arrow() = default;
    // A copy starts without the original's running bob.
    Arrow(const Arrow& other) : engine::Component(other) {}

    void OnEnable() override;
    void OnDisable() override;
    // The bob while enabled; none otherwise.
    const engine::Sequence& sequence() const { return _sequence; }

private:
    engine::Sequence _sequence;
};

class RainbowOutline : public engine::Component {
public:
    ENGINE_COMPONENT(RainbowOutline)
    static constexpr const char* OUTLINE_COLOR = "_OutlineColor";

    engine::Ref<engine::Renderer> MR;
    // Hue turns per second.
    float Speed = 0;
    // 0..1, random at start.
    float hue = 0;

    void Start() override;
    void Update() override;

private:
    std::string _propertyId;
};

}  // namespace farm
