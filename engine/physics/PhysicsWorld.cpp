#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }

Vector3 AbsScale(const Transform& t) {
    Vector3 s = t.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Bullet keeps points a little apart as "touching"; triggers count only real overlap, collisions also
// resting contact.
constexpr float TRIGGER_TOUCH = 0.0f;
constexpr float COLLISION_TOUCH = 0.01f;

// Distance from a point to a primitive shape (negative inside is not needed: 0 there), or -1 when the
// shape is not one of the primitives handled here.
float PrimitiveDistance(const btCollisionShape& shape, const btTransform& pose, const btVector3& p) {
    btVector3 local = pose.invXform(p);
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape&>(shape).getRadius();
            return std::max(0.0f, local.length() - r);
        }
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            btVector3 clamped(std::clamp(local.x(), -half.x(), half.x()), std::clamp(local.y(), -half.y(), half.y()),
                              std::clamp(local.z(), -half.z(), half.z()));
            return (local - clamped).length();
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            int up = cap.getUpAxis();
            float hh = cap.getHalfHeight();
            btVector3 onAxis(0, 0, 0);
            onAxis[up] = std::clamp(local[up], -hh, hh);
            return std::max(0.0f, (local - onAxis).length() - cap.getRadius());
        }
        default: return -1.0f;
    }
}

// Trigger pairs whose overlap is a closed-form test (a sphere against a box, sphere or capsule, both our
// own objects): Bullet's narrowphase skips them, saving its contact manifolds, and UpdateContacts tests
// them directly.
bool ClosedFormPair(const btCollisionObject* a, const btCollisionObject* b) {
    ColliderEntry* ea = PhysicsWorld::EntryOf(a);
    ColliderEntry* eb = PhysicsWorld::EntryOf(b);
    if (!ea || !eb || !(ea->trigger || eb->trigger)) return false;
    auto primitive = [](int t) {
        return t == SPHERE_SHAPE_PROXYTYPE || t == BOX_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE;
    };
    int ta = a->getCollisionShape()->getShapeType(), tb = b->getCollisionShape()->getShapeType();
    return (ta == SPHERE_SHAPE_PROXYTYPE && primitive(tb)) || (tb == SPHERE_SHAPE_PROXYTYPE && primitive(ta));
}

}  // namespace

// Applies the layer matrix every step, so that layer changes take effect without rebuilding pairs.
class PhysicsWorld::Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* c, PhysicsWorld& w) : btCollisionDispatcher(c), _w(w) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!_w.PairAllowed(a, b) || ClosedFormPair(a, b)) return false;
        // Static colliders and kinematic triggers rest in Bullet's eyes (we move them ourselves), so
        // Bullet's own test, which skips pairs of resting objects, does not fit: only two sleeping
        // dynamic bodies need nothing.
        BodyEntry* ba = BodyOf(a);
        BodyEntry* bb = BodyOf(b);
        return !(ba && bb && !a->isActive() && !b->isActive());
    }

private:
    PhysicsWorld& _w;
};

// Keeps pairs out of the broadphase that can never matter: two static colliders, two colliders of one
// body, and solid colliders none of which is dynamic.
class PhysicsWorld::BroadphaseFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a || !b) return true;
        auto kindOf = [](const btCollisionObject* o, BodyEntry*& owner, bool& trigger) {
            if (BodyEntry* body = BodyOf(o)) {
                owner = body;
                trigger = false;
                return BodyKind::Dynamic;
            }
            ColliderEntry* e = EntryOf(o);
            if (!e) return BodyKind::Static;
            owner = e->owner;
            trigger = e->trigger;
            return e->kind;
        };
        BodyEntry *oa = nullptr, *ob = nullptr;
        bool ta = false, tb = false;
        BodyKind ka = kindOf(a, oa, ta), kb = kindOf(b, ob, tb);
        if (oa && oa == ob) return false;
        if (ta || tb) return ka != BodyKind::Static || kb != BodyKind::Static;
        return ka == BodyKind::Dynamic || kb == BodyKind::Dynamic;
    }
};

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: scenes torn down at exit still unregister their colliders.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() {
    _config = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<Dispatcher>(_config.get(), *this);
    _broadphase = std::make_unique<btDbvtBroadphase>();
    // Boxes of moving objects stretch ahead of their motion, so that the tree is updated (and searched
    // for new pairs) only every few steps.
    _broadphase->setVelocityPrediction(0.5f);
    _broadphaseFilter = std::make_unique<BroadphaseFilter>();
    _broadphase->getOverlappingPairCache()->setOverlapFilterCallback(_broadphaseFilter.get());
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _config.get());
    // Static colliders only get new boxes when they move; Sync does that.
    _world->setForceUpdateAllAabbs(false);
    _appliedGravity = Physics::gravity;
    _world->setGravity(ToBt(_appliedGravity));
    for (auto& row : _layerMatrix) row = 0xFFFFFFFFu;
}

PhysicsWorld::~PhysicsWorld() {
    // Components may outlive the world at exit; cut them loose.
    for (ColliderEntry* e : _colliders) {
        if (e->object) _world->removeCollisionObject(e->object.get());
        e->collider->_entry = nullptr;
        delete e;
    }
    for (BodyEntry* b : _bodies) {
        if (b->body) _world->removeRigidBody(b->body.get());
        b->rb->_entry = nullptr;
        delete b;
    }
}

ColliderEntry* PhysicsWorld::ColliderAt(const btCollisionObject* o, int childIndex) {
    if (ColliderEntry* e = EntryOf(o)) return e;
    if (BodyEntry* b = BodyOf(o)) {
        if (b->children.empty()) return nullptr;
        if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) childIndex = 0;
        return b->children[static_cast<size_t>(childIndex)];
    }
    return nullptr;
}

bool PhysicsWorld::PassesFilter(const ColliderEntry& e, const Filter& f) {
    if (e.trigger && !f.hitTriggers) return false;
    return LayerMask::Contains(f.layerMask, e.gameObject->layer());
}

bool PhysicsWorld::BodyPassesFilter(const BodyEntry& b, const Filter& f) {
    for (const ColliderEntry* e : b.attached)
        if (e && PassesFilter(*e, f)) return true;
    return false;
}

