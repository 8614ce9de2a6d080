// The physics types as data and the console reach them by name: prefab components and their fields, the
// world settings.
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Builder.h"

namespace engine::reflect {
namespace {

// Flags() because several values can hold at once. ApplyBodySettings tests the six axis flags one
// by one and turns each that is set into a 0 in Bullet's linear or angular factor: FreezePositionX
// with FreezeRotationZ gives linear (0, 1, 1) and angular (1, 1, 0).
const auto CONSTRAINTS = Enum<RigidbodyConstraints>("RigidbodyConstraints")
                             .Flags()
                             .Value("None", RigidbodyConstraints::None)
                             .Value("FreezePositionX", RigidbodyConstraints::FreezePositionX)
                             .Value("FreezePositionY", RigidbodyConstraints::FreezePositionY)
                             .Value("FreezePositionZ", RigidbodyConstraints::FreezePositionZ)
                             .Value("FreezeRotationX", RigidbodyConstraints::FreezeRotationX)
                             .Value("FreezeRotationY", RigidbodyConstraints::FreezeRotationY)
                             .Value("FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ)
                             .Value("FreezePosition", RigidbodyConstraints::FreezePosition)
                             .Value("FreezeRotation", RigidbodyConstraints::FreezeRotation)
                             .Value("FreezeAll", RigidbodyConstraints::FreezeAll);
// Not flags: a call takes one mode. The enums stand above the classes because constants in one
// file are initialized from top to bottom, and RIGIDBODY below uses a ForceMode as a default
// argument.
const auto FORCE_MODE = Enum<ForceMode>("ForceMode")
                            .Value("Force", ForceMode::Force)
                            .Value("Acceleration", ForceMode::Acceleration)
                            .Value("Impulse", ForceMode::Impulse)
                            .Value("VelocityChange", ForceMode::VelocityChange);
// PhysicsWorld's queries know only a yes or no, Filter::hitTriggers, so this three-way choice has
// to be settled before a cast or overlap gets there.
const auto TRIGGER_INTERACTION = Enum<QueryTriggerInteraction>("QueryTriggerInteraction")
                                     .Value("UseGlobal", QueryTriggerInteraction::UseGlobal)
                                     .Value("Ignore", QueryTriggerInteraction::Ignore)
                                     .Value("Collide", QueryTriggerInteraction::Collide);
// BuildJoints turns each value into a lower and upper limit for its axis: Locked is 0 to 0,
// Limited with a linearLimit of 0.5 is -0.5 to 0.5, and Free is 1 to -1, which Bullet reads as no
// limit.
const auto JOINT_MOTION = Enum<ConfigurableJointMotion>("ConfigurableJointMotion")
                              .Value("Locked", ConfigurableJointMotion::Locked)
                              .Value("Limited", ConfigurableJointMotion::Limited)
                              .Value("Free", ConfigurableJointMotion::Free);

// Values are set through setters because Sync finds moved transforms by itself, but a new center
// or trigger flag on a collider that stays put is picked up only after ColliderChanged has marked
// its entry. NotSerialized() applies to the property just before it; bounds and attachedRigidbody
// have no setter to load them with.
const auto COLLIDER = Class<Collider>("Collider")
                          .Base<Component>()
                          .Property("isTrigger", &Collider::isTrigger, &Collider::SetIsTrigger)
                          .Property("center", &Collider::center, &Collider::SetCenter)
                          .Property("bounds", &Collider::bounds)
                          .NotSerialized()
                          .Property("attachedRigidbody", &Collider::attachedRigidbody)
                          .NotSerialized()
                          .Method("ClosestPoint", &Collider::ClosestPoint)
                          .Params({"position"});

// The size is part of the Bullet shape, which Attach keeps unless the scale changed or shapeDirty
// is set, so a change has to be reported to ColliderChanged with shape = true.
const auto BOX =
    Class<BoxCollider>("BoxCollider").Base<Collider>().Property("size", &BoxCollider::size, &BoxCollider::SetSize);

// A changed radius costs more than a changed scale: a dirty entry goes through Detach and Attach,
// while Resize can often swap the shape inside the existing Bullet object.
const auto SPHERE = Class<SphereCollider>("SphereCollider")
                        .Base<Collider>()
                        .Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);

// Setting all three before the next Sync still costs one rebuild, as ColliderChanged only raises
// flags and ProcessDirty does the work once.
const auto CAPSULE = Class<CapsuleCollider>("CapsuleCollider")
                         .Base<Collider>()
                         .Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
                         .Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight)
                         .Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);

