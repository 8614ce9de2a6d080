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
// they move. Triggers between a sphere and a box, sphere or capsule skip Bullet's narrowphase and are
// tested in closed form; every other pair is read from Bullet's contact manifolds after the step.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
struct BodyEntry;

enum class BodyKind : uint8_t { Static, Kinematic, Dynamic };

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
    Vector3 scale;             // absolute world scale the shape was built for
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // own Bullet object, when not a compound child
    BodyEntry* owner = nullptr;                 // the rigid body the collider belongs to
    int childIndex = -1;                        // in the owner's compound
    BodyKind kind = BodyKind::Static;
    bool dirty = true;       // attachment must be worked out again
    bool shapeDirty = true;  // shape must be rebuilt
    size_t index = 0;        // in PhysicsWorld::_colliders
    int pairCount = 0;       // pairs in the contact table that name this collider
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
    size_t index = 0;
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

    // Pushes moved transforms into Bullet; does nothing when no transform moved since the last call.
    void Sync(bool force = false);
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

    btDiscreteDynamicsWorld& world() { return *_world; }

private:
    PhysicsWorld();
    class Dispatcher;
    class BroadphaseFilter;

    void ProcessDirty();
    // Bullet constraints point at Bullet bodies: they go before any body is rebuilt, and come back in
    // the next Sync.
    void DropJoints();
    void BuildJoints();
    void Detach(ColliderEntry& e);
    void ReleaseColliders(BodyEntry& b);
    void Attach(ColliderEntry& e);
    void RebuildBody(BodyEntry& b);
    void SyncCollider(ColliderEntry& e);
    void SyncBody(BodyEntry& b);
    void WriteBack();
    void UpdateContacts();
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
    void AddTouch(ColliderEntry* e0, ColliderEntry* e1, bool trigger, const btCollisionObject* o0,
                  const btCollisionObject* o1, const btManifoldPoint* pt);
    enum class Phase { Enter, Stay, Exit };
    void Dispatch(Phase phase, const PairRecord& ev);

    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<Dispatcher> _dispatcher;
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<BroadphaseFilter> _broadphaseFilter;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;

    std::vector<ColliderEntry*> _colliders;
    // In step with _colliders: what the scan for moved transforms reads, packed together.
    struct SyncSlot {
        Transform* transform;
        ColliderEntry* entry;
        uint64_t version;  // transform version last pushed to Bullet
    };
    std::vector<SyncSlot> _slots;
    std::vector<BodyEntry*> _bodies;
    std::vector<JointEntry*> _joints;
    bool _jointsDirty = false;
    bool _structureDirty = false;
    uint64_t _syncedChangeCount = ~0ull;
    Vector3 _appliedGravity;
    uint32_t _layerMatrix[32];
    bool _allLayersCollide = true;
    std::vector<PairRecord> _pairs;
    std::vector<Touch> _touches;
    bool _stepping = false;
    bool _dispatching = false;  // trigger and collision callbacks of a step are running
};

}  // namespace engine