bool PhysicsWorld::PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    if (_allLayersCollide) return true;
    auto layerOf = [](const btCollisionObject* o) {
        if (BodyEntry* body = BodyOf(o)) return body->rb->gameObject()->layer();
        if (ColliderEntry* e = EntryOf(o)) return e->gameObject->layer();
        return -1;
    };
    int la = layerOf(a), lb = layerOf(b);
    if (la < 0 || lb < 0) return true;  // a query's own object
    return LayersCollide(la, lb);
}

void PhysicsWorld::SetIgnoreLayers(int a, int b, bool ignore) {
    if (ignore) {
        _layerMatrix[a] &= ~(1u << b);
        _layerMatrix[b] &= ~(1u << a);
    } else {
        _layerMatrix[a] |= 1u << b;
        _layerMatrix[b] |= 1u << a;
    }
    _allLayersCollide = std::all_of(std::begin(_layerMatrix), std::end(_layerMatrix),
                                    [](uint32_t row) { return row == 0xFFFFFFFFu; });
}

// ---- registration ----

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->_entry) return;
    auto* e = new ColliderEntry();
    e->collider = c;
    e->gameObject = c->gameObject();
    e->transform = c->transform();
    e->index = _colliders.size();
    _colliders.push_back(e);
    _slots.push_back(SyncSlot{e->transform, e, ~0ull});
    c->_entry = e;
    _structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    ColliderEntry* e = c->_entry;
    if (!e) return;
    Detach(*e);
    if (e->owner) {
        auto& att = e->owner->attached;
        att.erase(std::remove(att.begin(), att.end(), e), att.end());
        e->owner = nullptr;
    }
    ColliderEntry* last = _colliders.back();
    _colliders[e->index] = last;
    _slots[e->index] = _slots.back();
    last->index = e->index;
    _colliders.pop_back();
    _slots.pop_back();
    bool hadPairs = e->pairCount > 0;
    c->_entry = nullptr;
    delete e;
    if (hadPairs) DispatchPairsOf(c);
}

void PhysicsWorld::ColliderChanged(Collider* c, bool shape) {
    ColliderEntry* e = c->_entry;
    if (!e) return;
    e->dirty = true;
    if (shape) e->shapeDirty = true;
    _structureDirty = true;
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->_entry) return;
    auto* b = new BodyEntry();
    b->rb = rb;
    b->transform = rb->transform();
    b->index = _bodies.size();
    _bodies.push_back(b);
    rb->_entry = b;
    // Colliders below may now belong to this body.
    for (Collider* c : rb->GetComponentsInChildren<Collider>(true))
        if (c->_entry) c->_entry->dirty = true;
    if (!rb->_isKinematic) RebuildBody(*b);
    _structureDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    BodyEntry* b = rb->_entry;
    if (!b) return;
    if (b->body) {
        // Keep what the body was doing, for a body that is enabled again.
        rb->_velocity = FromBt(b->body->getLinearVelocity());
        rb->_angularVelocity = FromBt(b->body->getAngularVelocity());
    }
    ReleaseColliders(*b);
    BodyEntry* last = _bodies.back();
    _bodies[b->index] = last;
    last->index = b->index;
    _bodies.pop_back();
    rb->_entry = nullptr;
    delete b;
    _structureDirty = true;
}

void PhysicsWorld::BodyModeChanged(Rigidbody* rb, bool restart) {
    BodyEntry* b = rb->_entry;
    if (!b) return;
    if (b->body) {
        rb->_velocity = FromBt(b->body->getLinearVelocity());
        rb->_angularVelocity = FromBt(b->body->getAngularVelocity());
    }
    ReleaseColliders(*b);
    for (Collider* c : rb->GetComponentsInChildren<Collider>(true))
        if (c->_entry) c->_entry->dirty = true;
    if (!rb->_isKinematic) {
        if (restart) {
            // A body that becomes dynamic starts at rest.
            rb->_velocity = Vector3::zero();
            rb->_angularVelocity = Vector3::zero();
        }
        RebuildBody(*b);
    }
    _structureDirty = true;
}

void PhysicsWorld::ReleaseColliders(BodyEntry& b) {
    // The Bullet body goes first, so that no compound rebuild runs for each collider let go.
    if (b.body) {
        DropJoints();
        _world->removeRigidBody(b.body.get());
        b.body.reset();
    }
    for (ColliderEntry* e : b.children) e->childIndex = -1;
    b.children.clear();
    b.compound.reset();
    for (ColliderEntry* e : b.attached) {
        Detach(*e);
        e->owner = nullptr;
        e->dirty = true;
    }
    b.attached.clear();
    _structureDirty = true;
}

