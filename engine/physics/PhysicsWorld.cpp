// The physics world's bookkeeping, by section:
//   helpers
//   Bullet hooks     the dispatcher and broadphase filters that apply our rules
//   world            creation, layer matrix, reset
//   registration     colliders, bodies and their settings
//   attachment       which Bullet object a collider is, and compound bodies
//   joints
//   sync             pushing moved transforms into Bullet, moves, pose write-back
// The step and its contacts are in PhysicsContacts.cpp, the queries in PhysicsQueries.cpp.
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
#include "engine/time/Time.h"

namespace engine {

// ---- helpers ----

namespace {

Vector3 AbsScale(const Transform& t) {
    Vector3 s = t.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace

// ---- Bullet hooks ----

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

// ---- world ----

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: scenes torn down at exit still unregister their colliders.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() {
    // The pools of contact manifolds and pair algorithms are reserved up front (4096 of each by default,
    // 4 MB); a few hundred cover the farm's moving bodies, and past a pool's end Bullet allocates as usual.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    _config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    _dispatcher = std::make_unique<Dispatcher>(_config.get(), *this);
    _broadphase = std::make_unique<btDbvtBroadphase>();
    // Boxes of moving objects stretch ahead of their motion, so that the tree is updated (and searched
    // for new pairs) only every few steps.
    _broadphase->setVelocityPrediction(0.5f);
    _broadphaseFilter = std::make_unique<BroadphaseFilter>();
    _broadphase->getOverlappingPairCache()->setOverlapFilterCallback(_broadphaseFilter.get());
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world =
        std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(), _config.get());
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
    _allLayersCollide =
        std::all_of(std::begin(_layerMatrix), std::end(_layerMatrix), [](uint32_t row) { return row == 0xFFFFFFFFu; });
}

void PhysicsWorld::Reset() {
    for (auto& row : _layerMatrix) row = 0xFFFFFFFFu;
    _allLayersCollide = true;
    _pairs.clear();
    _touches.clear();
    for (ColliderEntry* e : _colliders) e->pairCount = 0;
}

// ---- registration ----

int32_t PhysicsWorld::Watch(Transform& t) {
    int32_t slot = t.watchKey();
    if (slot >= 0) return slot;
    if (_freeWatchSlots.empty()) {
        slot = static_cast<int32_t>(_watchSlots.size());
        _watchSlots.emplace_back();
    } else {
        slot = _freeWatchSlots.back();
        _freeWatchSlots.pop_back();
    }
    Watchers& w = _watchSlots[static_cast<size_t>(slot)];
    w.transform = &t;
    w.handle = t.handle();
    t.SetWatchKey(slot);
    return slot;
}

void PhysicsWorld::Unwatch(int32_t slot) {
    Watchers& w = _watchSlots[static_cast<size_t>(slot)];
    if (w.colliders || w.bodies) return;
    // A transform may go before its collider at the very end (an object torn down without its hooks).
    if (w.handle->object) w.transform->SetWatchKey(-1);
    w.transform = nullptr;
    w.handle.reset();
    _freeWatchSlots.push_back(slot);
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->_entry) return;
    auto* e = new ColliderEntry();
    e->collider = c;
    e->gameObject = c->gameObject();
    e->transform = c->transform();
    e->index = _colliders.size();
    _colliders.push_back(e);
    e->watchSlot = Watch(*e->transform);
    Watchers& w = _watchSlots[static_cast<size_t>(e->watchSlot)];
    e->nextWatcher = w.colliders;
    w.colliders = e;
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
    for (ColliderEntry** link = &_watchSlots[static_cast<size_t>(e->watchSlot)].colliders; *link;
         link = &(*link)->nextWatcher)
        if (*link == e) {
            *link = e->nextWatcher;
            break;
        }
    Unwatch(e->watchSlot);
    ColliderEntry* last = _colliders.back();
    _colliders[e->index] = last;
    last->index = e->index;
    _colliders.pop_back();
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
    b->watchSlot = Watch(*b->transform);
    Watchers& w = _watchSlots[static_cast<size_t>(b->watchSlot)];
    b->nextWatcher = w.bodies;
    w.bodies = b;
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
    for (BodyEntry** link = &_watchSlots[static_cast<size_t>(b->watchSlot)].bodies; *link; link = &(*link)->nextWatcher)
        if (*link == b) {
            *link = b->nextWatcher;
            break;
        }
    Unwatch(b->watchSlot);
    if (b->syncQueued) std::erase(_bodiesToSync, b);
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
    e.syncedVersion = e.transform->version();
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
    if (v == e.syncedVersion) return;
    Vector3 scale = AbsScale(*e.transform);
    if (!(scale == e.scale)) {
        if (Resize(e, scale)) return;
        // A new size: build the shape again and put the collider back where it belongs.
        e.shapeDirty = true;
        Detach(e);
        Attach(e);
        if (e.owner) QueueBodySync(*e.owner);
        return;
    }
    e.syncedVersion = v;
    if (e.childIndex >= 0) {
        e.owner->childrenMoved = true;
        QueueBodySync(*e.owner);
        return;
    }
    if (!e.object) return;
    btTransform pose;
    ColliderPose(e, pose);
    e.object->setWorldTransform(pose);
    // Awake objects (kinematic bodies) get their box from the step itself.
    if (!_stepping || !e.object->isActive()) _world->updateSingleAabb(e.object.get());
}

bool PhysicsWorld::Resize(ColliderEntry& e, const Vector3& scale) {
    // A collider that is its own Bullet object keeps it and its place in the broadphase: only the shape is
    // swapped (scale tweens resize colliders every frame), and its pairs drop the contact points they kept,
    // which the next step finds again against the new size. Compound children, and a shape whose kind
    // changes, go the long way.
    if (!e.object || e.childIndex >= 0 || e.shapeDirty || !e.shape) return false;
    std::unique_ptr<btCollisionShape> shape = e.collider->BuildShape(scale);
    if (!shape || shape->getShapeType() != e.shape->getShapeType() || shape->isCompound()) return false;
    e.object->setCollisionShape(shape.get());
    if (btBroadphaseProxy* proxy = e.object->getBroadphaseHandle())
        _world->getPairCache()->cleanProxyFromPairs(proxy, _world->getDispatcher());
    e.shape = std::move(shape);  // the old one goes only once the object no longer uses it
    e.scale = scale;
    e.syncedVersion = e.transform->version();
    btTransform pose;
    ColliderPose(e, pose);
    e.object->setWorldTransform(pose);
    if (!_stepping || !e.object->isActive()) _world->updateSingleAabb(e.object.get());
    return true;
}

void PhysicsWorld::QueueBodySync(BodyEntry& b) {
    if (b.syncQueued) return;
    b.syncQueued = true;
    _bodiesToSync.push_back(&b);
}

void PhysicsWorld::SyncBody(BodyEntry& b) {
    if (!b.body) return;
    bool moved = false;
    uint64_t v = b.transform->version();
    if (v != b.version) {
        // Moved by its transform: a teleport.
        btTransform pose(ToBt(b.transform->rotation()), ToBt(b.transform->position()));
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.version = v;
        b.childrenMoved = true;
        moved = true;
    }
    if (b.childrenMoved && b.compound && !b.children.empty()) {
        btTransform inv = b.body->getWorldTransform().inverse();
        for (size_t i = 0; i < b.children.size(); ++i) {
            btTransform pose;
            ColliderPose(*b.children[i], pose);
            b.compound->updateChildTransform(static_cast<int>(i), inv * pose, false);
        }
        b.compound->recalculateLocalAabb();
        moved = true;
    }
    b.childrenMoved = false;
    if (moved) _world->updateSingleAabb(b.body.get());
}

void PhysicsWorld::Sync() {
    if (!_structureDirty && !_jointsDirty && !Transform::HasWatchedChanges()) return;
    if (_structureDirty) ProcessDirty();
    // Only what moved: the transforms listed since the last sync, and who follows them.
    Transform::TakeWatchedChanges(_changed);
    for (Transform* t : _changed) {
        if (!t || t->watchKey() < 0) continue;
        const Watchers& w = _watchSlots[static_cast<size_t>(t->watchKey())];
        const uint64_t version = t->version();
        for (ColliderEntry* e = w.colliders; e; e = e->nextWatcher)
            if (e->syncedVersion != version) SyncCollider(*e);
        for (BodyEntry* b = w.bodies; b; b = b->nextWatcher)
            if (b->body) QueueBodySync(*b);  // only dynamic bodies have a pose of their own in Bullet
    }
    // Bodies last, once each, after their colliders have told them what moved.
    for (size_t i = 0; i < _bodiesToSync.size(); ++i) {
        BodyEntry* b = _bodiesToSync[i];
        b->syncQueued = false;
        SyncBody(*b);
    }
    _bodiesToSync.clear();
    if (_jointsDirty) BuildJoints();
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
        // The body's colliders moved with it, where Bullet has them already.
        for (ColliderEntry* e : b->children) e->syncedVersion = e->transform->version();
    }
}

}  // namespace engine
