// The Bullet world behind colliders and rigid bodies. Internal to the physics library: game code uses
// Collider, Rigidbody and Physics.
//
// Mapping:
// - a collider without a rigid body is a static Bullet object that follows its transform;
// - a trigger on any rigid body is a kinematic Bullet object of its own that follows its transform;
// - a solid collider on a kinematic body is a kinematic Bullet body of its own that follows its
//   transform (Bullet derives its velocity from the motion, so that it pushes dynamic bodies);
// - the solid colliders of a dynamic body are children of one compound shape on one Bullet rigid body,
//   whose pose is written back to the body's transform after each step.
// Static objects and kinematic triggers stay asleep in Bullet's eyes: Sync refreshes their boxes when
// they move. Sync visits only colliders and bodies whose transforms changed (the transforms' watched
// change list), so a query after some unrelated move costs what one after none does. Triggers between a
// sphere and a box, sphere or capsule skip Bullet's narrowphase and are tested in closed form; every
// other pair is read from Bullet's contact manifolds after the step.
//
// Sources, by job: PhysicsWorld.cpp (registration, attachment, joints, sync), PhysicsContacts.cpp (the
// step: touches collected, merged with the last step's pairs, callbacks dispatched), PhysicsQueries.cpp
// (casts and overlaps), PrimitiveGeometry.h (the closed forms, pure functions; the inline adapters from
// Bullet's shapes to them close this header).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PrimitiveGeometry.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
struct BodyEntry;

enum class BodyKind : uint8_t { Static, Kinematic, Dynamic };

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }

// A pointer that reads null once its object is destroyed, like Ref, without the tracking Ref does for
// Instantiate (these never live inside a copied tree): cheap to move in the per-step tables.
template <class T> struct Alive {
    T* ptr = nullptr;
    std::shared_ptr<ObjectHandle> handle;
    Alive() = default;
    Alive(T* p) : ptr(p), handle(p ? p->handle() : nullptr) {}
    T* get() const { return handle && handle->object ? ptr : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

struct ColliderEntry {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    bool trigger = false;  // the collider's flag as last attached
    Vector3 scale;         // absolute world scale the shape was built for
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // own Bullet object, when not a compound child
    BodyEntry* owner = nullptr;                 // the rigid body the collider belongs to
    int childIndex = -1;                        // in the owner's compound
    BodyKind kind = BodyKind::Static;
    bool dirty = true;                     // attachment must be worked out again
    bool shapeDirty = true;                // shape must be rebuilt
    size_t index = 0;                      // in PhysicsWorld::_colliders
    int pairCount = 0;                     // pairs in the contact table that name this collider
    uint64_t syncedVersion = ~0ull;        // transform version last pushed to Bullet
    int32_t watchSlot = -1;                // in PhysicsWorld::_watchSlots
    ColliderEntry* nextWatcher = nullptr;  // of the same transform
};

struct BodyEntry {
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    uint64_t version = ~0ull;
    std::unique_ptr<btRigidBody> body;  // dynamic bodies only
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderEntry*> children;  // compound children, by index
    std::vector<ColliderEntry*> attached;  // every collider that names this body as owner
    bool childrenMoved = true;
    bool syncQueued = false;  // in PhysicsWorld::_bodiesToSync
    size_t index = 0;
    int32_t watchSlot = -1;
    BodyEntry* nextWatcher = nullptr;
    Vector3 stepStartVelocity;  // before the last step's contacts changed it
};

class ConfigurableJoint;

struct JointEntry {
    ConfigurableJoint* joint = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    bool anchored = false;  // `anchor` holds the joint's place
    // The joint's frame in the connected body's frame, or in the world when there is none; the body's
    // own frame is its origin and axes.
    btTransform anchor;
    bool dirty = true;
    size_t index = 0;
};

class PhysicsWorld {
public:
    static PhysicsWorld& Get();
    ~PhysicsWorld();

    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    // Shape settings, the trigger flag or the parent chain changed.
    void ColliderChanged(Collider* c, bool shape);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    // Kinematic flag or parent chain changed: the body's colliders are attached again. `restart` starts
    // a body that turns dynamic at rest.
    void BodyModeChanged(Rigidbody* rb, bool restart);
    void AddJoint(ConfigurableJoint* j);
    void RemoveJoint(ConfigurableJoint* j);
    // Motions or limits changed; `reanchor` when the joint must take a new place (a new partner).
    void JointChanged(ConfigurableJoint* j, bool reanchor = false);
    // Mass, drag, gravity or constraints changed.
    void ApplyBodySettings(BodyEntry& b);

    // Pushes moved transforms into Bullet: only those of colliders and bodies that changed since the
    // last call; nothing at all when none did.
    void Sync();
    void Step(float dt);

    // Query helpers, see Physics.h for the orders.
    struct Filter {
        uint32_t layerMask;
        bool hitTriggers;
    };
    std::vector<RaycastHit> Cast(const Vector3& origin, const Vector3& direction, float maxDistance, float radius,
                                 Filter filter, bool all);
    std::vector<Collider*> Overlap(btCollisionShape& shape, const btTransform& pose, Filter filter);
    // The common case without building a contact algorithm per candidate: primitives in closed form.
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, Filter filter);

    // Every layer collides with every other again, and no contact from before is remembered.
    void Reset();

    void SetIgnoreLayers(int a, int b, bool ignore);
    bool LayersCollide(int a, int b) const { return (_layerMatrix[a] >> b) & 1u; }

    // Bullet object -> collider entry (own object) or body entry (dynamic body).
    static ColliderEntry* EntryOf(const btCollisionObject* o) {
        return o->getUserIndex() == 1 ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
    }
    static BodyEntry* BodyOf(const btCollisionObject* o) {
        return o->getUserIndex() == 2 ? static_cast<BodyEntry*>(o->getUserPointer()) : nullptr;
    }
    // The collider behind a Bullet object and a compound child index.
    static ColliderEntry* ColliderAt(const btCollisionObject* o, int childIndex);
    bool PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    static bool PassesFilter(const ColliderEntry& e, const Filter& f);
    // Whether some collider of the body passes the filter.
    static bool BodyPassesFilter(const BodyEntry& b, const Filter& f);
    // Trigger pairs tested in closed form (a sphere against a box, sphere or capsule, both our own
    // objects): Bullet's narrowphase skips them, and the step tests them itself.
    static bool ClosedFormPair(const btCollisionObject* a, const btCollisionObject* b);
    // Distance from a world point to a primitive shape at `pose` (0 inside); -1 when the shape is not a
    // box, sphere or capsule.
    static float PrimitiveDistance(const btCollisionShape& shape, const btTransform& pose, const btVector3& p);
    // The ray from `from` to `to` against a primitive shape at `pose`: 1 hit (at fraction `t`, world
    // normal), 0 miss or starting inside, -1 not a primitive.
    static int PrimitiveRay(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                            const btVector3& to, float& t, btVector3& normal);

    btDiscreteDynamicsWorld& world() { return *_world; }

private:
    PhysicsWorld();
    class Dispatcher;
    class BroadphaseFilter;

    void ProcessDirty();
    // Follows a transform for a collider or body: its watch key is a slot of _watchSlots.
    int32_t Watch(Transform& t);
    void Unwatch(int32_t slot);
    void QueueBodySync(BodyEntry& b);
    // Bullet constraints point at Bullet bodies: they go before any body is rebuilt, and come back in
    // the next Sync.
    void DropJoints();
    void BuildJoints();
    void Detach(ColliderEntry& e);
    void ReleaseColliders(BodyEntry& b);
    void Attach(ColliderEntry& e);
    void RebuildBody(BodyEntry& b);
    void SyncCollider(ColliderEntry& e);
    // A collider's own Bullet object takes a shape of the new size in place; false when it cannot.
    bool Resize(ColliderEntry& e, const Vector3& scale);
    void SyncBody(BodyEntry& b);
    void WriteBack();
    void ColliderPose(ColliderEntry& e, btTransform& out) const;
    void ApplyMoves();
    void DispatchPairsOf(Collider* c);

    struct PairKey {
        uint64_t a, b;  // creation orders, a < b
        bool trigger;
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b && trigger == o.trigger; }
        bool operator<(const PairKey& o) const {
            if (a != o.a) return a < o.a;
            if (b != o.b) return b < o.b;
            return trigger < o.trigger;
        }
    };
    // A pair touching after the last step. The table is sorted by key; a pair ended from a callback
    // (a collider disabled) is marked dead until the next step rebuilds the table.
    struct PairRecord {
        PairKey key;
        Alive<Collider> a, b;
        std::vector<ContactPoint> contacts;  // collisions only, seen from a: normals point towards a
        Vector3 relativeVelocity;            // b's velocity relative to a
        bool dead = false;
        bool entered = false;  // its enter went out: an ending pair owes an exit
    };
    // One touching contact point (or one overlapping trigger pair) found in a step.
    struct Touch {
        PairKey key;
        uint32_t order;  // keeps the points of one pair in the order found
        ColliderEntry* a;
        ColliderEntry* b;
        bool hasContact;
        ContactPoint contact;
        Vector3 relativeVelocity;
    };
    // The contact step, in its three jobs: what touches now (into _touches, sorted by pair), the pairs
    // that begin, go on and end against the last step's table (into _pairs, _enters, _stays, _exits),
    // and the callbacks.
    void CollectTouches();
    void AddTouch(ColliderEntry* e0, ColliderEntry* e1, bool trigger, const btCollisionObject* o0,
                  const btCollisionObject* o1, const btManifoldPoint* pt);
    void MergePairs();
    void DispatchEvents();
    enum class Phase { Enter, Stay, Exit };
    void Dispatch(Phase phase, const PairRecord& ev);

    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<Dispatcher> _dispatcher;
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<BroadphaseFilter> _broadphaseFilter;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;

    std::vector<ColliderEntry*> _colliders;
    std::vector<BodyEntry*> _bodies;
    std::vector<JointEntry*> _joints;
    // Who follows each watched transform, as lists through the entries (a sync after a move goes
    // straight from the slot to the entries); a free slot has no transform.
    struct Watchers {
        ColliderEntry* colliders = nullptr;
        BodyEntry* bodies = nullptr;
        Transform* transform = nullptr;
        std::shared_ptr<ObjectHandle> handle;  // reads null once the transform is gone
    };
    std::vector<Watchers> _watchSlots;
    std::vector<int32_t> _freeWatchSlots;
    bool _jointsDirty = false;
    bool _structureDirty = false;
    Vector3 _appliedGravity;
    uint32_t _layerMatrix[32];
    bool _allLayersCollide = true;
    bool _stepping = false;
    bool _dispatching = false;  // trigger and collision callbacks of a step are running

    // Working lists, kept between calls so that a step or a query in the steady state allocates nothing.
    std::vector<Transform*> _changed;
    std::vector<BodyEntry*> _bodiesToSync;
    std::vector<PairRecord> _pairs, _nextPairs;
    std::vector<Touch> _touches;
    std::vector<size_t> _enters, _stays;  // indices into _pairs
    std::vector<PairRecord> _exits;
    struct CollisionViews {
        Collision forA, forB;
    };
    std::deque<CollisionViews> _collisionViews;  // one per nesting level of Dispatch
    size_t _dispatchDepth = 0;
    std::vector<ColliderEntry*> _queryFound;
    std::vector<btCollisionObject*> _queryOthers;
};