void PhysicsWorld::ApplyBodySettings(BodyEntry& b) {
    btRigidBody* body = b.body.get();
    if (!body) return;
    Rigidbody& rb = *b.rb;
    const float dt = std::max(Time::fixedDeltaTime(), 1e-4f);
    // Per-step damping v /= (1 + drag * dt), in Bullet's per-second form.
    auto damping = [dt](float drag) {
        if (drag <= 0.0f) return 0.0f;
        return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
    };
    body->setDamping(damping(rb._drag), damping(rb._angularDrag));
    RigidbodyConstraints c = rb._constraints;
    body->setLinearFactor(btVector3(HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                    HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                    HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
    body->setAngularFactor(btVector3(HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                                     HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                                     HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1));
    btVector3 inertia(0, 0, 0);
    btCollisionShape* shape = body->getCollisionShape();
    if (shape && !b.children.empty()) shape->calculateLocalInertia(rb._mass, inertia);
    body->setMassProps(rb._mass, inertia);
    body->updateInertiaTensor();
    if (rb._useGravity) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(_world->getGravity());
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
}

// ---- attachment ----

void PhysicsWorld::Detach(ColliderEntry& e) {
    if (e.object) {
        _world->removeCollisionObject(e.object.get());
        e.object.reset();
    }
    if (e.childIndex >= 0 && e.owner) {
        auto& ch = e.owner->children;
        ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
        e.childIndex = -1;
        // The compound still points at this collider's shape: rebuild before the shape can go.
        if (e.owner->body) RebuildBody(*e.owner);
    }
    e.childIndex = -1;
}

void PhysicsWorld::ColliderPose(ColliderEntry& e, btTransform& out) const {
    Transform& t = *e.transform;
    out.setOrigin(ToBt(t.TransformPoint(e.collider->center())));
    out.setRotation(ToBt(t.rotation()));
}

void PhysicsWorld::Attach(ColliderEntry& e) {
    Collider& c = *e.collider;
    e.trigger = c.isTrigger();
    BodyEntry* owner = nullptr;
    for (GameObject* go = c.gameObject(); go && !owner; go = go->parentObject())
        for (Rigidbody* rb : go->GetComponents<Rigidbody>())
            if (rb->_entry) {
                owner = rb->_entry;
                break;
            }
    if (owner != e.owner) {
        if (e.owner) {
            auto& att = e.owner->attached;
            att.erase(std::remove(att.begin(), att.end(), &e), att.end());
        }
        e.owner = owner;
        if (owner) owner->attached.push_back(&e);
    }
    e.kind = !owner ? BodyKind::Static : owner->rb->_isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    Vector3 scale = AbsScale(*e.transform);
    if (e.shapeDirty || !(scale == e.scale) || !e.shape) {
        e.scale = scale;
        e.shape = c.BuildShape(scale);
        e.shapeDirty = false;
    }
    _slots[e.index].version = e.transform->version();
    if (!e.shape) return;  // nothing to collide with (an empty mesh)

    if (e.kind == BodyKind::Dynamic && !c.isTrigger()) {
        e.childIndex = static_cast<int>(owner->children.size());
        owner->children.push_back(&e);
        RebuildBody(*owner);
        return;
    }
    btTransform pose;
    ColliderPose(e, pose);
    int flags = c.isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (e.kind == BodyKind::Static) {
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.shape.get());
        e.object->setWorldTransform(pose);
        e.object->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        e.object->setUserIndex(1);
        e.object->setUserPointer(&e);
        _world->addCollisionObject(e.object.get(), btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Asleep, so that the world does not refresh its box every step; Sync does when it moves.
        e.object->forceActivationState(ISLAND_SLEEPING);
    } else if (c.isTrigger()) {
        // Moves, but pushes nothing: no velocity needed, and asleep like a static collider, so that only
        // Sync refreshes its box.
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.shape.get());
        e.object->setWorldTransform(pose);
        e.object->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        e.object->setUserIndex(1);
        e.object->setUserPointer(&e);
        _world->addCollisionObject(e.object.get(), btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter);
        e.object->forceActivationState(ISLAND_SLEEPING);
    } else {
        // A kinematic Bullet body, so that its motion between steps gives it a velocity that pushes
        // dynamic bodies.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, e.shape.get());
        info.m_startWorldTransform = pose;
        auto body = std::make_unique<btRigidBody>(info);
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setUserIndex(1);
        body->setUserPointer(&e);
        body->forceActivationState(DISABLE_DEACTIVATION);
        _world->addRigidBody(body.get(), btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter);
        e.object = std::move(body);
    }
}

void PhysicsWorld::RebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    if (rb._isKinematic) return;
    btVector3 lin = ToBt(rb._velocity), ang = ToBt(rb._angularVelocity);
    int activation = DISABLE_DEACTIVATION;
    if (b.body) {
        DropJoints();
        lin = b.body->getLinearVelocity();
        ang = b.body->getAngularVelocity();
        activation = b.body->getActivationState();
        _world->removeRigidBody(b.body.get());
    }
    std::sort(b.children.begin(), b.children.end(), [](const ColliderEntry* x, const ColliderEntry* y) {
        return x->collider->creationOrder() < y->collider->creationOrder();
    });
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    btTransform bodyPose(ToBt(b.transform->rotation()), ToBt(b.transform->position()));
    btTransform inv = bodyPose.inverse();
    for (size_t i = 0; i < b.children.size(); ++i) {
        ColliderEntry* e = b.children[i];
        e->childIndex = static_cast<int>(i);
        btTransform pose;
        ColliderPose(*e, pose);
        compound->addChildShape(inv * pose, e->shape.get());
    }
    b.version = b.transform->version();
    b.childrenMoved = false;
    btCollisionShape* shape = compound.get();
    if (b.children.empty()) {
        if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
        shape = b.empty.get();
    }
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(rb._mass, nullptr, shape);
        info.m_startWorldTransform = bodyPose;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(2);
        b.body->setUserPointer(&b);
    } else {
        b.body->setCollisionShape(shape);
        b.body->setWorldTransform(bodyPose);
        b.body->setInterpolationWorldTransform(bodyPose);
    }
    b.compound = std::move(compound);  // the old compound goes only after the body stops using it
    ApplyBodySettings(b);
    _world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.body->forceActivationState(activation == ISLAND_SLEEPING ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    b.body->setLinearVelocity(lin);
    b.body->setAngularVelocity(ang);
}

// ---- joints ----

void PhysicsWorld::AddJoint(ConfigurableJoint* j) {
    if (j->_entry) return;
    auto* e = new JointEntry();
    e->joint = j;
    e->index = _joints.size();
    _joints.push_back(e);
    j->_entry = e;
    _jointsDirty = _structureDirty = true;
}

void PhysicsWorld::RemoveJoint(ConfigurableJoint* j) {
    JointEntry* e = j->_entry;
    if (!e) return;
    if (e->constraint) _world->removeConstraint(e->constraint.get());
    JointEntry* last = _joints.back();
    _joints[e->index] = last;
    last->index = e->index;
    _joints.pop_back();
    j->_entry = nullptr;
    delete e;
}

void PhysicsWorld::JointChanged(ConfigurableJoint* j, bool reanchor) {
    JointEntry* e = j->_entry;
    if (!e) return;
    if (reanchor) e->anchored = false;
    e->dirty = true;
    _jointsDirty = _structureDirty = true;
}

void PhysicsWorld::DropJoints() {
    for (JointEntry* e : _joints) {
        if (!e->constraint) continue;
        _world->removeConstraint(e->constraint.get());
        e->constraint.reset();
        e->dirty = true;
        _jointsDirty = _structureDirty = true;
    }
}

