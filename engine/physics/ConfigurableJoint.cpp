/*
 * Stores the settings of a joint and keeps the physics world in step with them. Enabling hands the
 * joint to PhysicsWorld and disabling takes it back. Each setter stores its value first and
 * notifies the world only while `_entry` is set, so changes made outside the world are just kept.
 */
#include "engine/physics/ConfigurableJoint.h"

#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// `_entry` is not copied: it belongs to the source, and the copy enters the world through its own
// OnEnable.
ConfigurableJoint::ConfigurableJoint(const ConfigurableJoint& other)
    : Component(other),
      _connectedBody(other._connectedBody),
      _xMotion(other._xMotion),
      _yMotion(other._yMotion),
      _zMotion(other._zMotion),
      _linearLimit(other._linearLimit) {}

ConfigurableJoint::~ConfigurableJoint() {
    if (_entry) PhysicsWorld::Get().RemoveJoint(this);
}

void ConfigurableJoint::OnEnable() { PhysicsWorld::Get().AddJoint(this); }
void ConfigurableJoint::OnDisable() { PhysicsWorld::Get().RemoveJoint(this); }

void ConfigurableJoint::Changed() {
    if (_entry) PhysicsWorld::Get().JointChanged(this);
}

void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
    if (_connectedBody.get() == body) return;
    _connectedBody = body;
    // A new partner: a new anchor.
    if (_entry) PhysicsWorld::Get().JointChanged(this, true);
}

void ConfigurableJoint::SetXMotion(ConfigurableJointMotion m) {
    _xMotion = m;
    Changed();
}
void ConfigurableJoint::SetYMotion(ConfigurableJointMotion m) {
    _yMotion = m;
    Changed();
}
void ConfigurableJoint::SetZMotion(ConfigurableJointMotion m) {
    _zMotion = m;
    Changed();
}

void ConfigurableJoint::SetLinearLimit(float value) {
    // -2 is stored as 2; NaN or infinity becomes 0.
    _linearLimit = std::isfinite(value) ? std::fabs(value) : 0.0f;
    Changed();
}

}  // namespace engine
