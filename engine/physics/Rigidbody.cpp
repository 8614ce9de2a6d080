/*
 * Keeps the settings of a physics body and passes them on to its Bullet body while one exists.
 * Setters store the value first and then hand it to the world or to the Bullet body; the velocity
 * and pose getters read the live body and fall back to the stored velocity or the transform
 * without one. _entry tells the two states apart, so code that touches the Bullet body checks it,
 * and its body, first. MovePosition and MoveRotation only record a target for the next step.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/Log.h"

namespace engine {

// Reads the velocities through the getters, so the copy of a live body starts with its present
// speed and not with the last one set. _entry and the pending moves are not copied: the copy is in
// no world until it is enabled.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      _isKinematic(other._isKinematic),
      _useGravity(other._useGravity),
      _mass(other._mass),
      _drag(other._drag),
      _angularDrag(other._angularDrag),
      _constraints(other._constraints),
      _velocity(other.velocity()),
      _angularVelocity(other.angularVelocity()) {}

Rigidbody::~Rigidbody() {
    if (_entry) PhysicsWorld::Get().RemoveBody(this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(this); }
void Rigidbody::OnDisable() {
    // A move asked for before the body left the world would land long after it came back.
    _movePosition.reset();
    _moveRotation.reset();
    PhysicsWorld::Get().RemoveBody(this);
}
void Rigidbody::OnTransformParentChanged() { PhysicsWorld::Get().BodyModeChanged(this, false); }

void Rigidbody::SettingsChanged() {
    if (_entry) PhysicsWorld::Get().ApplyBodySettings(*_entry);
}

void Rigidbody::SetIsKinematic(bool value) {
    if (_isKinematic == value) return;
    _isKinematic = value;
    PhysicsWorld::Get().BodyModeChanged(this, true);
}

void Rigidbody::SetUseGravity(bool value) {
    if (_useGravity == value) return;
    _useGravity = value;
    SettingsChanged();
}

void Rigidbody::SetMass(float value) {
    // Written as !(value > 0) so that NaN, for which the comparison is false, is refused too.
    if (!(value > 0.0f) || !std::isfinite(value)) {
        Log::Error("Rigidbody: mass must be positive and finite, not " + std::to_string(value));
        return;
    }
    _mass = value;
    SettingsChanged();
}

void Rigidbody::SetDrag(float value) {
    // Negative values become 0, and so does NaN, since max keeps its first argument when the
    // comparison fails.
    _drag = std::max(0.0f, value);
    SettingsChanged();
}

void Rigidbody::SetAngularDrag(float value) {
    _angularDrag = std::max(0.0f, value);
    SettingsChanged();
}

void Rigidbody::SetConstraints(RigidbodyConstraints value) {
    _constraints = value;
    SettingsChanged();
    // A factor of 0 removes the speed on its axis: (3, 4, 0) times (1, 0, 1) leaves (3, 0, 0).
    if (_entry && _entry->body) {
        // Freezing an axis also stops the motion along it now.
        btVector3 lin = _entry->body->getLinearVelocity() * _entry->body->getLinearFactor();
        btVector3 ang = _entry->body->getAngularVelocity() * _entry->body->getAngularFactor();
        _entry->body->setLinearVelocity(lin);
        _entry->body->setAngularVelocity(ang);
    }
}

Vector3 Rigidbody::velocity() const {
    if (_isKinematic) return Vector3::zero();
    if (_entry && _entry->body) return FromBt(_entry->body->getLinearVelocity());
    return _velocity;
}

void Rigidbody::SetVelocity(const Vector3& value) {
    if (_isKinematic) return;
    _velocity = value;
    if (_entry && _entry->body) {
        _entry->body->setLinearVelocity(ToBt(value) * _entry->body->getLinearFactor());
        // Setting a zero velocity leaves a sleeping body asleep.
        if (value.sqrMagnitude() > 0) WakeUp();
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (_isKinematic) return Vector3::zero();
    if (_entry && _entry->body) return FromBt(_entry->body->getAngularVelocity());
    return _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& value) {
    if (_isKinematic) return;
    _angularVelocity = value;
    if (_entry && _entry->body) {
        _entry->body->setAngularVelocity(ToBt(value) * _entry->body->getAngularFactor());
        if (value.sqrMagnitude() > 0) WakeUp();
    }
}

Vector3 Rigidbody::position() const {
    if (_entry && _entry->body) return FromBt(_entry->body->getWorldTransform().getOrigin());
    return transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (_entry && _entry->body) {
        btQuaternion q = _entry->body->getWorldTransform().getRotation();
        return Quaternion(q.x(), q.y(), q.z(), q.w());
    }
    return transform()->rotation();
}

void Rigidbody::SetPosition(const Vector3& value) {
    // A move still pending would pull the body away from the place it is teleported to.
    _movePosition.reset();
    transform()->SetPosition(value);
    PhysicsWorld::Get().Sync();
}

void Rigidbody::SetRotation(const Quaternion& value) {
    _moveRotation.reset();
    transform()->SetRotation(value);
    PhysicsWorld::Get().Sync();
}

void Rigidbody::MovePosition(const Vector3& value) {
    _movePosition = value;
    WakeUp();
}

void Rigidbody::MoveRotation(const Quaternion& value) {
    _moveRotation = value.normalized();
    WakeUp();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (_isKinematic || !_entry || !_entry->body) return;
    btRigidBody& body = *_entry->body;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force: body.applyCentralForce(f); break;
        // The mass cancels Bullet's division by it: 10 on a body of mass 2 becomes a force of 20,
        // which again accelerates it by 10.
        case ForceMode::Acceleration: body.applyCentralForce(f * _mass); break;
        case ForceMode::Impulse: body.applyCentralImpulse(f); break;
        case ForceMode::VelocityChange:
            // Changes the velocity directly, so mass plays no part; the factor keeps frozen axes
            // still.
            body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor());
            break;
    }
    WakeUp();
}

void Rigidbody::Sleep() {
    if (!_entry || !_entry->body) return;
    _entry->body->setLinearVelocity(btVector3(0, 0, 0));
    _entry->body->setAngularVelocity(btVector3(0, 0, 0));
    // Forced, because setActivationState does not leave DISABLE_DEACTIVATION, the state WakeUp
    // sets.
    _entry->body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    // A woken body stays awake until Sleep is called, as Bullet does not put a body in this state
    // to sleep by itself.
    if (_entry && _entry->body && _entry->body->getActivationState() == ISLAND_SLEEPING)
        _entry->body->forceActivationState(DISABLE_DEACTIVATION);
}

bool Rigidbody::IsSleeping() const {
    return _entry && _entry->body && _entry->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