void PhysicsWorld::BuildJoints() {
    _jointsDirty = false;
    for (JointEntry* e : _joints) {
        if (!e->dirty) continue;
        e->dirty = false;
        if (e->constraint) {
            _world->removeConstraint(e->constraint.get());
            e->constraint.reset();
        }
        ConfigurableJoint& j = *e->joint;
        Rigidbody* rb = j.GetComponent<Rigidbody>();
        // Only a dynamic body can be held; the joint comes back when its body turns dynamic.
        if (!rb || !rb->_entry || !rb->_entry->body) continue;
        btRigidBody& body = *rb->_entry->body;
        Rigidbody* other = j.connectedBody();
        btRigidBody* otherBody = other && other->_entry ? other->_entry->body.get() : nullptr;
        if (!e->anchored) {
            e->anchor = otherBody ? otherBody->getWorldTransform().inverse() * body.getWorldTransform()
                                  : body.getWorldTransform();
            e->anchored = true;
        }
        btTransform own;
        own.setIdentity();
        e->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
            otherBody ? *otherBody : btTypedConstraint::getFixedBody(), body, e->anchor, own);
        btVector3 lower, upper;
        ConfigurableJointMotion motions[3] = {j.xMotion(), j.yMotion(), j.zMotion()};
        for (int axis = 0; axis < 3; ++axis) {
            switch (motions[axis]) {
                case ConfigurableJointMotion::Locked: lower[axis] = upper[axis] = 0.0f; break;
                case ConfigurableJointMotion::Limited:
                    lower[axis] = -j.linearLimit();
                    upper[axis] = j.linearLimit();
                    break;
                case ConfigurableJointMotion::Free:  // a lower limit above the upper one frees the axis
                    lower[axis] = 1.0f;
                    upper[axis] = -1.0f;
                    break;
            }
        }
        e->constraint->setLinearLowerLimit(lower);
        e->constraint->setLinearUpperLimit(upper);
        e->constraint->setAngularLowerLimit(btVector3(1, 1, 1));
        e->constraint->setAngularUpperLimit(btVector3(-1, -1, -1));
        _world->addConstraint(e->constraint.get(), true);
    }
}

void PhysicsWorld::ProcessDirty() {
    for (size_t i = 0; i < _colliders.size(); ++i) {
        ColliderEntry& e = *_colliders[i];
        if (!e.dirty) continue;
        e.dirty = false;
        Detach(e);
        Attach(e);
    }
    _structureDirty = false;
}

// ---- sync ----

void PhysicsWorld::SyncCollider(ColliderEntry& e) {
    uint64_t v = e.transform->version();
    if (v == _slots[e.index].version) return;
    Vector3 scale = AbsScale(*e.transform);
    if (!(scale == e.scale)) {
        // A new size: build the shape again and put the collider back where it belongs.
        e.shapeDirty = true;
        Detach(e);
        Attach(e);
        return;
    }
    _slots[e.index].version = v;
    if (e.childIndex >= 0) {
        e.owner->childrenMoved = true;
        return;
    }
    if (!e.object) return;
    btTransform pose;
    ColliderPose(e, pose);
    e.object->setWorldTransform(pose);
    // Awake objects (kinematic bodies) get their box from the step itself.
    if (!_stepping || !e.object->isActive()) _world->updateSingleAabb(e.object.get());
}

void PhysicsWorld::SyncBody(BodyEntry& b) {
    if (!b.body) return;
    uint64_t v = b.transform->version();
    if (v != b.version) {
        // Moved by its transform: a teleport.
        btTransform pose(ToBt(b.transform->rotation()), ToBt(b.transform->position()));
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.version = v;
        b.childrenMoved = true;
    }
    if (b.childrenMoved && b.compound && !b.children.empty()) {
        btTransform inv = b.body->getWorldTransform().inverse();
        for (size_t i = 0; i < b.children.size(); ++i) {
            btTransform pose;
            ColliderPose(*b.children[i], pose);
            b.compound->updateChildTransform(static_cast<int>(i), inv * pose, false);
        }
        b.compound->recalculateLocalAabb();
    }
    b.childrenMoved = false;
    _world->updateSingleAabb(b.body.get());
}

void PhysicsWorld::Sync(bool force) {
    if (!force && !_structureDirty && Transform::changeCount() == _syncedChangeCount) return;
    if (_structureDirty) ProcessDirty();
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].transform->version() != _slots[i].version) SyncCollider(*_slots[i].entry);
    for (BodyEntry* b : _bodies) SyncBody(*b);
    if (_jointsDirty) BuildJoints();
    _syncedChangeCount = Transform::changeCount();
}

void PhysicsWorld::ApplyMoves() {
    for (size_t i = 0; i < _bodies.size(); ++i) {
        Rigidbody* rb = _bodies[i]->rb;
        if (!rb->_movePosition && !rb->_moveRotation) continue;
        Transform* t = rb->transform();
        if (rb->_movePosition && rb->_moveRotation)
            t->SetPositionAndRotation(*rb->_movePosition, *rb->_moveRotation);
        else if (rb->_movePosition)
            t->SetPosition(*rb->_movePosition);
        else
            t->SetRotation(*rb->_moveRotation);
        rb->_movePosition.reset();
        rb->_moveRotation.reset();
    }
}

void PhysicsWorld::WriteBack() {
    for (BodyEntry* b : _bodies) {
        if (!b->body || b->body->getActivationState() == ISLAND_SLEEPING) continue;
        const btTransform& t = b->body->getWorldTransform();
        Vector3 p = FromBt(t.getOrigin());
        Quaternion q = FromBt(t.getRotation());
        Transform& tr = *b->transform;
        if (!(p == tr.position()) || !(q == tr.rotation())) tr.SetPositionAndRotation(p, q);
        b->version = tr.version();
    }
}

// ---- step and contacts ----

void PhysicsWorld::Step(float dt) {
    if (_stepping || _dispatching) {
        Log::Error("Physics.Simulate: called from inside a physics step or callback; ignored");
        return;
    }
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    _stepping = true;
    ApplyMoves();
    Sync(true);
    if (!(Physics::gravity == _appliedGravity)) {
        _appliedGravity = Physics::gravity;
        _world->setGravity(ToBt(_appliedGravity));
    }
    for (BodyEntry* b : _bodies)
        if (b->body) b->stepStartVelocity = FromBt(b->body->getLinearVelocity());
    _world->stepSimulation(dt, 0, dt);
    WriteBack();
    _stepping = false;
    UpdateContacts();
}

