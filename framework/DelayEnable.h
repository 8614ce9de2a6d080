// Switches another component on a random 1 to 2 seconds (real time) after this object is enabled, and
// off again when it is disabled; and the camera helper that keeps an orthographic view's width fixed
// across screen shapes.
#pragma once

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class Camera;
}

namespace farm {

class DelayEnable : public engine::Component {
public:
    ENGINE_COMPONENT(DelayEnable)
    DelayEnable() = default;
    DelayEnable(const DelayEnable& other)
        : engine::Component(other),
          Behaviour(other.Behaviour),
          MinDelayBeforeEnable(other.MinDelayBeforeEnable),
          MaxDelayBeforeEnable(other.MaxDelayBeforeEnable) {}

    engine::Ref<engine::Component> Behaviour;
    float MinDelayBeforeEnable = 1;
    float MaxDelayBeforeEnable = 2;

    void Awake() override { _delayTween = engine::Tween(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Tween _delayTween;
};

class FixedWithOrtho : public engine::Component {
public:
    ENGINE_COMPONENT(FixedWithOrtho)
    FixedWithOrtho() = default;
    FixedWithOrtho(const FixedWithOrtho& other) : engine::Component(other), OthographicWidth(other.OthographicWidth) {}

    // The visible width in world units.
    float OthographicWidth = 10;

    // Sets the camera's size once, for the screen shape at start.
    void Start() override;

private:
    engine::Camera* _cam = nullptr;
};

}  // namespace farm
