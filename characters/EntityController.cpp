// Sections: lifecycle, movement step (side clamps, slide, overlap tries, animator, facing, bike),
// registration.
#include "characters/EntityController.h"

#include <algorithm>

#include "characters/HumanGround.h"
#include "characters/SceneLayers.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Builder.h"
#include "engine/time/Time.h"
#include "framework/ExtensionMethods.h"

namespace farm {

using namespace engine;

// Moves a walking human one frame at a time. FrameStep takes the steering vector from the
// subclass, HandleMovement turns it into a candidate position, and ChooseStep cuts that down to
// what the parcels and obstacles allow. The same pass then drives the locomotion, the facing and
// the bike from that steering. Start has to run before the first step, as it finds the body and
// the layer mask. The copy constructor carries the settings only, so a copy begins with fresh
// movement state.
EntityController::EntityController(const EntityController& o)
    : Component(o),
      Rigidbody(o.Rigidbody),
      VisualRoot(o.VisualRoot),
      BikeWheels(o.BikeWheels),
      BaseSpeed(o.BaseSpeed),
      BikeSpeedMultiplier(o.BikeSpeedMultiplier),
      BikeRotation(o.BikeRotation),
      BikeWheelSpeed(o.BikeWheelSpeed),
      Animator(o.Animator),
      Renderer(o.Renderer),
      MaxAngularSpeed(o.MaxAngularSpeed) {}

// ---- lifecycle ----

void EntityController::Start() {
    if (!Rigidbody) Rigidbody = GetComponent<engine::Rigidbody>();
    // The mask is 0 until this line, so a subclass that overrides Start must still call this one,
    // or ChooseStep queries with an empty mask.
    _collisionLayerMask = SceneLayers::MovementMask();
}

void EntityController::Update() { FrameStep(); }

// While movement is barred the whole step is skipped: the steering vector and _isMoving keep their
// last values, and the animator's Speed is not wound down here.
void EntityController::FrameStep() {
    if (!_canMove) return;
    _joystickOutput = UpdateJoystick();
    HandleMovement();
}

Vector3 EntityController::CurrentPosition() const { return transform()->position(); }

void EntityController::TeleportTo(const Vector3& position) {
    if (Rigidbody)
        Rigidbody->SetPosition(position);
    else
        transform()->SetPosition(position);
}

// ---- movement step ----

Vector3 EntityController::ChooseStep(const Vector3& position, Vector3 candidate) const {
    // Returning `position` means no move this frame. The order matters: closed sides shorten the
    // step first, and only the shortened target is then looked up on the grid.
    const IHumanGround& ground = IHumanGround::Current();
    GroundParcel here;
    if (ground.ParcelAt(position.x, position.z, here)) {
        std::array<bool, 4> closed{};
        // Relies on the side constants UP to LEFT being consecutive indexes that fit the array of
        // four.
        for (int side = UP; side <= LEFT; ++side) closed[side] = ground.IsSideBlocked(here, side, position);
        candidate = MovementRules::ClampToClosedSides(candidate, here.center, here.padding, closed);
    }
    GroundParcel there;
    // A target off the grid or in a locked parcel refuses the whole step instead of trimming it.
    if (!ground.ParcelAt(candidate.x, candidate.z, there) || there.locked) return position;

    Vector3 delta = candidate - position;
    float length = delta.magnitude();
    // The clamp can leave nothing of the step, and a zero length must not reach the division
    // below.
    if (length > 0.0f) {
        // A cast that starts touching an obstacle misses it (and the overlap tries would then stop the
        // entity against it), so it starts a hair behind the entity, and the entity stops a hair short of
        // the contact.
        RaycastHit hit;
        Vector3 dir = delta / length;
        // The cast is longer by the skin it starts behind, so it still ends at the step's end.
        // With a hit at 0.50, the contact is 0.48 from the entity, and Slide is given 0.46; a
        // contact nearer than that margin gives 0, not a step backwards.
        if (Physics::SphereCast(position + Vector3(0, 1, 0) - dir * CONTACT_SKIN, CAST_RADIUS, dir, hit,
                                length + CONTACT_SKIN, _collisionLayerMask, QueryTriggerInteraction::Ignore))
            candidate = MovementRules::Slide(position, delta, std::max(hit.distance - 2 * CONTACT_SKIN, 0.0f),
                                             hit.normal);
    }
    Vector3 point = candidate;
    // Slide's result has not been cast, so the end point is tested for overlap and pulled halfway
    // back after each failure. A step of 0.8 is tried at 0.8, 0.4, 0.2 and 0.1 before the entity
    // stays where it is.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!Physics::CheckSphere(point + Vector3(0, 1, 0), OVERLAP_RADIUS, _collisionLayerMask,
                                  QueryTriggerInteraction::Ignore))
            return point;
        point = (point + position) * 0.5f;
    }
    return position;
}