void PhysicsWorld::AddTouch(ColliderEntry* e0, ColliderEntry* e1, bool trigger, const btCollisionObject* o0,
                            const btCollisionObject* o1, const btManifoldPoint* pt) {
    bool swap = e1->collider->creationOrder() < e0->collider->creationOrder();
    Touch t;
    t.a = swap ? e1 : e0;
    t.b = swap ? e0 : e1;
    t.key = PairKey{t.a->collider->creationOrder(), t.b->collider->creationOrder(), trigger};
    t.order = static_cast<uint32_t>(_touches.size());
    t.hasContact = pt != nullptr;
    if (pt) {
        // Velocities from before the solver resolved the contact: the speed of the impact.
        auto velocityOf = [](const btCollisionObject* o) {
            if (BodyEntry* b = BodyOf(o)) return b->stepStartVelocity;
            const btRigidBody* body = btRigidBody::upcast(o);
            return body ? FromBt(body->getLinearVelocity()) : Vector3::zero();
        };
        t.relativeVelocity = velocityOf(swap ? o0 : o1) - velocityOf(swap ? o1 : o0);
        // Bullet's normal points from body 1 towards body 0.
        Vector3 normal = FromBt(pt->m_normalWorldOnB);
        if (swap) normal = normal * -1.0f;
        t.contact = ContactPoint{FromBt(swap ? pt->getPositionWorldOnA() : pt->getPositionWorldOnB()), normal,
                                 t.a->collider, t.b->collider, pt->getDistance()};
    }
    _touches.push_back(t);
}

void PhysicsWorld::UpdateContacts() {
    _touches.clear();
    const int n = _dispatcher->getNumManifolds();
    for (int m = 0; m < n; ++m) {
        btPersistentManifold* man = _dispatcher->getManifoldByIndexInternal(m);
        const int points = man->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = man->getBody0();
        const btCollisionObject* o1 = man->getBody1();
        if (!PairAllowed(o0, o1)) continue;  // left over from before a layer change
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = man->getContactPoint(p);
            ColliderEntry* e0 = ColliderAt(o0, pt.m_index0);
            ColliderEntry* e1 = ColliderAt(o1, pt.m_index1);
            if (!e0 || !e1 || e0 == e1) continue;
            if (!_allLayersCollide && !LayersCollide(e0->gameObject->layer(), e1->gameObject->layer())) continue;
            bool trigger = e0->trigger || e1->trigger;
            if (pt.getDistance() > (trigger ? TRIGGER_TOUCH : COLLISION_TOUCH)) continue;
            if (!trigger && e0->kind != BodyKind::Dynamic && e1->kind != BodyKind::Dynamic) continue;
            AddTouch(e0, e1, trigger, o0, o1, trigger ? nullptr : &pt);
        }
    }
    // Trigger pairs that Bullet's narrowphase skips (see ClosedFormPair): a sphere against a primitive.
    btBroadphasePairArray& pairs = _broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* o0 = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if (!ClosedFormPair(o0, o1) || !PairAllowed(o0, o1)) continue;
        if (o0->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) std::swap(o0, o1);
        float r = static_cast<const btSphereShape*>(o0->getCollisionShape())->getRadius();
        if (PrimitiveDistance(*o1->getCollisionShape(), o1->getWorldTransform(), o0->getWorldTransform().getOrigin()) > r)
            continue;
        AddTouch(EntryOf(o0), EntryOf(o1), true, o0, o1, nullptr);
    }
    std::sort(_touches.begin(), _touches.end(), [](const Touch& x, const Touch& y) {
        if (!(x.key == y.key)) return x.key < y.key;
        return x.order < y.order;
    });

    // Merge with the last step's table: both sides sorted by key.
    std::vector<PairRecord> next;
    next.reserve(_touches.size());
    std::vector<size_t> enters, stays;
    std::vector<PairRecord> exits;
    size_t old = 0;
    for (size_t i = 0; i < _touches.size();) {
        const Touch& t = _touches[i];
        while (old < _pairs.size() && _pairs[old].key < t.key) {
            if (!_pairs[old].dead) exits.push_back(std::move(_pairs[old]));
            ++old;
        }
        PairRecord rec;
        if (old < _pairs.size() && _pairs[old].key == t.key && !_pairs[old].dead) {
            rec = std::move(_pairs[old++]);
            rec.contacts.clear();
            stays.push_back(next.size());
        } else {
            if (old < _pairs.size() && _pairs[old].key == t.key) ++old;  // ended from a callback: anew
            rec.key = t.key;
            rec.a = t.a->collider;
            rec.b = t.b->collider;
            ++t.a->pairCount;
            ++t.b->pairCount;
            enters.push_back(next.size());
        }
        rec.relativeVelocity = t.relativeVelocity;
        for (; i < _touches.size() && _touches[i].key == t.key; ++i)
            if (_touches[i].hasContact) rec.contacts.push_back(_touches[i].contact);
        next.push_back(std::move(rec));
    }
    for (; old < _pairs.size(); ++old)
        if (!_pairs[old].dead) exits.push_back(std::move(_pairs[old]));
    for (PairRecord& ex : exits)
        for (Collider* c : {ex.a.get(), ex.b.get()})
            if (c && c->_entry) --c->_entry->pairCount;
    _pairs = std::move(next);

    // The table keeps its size while callbacks run (they can only mark pairs dead), so records are
    // used in place.
    _dispatching = true;
    for (size_t i : enters)
        if (!_pairs[i].dead) {
            _pairs[i].entered = true;
            Dispatch(Phase::Enter, _pairs[i]);
        }
    for (size_t i : stays)
        if (!_pairs[i].dead) Dispatch(Phase::Stay, _pairs[i]);
    for (PairRecord& ex : exits) Dispatch(Phase::Exit, ex);
    _dispatching = false;
}

void PhysicsWorld::DispatchPairsOf(Collider* c) {
    const uint64_t id = c->creationOrder();
    std::vector<PairRecord> exits;
    for (PairRecord& rec : _pairs) {
        if (rec.dead || (rec.key.a != id && rec.key.b != id)) continue;
        rec.dead = true;
        Collider* other = rec.key.a == id ? rec.b.get() : rec.a.get();
        if (other && other->_entry) --other->_entry->pairCount;
        // A pair that ends before its enter went out (both in one step's callbacks) ends silently.
        if (rec.entered) exits.push_back(PairRecord{rec.key, rec.a, rec.b, rec.contacts, rec.relativeVelocity, false, true});
    }
    for (PairRecord& ex : exits) Dispatch(Phase::Exit, ex);
}

