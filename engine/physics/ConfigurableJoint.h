// Holds the dynamic body on its object to another body, or to where it stood in the world, along
// chosen axes: each axis of the joint's object is locked, limited to `linearLimit` either way, or free.
// Turning stays free. The anchor is taken when the joint first joins the world.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Rigidbody;
struct JointEntry;
class PhysicsWorld;

enum class ConfigurableJointMotion { Locked, Limited, Free };

class ConfigurableJoint : public Component {
public:
    ENGINE_COMPONENT(ConfigurableJoint)
    ConfigurableJoint() = default;
    ConfigurableJoint(const ConfigurableJoint& other);
    ~ConfigurableJoint() override;

    // The other body; none holds the body to the world.
    Rigidbody* connectedBody() const { return _connectedBody.get(); }
    void SetConnectedBody(Rigidbody* body);

    ConfigurableJointMotion xMotion() const { return _xMotion; }
    ConfigurableJointMotion yMotion() const { return _yMotion; }
    ConfigurableJointMotion zMotion() const { return _zMotion; }
    void SetXMotion(ConfigurableJointMotion m);
    void SetYMotion(ConfigurableJointMotion m);
    void SetZMotion(ConfigurableJointMotion m);
    float linearLimit() const { return _linearLimit; }
    void SetLinearLimit(float value);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void Changed();

    Ref<Rigidbody> _connectedBody;
    ConfigurableJointMotion _xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion _yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion _zMotion = ConfigurableJointMotion::Free;
    float _linearLimit = 0.0f;
    JointEntry* _entry = nullptr;  // set while the joint is in the world
};

}  // namespace engine