// The mesh itself comes from code (a mesh built at run time); data sets only the flag.
const auto MESH = Class<MeshCollider>("MeshCollider")
                      .Base<Collider>()
                      .Property("convex", &MeshCollider::convex, &MeshCollider::SetConvex);

// Velocities and pose are run-time state, so they stay out of saved data; WriteBack already puts a
// dynamic body's pose into its transform. Drag is per second but applied per step: with drag 1 and
// a 0.02 s step, velocity is divided by 1.02 each step, which ApplyBodySettings gives Bullet as a
// damping of about 0.63. Mass goes to Bullet unchanged, and there 0 means a body that cannot move.
const auto RIGIDBODY = Class<Rigidbody>("Rigidbody")
                           .Base<Component>()
                           .Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic)
                           .Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity)
                           .Property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
                           .Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag)
                           .Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag)
                           .Property("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints)
                           .Property("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity)
                           .NotSerialized()
                           .Property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::SetAngularVelocity)
                           .NotSerialized()
                           .Property("position", &Rigidbody::position, &Rigidbody::SetPosition)
                           .NotSerialized()
                           .Property("rotation", &Rigidbody::rotation, &Rigidbody::SetRotation)
                           .NotSerialized()
                           .Method("MovePosition", &Rigidbody::MovePosition)
                           .Params({"position"})
                           .Method("MoveRotation", &Rigidbody::MoveRotation)
                           .Params({"rotation"})
                           .Method("AddForce", &Rigidbody::AddForce)
                           .Params({"force", "mode"})
                           .Defaults(ForceMode::Force)
                           .Method("Sleep", &Rigidbody::Sleep)
                           .Method("WakeUp", &Rigidbody::WakeUp)
                           .Method("IsSleeping", &Rigidbody::IsSleeping);

// Works only beside a dynamic Rigidbody; until there is one, BuildJoints makes no constraint.
// Without a connected body, or with one that has no dynamic Bullet body, the joint holds to the
// world. The anchor is the relative pose when first built and is kept through rebuilds until
// JointChanged asks for a new one. One linearLimit serves all Limited axes, and rotation is left
// free.
const auto JOINT =
    Class<ConfigurableJoint>("ConfigurableJoint")
        .Base<Component>()
        .Property("connectedBody", &ConfigurableJoint::connectedBody, &ConfigurableJoint::SetConnectedBody)
        .Property("xMotion", &ConfigurableJoint::xMotion, &ConfigurableJoint::SetXMotion)
        .Property("yMotion", &ConfigurableJoint::yMotion, &ConfigurableJoint::SetYMotion)
        .Property("zMotion", &ConfigurableJoint::zMotion, &ConfigurableJoint::SetZMotion)
        .Property("linearLimit", &ConfigurableJoint::linearLimit, &ConfigurableJoint::SetLinearLimit);

// The two fields are bound directly, so writing them runs no setter. With ignore left out,
// IgnoreLayerCollision gets true. The layer matrix is kept symmetric: ignoring layers 3 and 8
// clears bit 8 of row 3 and bit 3 of row 8. Rows are 32 bits wide, so layers must lie in 0 to 31.
const auto PHYSICS = Class<Physics>("Physics")
                         .Field("gravity", &Physics::gravity)
                         .Field("queriesHitTriggers", &Physics::queriesHitTriggers)
                         .StaticMethod("IgnoreLayerCollision", &Physics::IgnoreLayerCollision)
                         .Params({"layer1", "layer2", "ignore"})
                         .Defaults(true)
                         .StaticMethod("GetIgnoreLayerCollision", &Physics::GetIgnoreLayerCollision)
                         .Params({"layer1", "layer2"})
                         .StaticMethod("SyncTransforms", &Physics::SyncTransforms);

}  // namespace
}  // namespace engine::reflect