namespace {

// The objects that hear about a collider's contacts: its own, and its rigid body's when that differs.
// Handles to the objects, not to each component: a callback may destroy or add anything.
struct Listeners {
    Alive<GameObject> own, body;
    Listeners(Collider* c, Rigidbody* rb) : own(c->gameObject()) {
        if (rb && rb->gameObject() != c->gameObject()) body = rb->gameObject();
    }
};

template <class F>
void CallAll(Listeners& listeners, const char* hook, F&& f) {
    for (Alive<GameObject>* ref : {&listeners.own, &listeners.body}) {
        // By index, with the bounds read again after every call: components may come and go.
        for (size_t i = 0; *ref && i < (*ref)->components().size(); ++i) {
            Component* comp = (*ref)->components()[i].get();
            try {
                f(comp);
            } catch (const std::exception& e) {
                Log::Exception(e, std::string(hook) + " of " + comp->TypeName());
            } catch (...) {
                Log::Error(std::string("Unknown exception in ") + hook + " of " + comp->TypeName());
            }
        }
    }
}

Collision MakeCollision(Collider* other, const Vector3& relativeVelocity, std::vector<ContactPoint> contacts) {
    Collision col;
    col.collider = other;
    col.rigidbody = other->attachedRigidbody();
    col.gameObject = other->gameObject();
    col.relativeVelocity = relativeVelocity;
    col.contacts = std::move(contacts);
    return col;
}

}  // namespace

void PhysicsWorld::Dispatch(Phase phase, const PairRecord& ev) {
    Collider* a = ev.a.get();
    Collider* b = ev.b.get();
    if (!a || !b) return;
    // A pair that still exists must have both sides in the world; an exit may name a collider that is
    // leaving it (disabled or being destroyed) but is still alive.
    if (phase != Phase::Exit && (!a->_entry || !b->_entry)) return;
    Listeners la(a, a->attachedRigidbody());
    Listeners lb(b, b->attachedRigidbody());
    if (ev.key.trigger) {
        switch (phase) {
            case Phase::Enter:
                CallAll(la, "OnTriggerEnter", [&](Component* c) { if (ev.b) c->OnTriggerEnter(b); });
                CallAll(lb, "OnTriggerEnter", [&](Component* c) { if (ev.a) c->OnTriggerEnter(a); });
                break;
            case Phase::Stay:
                CallAll(la, "OnTriggerStay", [&](Component* c) { if (ev.b) c->OnTriggerStay(b); });
                CallAll(lb, "OnTriggerStay", [&](Component* c) { if (ev.a) c->OnTriggerStay(a); });
                break;
            case Phase::Exit:
                CallAll(la, "OnTriggerExit", [&](Component* c) { if (ev.b) c->OnTriggerExit(b); });
                CallAll(lb, "OnTriggerExit", [&](Component* c) { if (ev.a) c->OnTriggerExit(a); });
                break;
        }
        return;
    }
    Collision forA = MakeCollision(b, ev.relativeVelocity, ev.contacts);
    std::vector<ContactPoint> flipped = ev.contacts;
    for (ContactPoint& p : flipped) {
        p.normal = p.normal * -1.0f;
        std::swap(p.thisCollider, p.otherCollider);
    }
    Collision forB = MakeCollision(a, ev.relativeVelocity * -1.0f, std::move(flipped));
    auto callBoth = [&](void (Component::*hook)(const Collision&), const char* name) {
        CallAll(la, name, [&](Component* c) { if (ev.b) (c->*hook)(forA); });
        CallAll(lb, name, [&](Component* c) { if (ev.a) (c->*hook)(forB); });
    };
    switch (phase) {
        case Phase::Enter: callBoth(&Component::OnCollisionEnter, "OnCollisionEnter"); break;
        case Phase::Stay: callBoth(&Component::OnCollisionStay, "OnCollisionStay"); break;
        case Phase::Exit: callBoth(&Component::OnCollisionExit, "OnCollisionExit"); break;
    }
}

// ---- queries ----