// The closed forms of Bullet's primitive shapes, inline: they run for every candidate of a query and every
// trigger pair of a step.

inline float PhysicsWorld::PrimitiveDistance(const btCollisionShape& shape, const btTransform& pose,
                                             const btVector3& p) {
    Vector3 local = FromBt(pose.invXform(p));
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return geometry::DistanceToSphere(local, static_cast<const btSphereShape&>(shape).getRadius());
        case BOX_SHAPE_PROXYTYPE:
            return geometry::DistanceToBox(local,
                                           FromBt(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin()));
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            return geometry::DistanceToCapsule(local, cap.getUpAxis(), cap.getHalfHeight(), cap.getRadius());
        }
        default: return -1.0f;
    }
}

inline int PhysicsWorld::PrimitiveRay(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                                      const btVector3& to, float& t, btVector3& normal) {
    const btMatrix3x3& basis = pose.getBasis();
    Vector3 o = FromBt(pose.invXform(from));
    Vector3 d = FromBt((to - from) * basis);  // the inverse rotation: basis transposed
    std::optional<geometry::RayHit> hit;
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            hit = geometry::RaySphere(o, d, static_cast<const btSphereShape&>(shape).getRadius());
            break;
        case BOX_SHAPE_PROXYTYPE:
            hit = geometry::RayBox(o, d, FromBt(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin()));
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            hit = geometry::RayCapsule(o, d, cap.getUpAxis(), cap.getHalfHeight(), cap.getRadius());
            break;
        }
        default: return -1;
    }
    if (!hit) return 0;
    t = hit->t;
    normal = basis * ToBt(hit->normal);
    return 1;
}

inline bool PhysicsWorld::ClosedFormPair(const btCollisionObject* a, const btCollisionObject* b) {
    ColliderEntry* ea = EntryOf(a);
    ColliderEntry* eb = EntryOf(b);
    if (!ea || !eb || !(ea->trigger || eb->trigger)) return false;
    auto primitive = [](int t) {
        return t == SPHERE_SHAPE_PROXYTYPE || t == BOX_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE;
    };
    int ta = a->getCollisionShape()->getShapeType(), tb = b->getCollisionShape()->getShapeType();
    return (ta == SPHERE_SHAPE_PROXYTYPE && primitive(tb)) || (tb == SPHERE_SHAPE_PROXYTYPE && primitive(ta));
}

}  // namespace engine
