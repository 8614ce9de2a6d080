// The body of every walking human: turns a two-dimensional steering vector into rigid-body movement over
// the parcel grid (closed sides and locked parcels are walls, obstacles are slid along), turns the visual
// towards the way it goes, and drives the animator's locomotion, the bike lean and the wheels.
#pragma once

#include <optional>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"

namespace farm {

class EntityController : public engine::Component {
public:
    EntityController() = default;
    EntityController(const EntityController& other);

    engine::Ref<engine::Rigidbody> Rigidbody;
    engine::Ref<engine::Transform> VisualRoot;
    std::vector<engine::Ref<engine::Transform>> BikeWheels;
    float BaseSpeed = 15;
    float BikeSpeedMultiplier = 2;
    float BikeRotation = 10;
    float BikeWheelSpeed = 10;
    engine::Ref<engine::Animator> Animator;
    engine::Ref<engine::Renderer> Renderer;
    float MaxAngularSpeed = 360;

    static constexpr float MOVE_DEAD_ZONE = 0.0001f;
    static constexpr float CAST_RADIUS = 0.31f;
    static constexpr float OVERLAP_RADIUS = 0.3f;
    static constexpr float CONTACT_SKIN = 0.02f;

    // Animator playback speed while running.
    virtual float GetRunningSpeed() = 0;
    // This frame's steering vector (x right, y forward).
    virtual engine::Vector2 UpdateJoystick() = 0;

    bool IsMoving() const { return _isMoving; }
    bool IsOnbike() const { return _onBike; }
    bool canMove() const { return _canMove; }
    float speedMultiplier() const { return _speedMultiplier; }

    void Start() override;
    void Update() override;

protected:
    // The frame step: steer and move while movement is allowed.
    virtual void FrameStep();
    void HandleMovement();
    // Where the entity is (its transform, which a move updates at once).
    engine::Vector3 CurrentPosition() const;
    // Teleports the body (and forgets a pending move).
    void TeleportTo(const engine::Vector3& position);
    const engine::Vector2& JoystickOutput() const { return _joystickOutput; }

    bool _canMove = true;
    bool _isMoving = false;
    engine::Vector2 _joystickOutput;
    float _speedMultiplier = 1;
    // The part of the frame during which the steering was held (a key tapped for less than a frame moves
    // for that long only); set with the steering vector.
    float _steerFraction = 1;
    uint32_t _collisionLayerMask = 0;
    float _lastAngle = 0, smoothRot = 0;
    bool _onBike = false, _wasOnBike = false;

private:
    engine::Vector3 ChooseStep(const engine::Vector3& position, engine::Vector3 candidate) const;
};

}  // namespace farm