namespace {

struct Hit {
    ColliderEntry* entry;
    float fraction;
    btVector3 point, normal;
};

void KeepNearest(std::vector<Hit>& hits, const Hit& h) {
    for (Hit& x : hits)
        if (x.entry == h.entry) {
            if (h.fraction < x.fraction) x = h;
            return;
        }
    hits.push_back(h);
}

struct RayCollector : btCollisionWorld::RayResultCallback {
    PhysicsWorld::Filter filter;
    std::vector<Hit> hits;
    btVector3 from, to;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (ColliderEntry* e = PhysicsWorld::EntryOf(o)) return PhysicsWorld::PassesFilter(*e, filter);
        // A body none of whose colliders the query asks for needs no narrowphase.
        BodyEntry* body = PhysicsWorld::BodyOf(o);
        return body && PhysicsWorld::BodyPassesFilter(*body, filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = PhysicsWorld::ColliderAt(r.m_collisionObject, child);
        if (!e || !PhysicsWorld::PassesFilter(*e, filter)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        KeepNearest(hits, Hit{e, r.m_hitFraction, from.lerp(to, r.m_hitFraction), n});
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;  // keep looking: every collider along the ray is wanted
    }
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    PhysicsWorld::Filter filter;
    std::vector<Hit> hits;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (ColliderEntry* e = PhysicsWorld::EntryOf(o)) return PhysicsWorld::PassesFilter(*e, filter);
        // A body none of whose colliders the query asks for needs no narrowphase.
        BodyEntry* body = PhysicsWorld::BodyOf(o);
        return body && PhysicsWorld::BodyPassesFilter(*body, filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = PhysicsWorld::ColliderAt(r.m_hitCollisionObject, child);
        if (!e || !PhysicsWorld::PassesFilter(*e, filter)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        KeepNearest(hits, Hit{e, r.m_hitFraction, r.m_hitPointLocal, n});
        return m_closestHitFraction;
    }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    PhysicsWorld::Filter filter;
    const btCollisionObject* self = nullptr;
    std::vector<ColliderEntry*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (ColliderEntry* e = PhysicsWorld::EntryOf(o)) return PhysicsWorld::PassesFilter(*e, filter);
        // A body none of whose colliders the query asks for needs no narrowphase.
        BodyEntry* body = PhysicsWorld::BodyOf(o);
        return body && PhysicsWorld::BodyPassesFilter(*body, filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > 0.0f) return 0;
        bool first = w0->getCollisionObject() != self;
        ColliderEntry* e = PhysicsWorld::ColliderAt(first ? w0->getCollisionObject() : w1->getCollisionObject(),
                                                    first ? i0 : i1);
        if (!e || !PhysicsWorld::PassesFilter(*e, filter)) return 0;
        if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
        return 0;
    }
};

bool IsConvex(const ColliderEntry& e) { return e.shape && e.shape->isConvex(); }

// Ray from o along d (t in [0, 1]) against a sphere at the origin; false when missed or starting inside.
bool RaySphere(const btVector3& o, const btVector3& d, float r, float& t) {
    float c = o.length2() - r * r;
    if (c <= 0.0f) return false;
    float a = d.length2(), b = o.dot(d);
    float disc = b * b - a * c;
    if (disc < 0.0f || a <= 0.0f) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0f && t <= 1.0f;
}

// Closed-form ray tests for the primitive shapes, in the shape's frame: 1 hit, 0 miss (or the ray
// starts inside), -1 not a primitive.
int PrimitiveRay(const btCollisionShape& shape, const btTransform& pose, const btVector3& from, const btVector3& to,
                 float& t, btVector3& normal) {
    const btMatrix3x3& basis = pose.getBasis();
    btVector3 o = pose.invXform(from);
    btVector3 d = (to - from) * basis;  // the inverse rotation: basis transposed
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape&>(shape).getRadius();
            if (!RaySphere(o, d, r, t)) return 0;
            normal = basis * (o + d * t).normalized();
            return 1;
        }
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            if (std::fabs(o.x()) <= h.x() && std::fabs(o.y()) <= h.y() && std::fabs(o.z()) <= h.z()) return 0;
            float tmin = 0.0f, tmax = 1.0f;
            int axis = -1;
            for (int i = 0; i < 3; ++i) {
                if (std::fabs(d[i]) < 1e-12f) {
                    if (std::fabs(o[i]) > h[i]) return 0;
                    continue;
                }
                float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
                if (t1 > t2) std::swap(t1, t2);
                if (t1 > tmin || axis < 0) {
                    if (t1 > tmin) tmin = t1;
                    axis = i;
                }
                tmax = std::min(tmax, t2);
                if (tmin > tmax) return 0;
            }
            if (axis < 0) return 0;
            t = tmin;
            btVector3 n(0, 0, 0);
            n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
            normal = basis * n;
            return 1;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            int u = cap.getUpAxis();
            float hh = cap.getHalfHeight(), r = cap.getRadius();
            btVector3 onAxis(0, 0, 0);
            onAxis[u] = std::clamp(o[u], -hh, hh);
            if ((o - onAxis).length2() <= r * r) return 0;
            float best = 2.0f;
            btVector3 bestNormal;
            // The side: an infinite cylinder, kept where the hit lies between the caps.
            btVector3 op = o, dp = d;
            op[u] = 0;
            dp[u] = 0;
            float a = dp.length2();
            if (a > 1e-12f) {
                float b = op.dot(dp), c = op.length2() - r * r;
                float disc = b * b - a * c;
                if (disc >= 0.0f) {
                    float tc = (-b - std::sqrt(disc)) / a;
                    float along = o[u] + d[u] * tc;
                    if (tc >= 0.0f && tc <= 1.0f && std::fabs(along) <= hh) {
                        best = tc;
                        bestNormal = (op + dp * tc) / r;
                    }
                }
            }
            for (float end : {-hh, hh}) {
                btVector3 centre(0, 0, 0);
                centre[u] = end;
                float ts;
                if (RaySphere(o - centre, d, r, ts) && ts < best) {
                    best = ts;
                    bestNormal = (o - centre + d * ts).normalized();
                }
            }
            if (best > 1.0f) return 0;
            t = best;
            normal = basis * bestNormal;
            return 1;
        }
        default: return -1;
    }
}

struct RayCandidates : btBroadphaseRayCallback {
    btVector3 from, to;
    PhysicsWorld::Filter filter;
    std::vector<Hit>& hits;
    std::vector<btCollisionObject*>& others;  // shapes without a closed form: tested by Bullet
    RayCandidates(const btVector3& f, const btVector3& t, PhysicsWorld::Filter fl, std::vector<Hit>& h,
                  std::vector<btCollisionObject*>& o)
        : from(f), to(t), filter(fl), hits(h), others(o) {
        others.clear();
        // The broadphase walk wants these as Bullet's own ray test sets them.
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        ColliderEntry* e = PhysicsWorld::EntryOf(o);
        if (!e) {
            BodyEntry* body = PhysicsWorld::BodyOf(o);
            if (body && PhysicsWorld::BodyPassesFilter(*body, filter)) others.push_back(o);
            return true;
        }
        if (!PhysicsWorld::PassesFilter(*e, filter)) return true;
        float t = 0;
        btVector3 n;
        int r = PrimitiveRay(*e->shape, o->getWorldTransform(), from, to, t, n);
        if (r < 0)
            others.push_back(o);
        else if (r > 0)
            KeepNearest(hits, Hit{e, t, from.lerp(to, t), n});
        return true;
    }
};

}  // namespace