void EntityController::HandleMovement() {
    // Without a skin's animator and renderer nothing below runs, the movement included.
    if (!Animator || !Renderer) return;
    const float dt = Time::deltaTime();
    Transform* t = transform();
    // The dead zone is compared with the squared length, so 0.0001 stands for a stick length of
    // 0.01.
    _isMoving = _joystickOutput.sqrMagnitude() > MOVE_DEAD_ZONE;

    if (_isMoving) {
        float speed = BaseSpeed * _speedMultiplier * (_onBike ? BikeSpeedMultiplier : 1.0f);
        // Normalised, so the stick gives direction only; pace comes from _speedMultiplier. At
        // speed 15, a frame of 0.02 s and a steer fraction of 0.5, the step is 0.15.
        Vector2 n = _joystickOutput.normalized();
        Vector3 position = CurrentPosition();
        const float stepTime = dt * Mathf::Clamp01(_steerFraction);
        // Steering follows this object's own axes. Only VisualRoot is turned below, so facing does
        // not feed back into the direction of travel.
        Vector3 candidate =
            position + t->forward() * (speed * n.y * stepTime) + t->right() * (speed * n.x * stepTime);
        Vector3 chosen = ChooseStep(position, candidate);
        // The body moves in the next physics step; its transform follows at once, so that the farmer is
        // seen and queried where it is also in frames without a physics step.
        if (Rigidbody) Rigidbody->MovePosition(chosen);
        t->SetPosition(chosen);
    }

    // Locomotion.
    if (_isMoving) {
        bool walking = _speedMultiplier < 0.9f;
        Animator->SetFloat("Speed", walking ? 2.0f : 6.0f);
        Animator->SetSpeed(walking ? 1.0f : GetRunningSpeed());
    } else {
        // Speed runs down by 10 a second, so a stop from 6 takes 0.6 s to reach zero.
        float s = Animator->GetFloat("Speed");
        if (s > 0) s -= 10.0f * dt;
        Animator->SetFloat("Speed", s > 0 ? s : 0.0f);
        Animator->SetSpeed(1.0f);
    }

    // Facing, from the raw stick.
    if (_isMoving && VisualRoot) {
        // Uses the stick and not the distance covered, so a human held by a wall still turns
        // towards where it is steered.
        Vector3 dir = t->forward() * _joystickOutput.y + t->right() * _joystickOutput.x;
        if (dir.sqrMagnitude() > 0.0f) {
            float target = Quaternion::LookRotation(dir, t->up()).eulerAngles().y;
            Vector3 euler = VisualRoot->eulerAngles();
            euler.y = ExtensionMethods::RemoveJittersAngles(euler.y, target, MaxAngularSpeed, dt);
            VisualRoot->SetEulerAngles(euler);
        }
    }

    // Bike lean and wheels.
    if (_onBike && VisualRoot) {
        float yaw = VisualRoot->eulerAngles().y;
        // The shortest difference is needed because yaw wraps: going from 350 to 10 degrees is a
        // turn of 20, not 340.
        float turn = Mathf::DeltaAngle(yaw, _lastAngle);
        smoothRot = Mathf::Lerp(smoothRot, turn, 3.0f * dt);
        Animator->SetFloat("Rotation", smoothRot * BikeRotation);
        _lastAngle = yaw;
        // Reads back the Speed set above; the test on the multiplier keeps a zero from being
        // divided by.
        float spin = _isMoving && _speedMultiplier != 0.0f
                         ? Animator->GetFloat("Speed") / _speedMultiplier * BikeWheelSpeed
                         : 0.0f;
        for (auto& wheel : BikeWheels)
            if (wheel) wheel->Rotate(Vector3(spin, 0, 0), Space::Self);
    }
}

// ---- registration ----

namespace {
// These are the same ten fields that the copy constructor copies; a new setting has to be added in
// both places.
const auto ENTITY = reflect::Class<EntityController>("EntityController")
                        .Base<Component>()
                        .Field("Rigidbody", &EntityController::Rigidbody)
                        .Field("VisualRoot", &EntityController::VisualRoot)
                        .Field("BikeWheels", &EntityController::BikeWheels)
                        .Field("BaseSpeed", &EntityController::BaseSpeed)
                        .Scriptable()
                        .Field("BikeSpeedMultiplier", &EntityController::BikeSpeedMultiplier)
                        .Scriptable()
                        .Field("BikeRotation", &EntityController::BikeRotation)
                        .Field("BikeWheelSpeed", &EntityController::BikeWheelSpeed)
                        .Field("Animator", &EntityController::Animator)
                        .Field("Renderer", &EntityController::Renderer)
                        .Field("MaxAngularSpeed", &EntityController::MaxAngularSpeed)
                        .Scriptable()
                        .Property("IsMoving", &EntityController::IsMoving)
                        .NotSerialized()
                        .Property("IsOnbike", &EntityController::IsOnbike)
                        .NotSerialized();
}  // namespace

}  // namespace farm