namespace {

struct SphereCandidates : btBroadphaseAabbCallback {
    PhysicsWorld::Filter filter;
    btVector3 center;
    float radius = 0;
    std::vector<ColliderEntry*>& found;
    std::vector<btCollisionObject*>& others;  // shapes without a closed form: tested by Bullet
    SphereCandidates(std::vector<ColliderEntry*>& f, std::vector<btCollisionObject*>& o) : found(f), others(o) {
        found.clear();
        others.clear();
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        ColliderEntry* e = PhysicsWorld::EntryOf(o);
        if (!e) {
            BodyEntry* body = PhysicsWorld::BodyOf(o);
            if (body && PhysicsWorld::BodyPassesFilter(*body, filter)) others.push_back(o);
            return true;
        }
        if (!PhysicsWorld::PassesFilter(*e, filter)) return true;
        float d = PrimitiveDistance(*e->shape, o->getWorldTransform(), center);
        if (d < 0.0f)
            others.push_back(o);
        else if (d <= radius)
            found.push_back(e);
        return true;
    }
};

}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, Filter filter) {
    Sync();
    // Queries never nest (no game code runs inside one), so the lists can be reused.
    static std::vector<ColliderEntry*> found;
    static std::vector<btCollisionObject*> others;
    SphereCandidates cb(found, others);
    cb.filter = filter;
    cb.center = ToBt(center);
    cb.radius = radius;
    btVector3 ext(radius, radius, radius);
    _broadphase->aabbTest(cb.center - ext, cb.center + ext, cb);
    if (!cb.others.empty()) {
        btSphereShape sphere(radius);
        btCollisionObject query;
        query.setCollisionShape(&sphere);
        query.setWorldTransform(btTransform(btQuaternion::getIdentity(), cb.center));
        OverlapCollector oc;
        oc.filter = filter;
        oc.self = &query;
        for (btCollisionObject* o : cb.others) _world->contactPairTest(&query, o, oc);
        for (ColliderEntry* e : oc.found)
            if (std::find(cb.found.begin(), cb.found.end(), e) == cb.found.end()) cb.found.push_back(e);
    }
    std::sort(cb.found.begin(), cb.found.end(), [](const ColliderEntry* x, const ColliderEntry* y) {
        return x->collider->creationOrder() < y->collider->creationOrder();
    });
    std::vector<Collider*> out;
    out.reserve(cb.found.size());
    for (ColliderEntry* e : cb.found) out.push_back(e->collider);
    return out;
}

std::vector<Collider*> PhysicsWorld::Overlap(btCollisionShape& shape, const btTransform& pose, Filter filter) {
    Sync();
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(pose);
    OverlapCollector cb;
    cb.filter = filter;
    cb.self = &query;
    _world->contactTest(&query, cb);
    std::sort(cb.found.begin(), cb.found.end(), [](const ColliderEntry* x, const ColliderEntry* y) {
        return x->collider->creationOrder() < y->collider->creationOrder();
    });
    std::vector<Collider*> out;
    out.reserve(cb.found.size());
    for (ColliderEntry* e : cb.found) out.push_back(e->collider);
    return out;
}

std::vector<RaycastHit> PhysicsWorld::Cast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           float radius, Filter filter, bool all) {
    std::vector<RaycastHit> out;
    Vector3 dir = direction.normalized();
    if (!(dir.sqrMagnitude() > 0.5f) || !(maxDistance > 0.0f) || !(radius >= 0.0f) || !std::isfinite(radius))
        return out;
    Sync();
    // Long (or endless) casts are cut where they leave the box around every collider: Bullet works in
    // fractions of the cast, and a huge length would cost precision.
    btVector3 wmin, wmax;
    _broadphase->getBroadphaseAabb(wmin, wmax);
    if (_colliders.empty() && _bodies.empty()) return out;
    float tExit = maxDistance;
    {
        float t0 = 0.0f, t1 = std::isfinite(maxDistance) ? maxDistance : 3.0e38f;
        for (int axis = 0; axis < 3; ++axis) {
            float o = origin[axis], d = dir[axis];
            float lo = wmin[axis] - radius - 1.0f, hi = wmax[axis] + radius + 1.0f;
            if (std::fabs(d) < 1e-12f) {
                if (o < lo || o > hi) return out;
                continue;
            }
            float ta = (lo - o) / d, tb = (hi - o) / d;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return out;
        }
        tExit = t1;
    }
    const float length = std::min(maxDistance, tExit);
    if (!(length > 0.0f)) return out;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);

    std::vector<Hit> hits;
    if (radius == 0.0f) {
        static std::vector<btCollisionObject*> others;
        RayCandidates cb(from, to, filter, hits, others);
        _broadphase->rayTest(from, to, cb);
        if (!others.empty()) {
            RayCollector rc;
            rc.filter = filter;
            rc.from = from;
            rc.to = to;
            btTransform tf(btQuaternion::getIdentity(), from), tt(btQuaternion::getIdentity(), to);
            for (btCollisionObject* o : others)
                btCollisionWorld::rayTestSingle(tf, tt, o, o->getCollisionShape(), o->getWorldTransform(), rc);
            // A ray that starts inside a solid collider does not hit it.
            std::erase_if(rc.hits, [&](const Hit& h) {
                return IsConvex(*h.entry) &&
                       (h.entry->collider->ClosestPoint(origin) - origin).sqrMagnitude() < 1e-10f;
            });
            for (const Hit& h : rc.hits) KeepNearest(hits, h);
        }
    } else {
        btSphereShape sphere(radius);
        SweepCollector cb;
        cb.filter = filter;
        btTransform tf(btQuaternion::getIdentity(), from), tt(btQuaternion::getIdentity(), to);
        _world->convexSweepTest(&sphere, tf, tt, cb, 0.0f);
        hits = std::move(cb.hits);
        // A sphere that starts overlapping a collider does not hit it.
        if (!hits.empty()) {
            btCollisionObject start;
            start.setCollisionShape(&sphere);
            start.setWorldTransform(tf);
            OverlapCollector oc;
            oc.filter = filter;
            oc.self = &start;
            for (const Hit& h : hits) {
                btCollisionObject* target = h.entry->object ? h.entry->object.get()
                                            : h.entry->owner ? h.entry->owner->body.get()
                                                             : nullptr;
                if (target) _world->contactPairTest(&start, target, oc);
            }
            std::erase_if(hits, [&](const Hit& h) {
                return std::find(oc.found.begin(), oc.found.end(), h.entry) != oc.found.end();
            });
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) {
        if (x.fraction != y.fraction) return x.fraction < y.fraction;
        return x.entry->collider->creationOrder() < y.entry->collider->creationOrder();
    });
    if (!all && hits.size() > 1) hits.resize(1);
    out.reserve(hits.size());
    for (const Hit& h : hits) {
        RaycastHit r;
        r.collider = h.entry->collider;
        r.point = FromBt(h.point);
        btVector3 n = h.normal;
        if (n.length2() > 0) n.normalize();
        r.normal = FromBt(n);
        r.distance = h.fraction * length;
        r.rigidbody = h.entry->owner ? h.entry->owner->rb : nullptr;
        r.transform = r.rigidbody ? r.rigidbody->transform() : h.entry->transform;
        out.push_back(r);
    }
    return out;
}

}  // namespace engine
