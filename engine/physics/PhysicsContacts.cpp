// The physics step and what it tells the game, by section:
//   step       moves, sync, simulation, pose write-back, then the three jobs of the contact step:
//   collect    what touches after the step: Bullet's manifolds, and the trigger pairs tested in closed form
//   merge      against the last step's pairs: which begin, go on and end
//   dispatch   the trigger and collision callbacks, and the exits owed when a collider leaves
// Every working list is a member kept from step to step: in the steady state a step allocates nothing.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Guarded.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

// Bullet keeps points a little apart as "touching"; triggers count only real overlap, collisions also
// resting contact.
constexpr float TRIGGER_TOUCH = 0.0f;
constexpr float COLLISION_TOUCH = 0.01f;

}  // namespace

// ---- step ----

void PhysicsWorld::Step(float dt) {
    if (_stepping || _dispatching) {
        Log::Error("Physics.Simulate: called from inside a physics step or callback; ignored");
        return;
    }
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    _stepping = true;
    ApplyMoves();
    Sync();
    if (!(Physics::gravity == _appliedGravity)) {
        _appliedGravity = Physics::gravity;
        _world->setGravity(ToBt(_appliedGravity));
    }
    for (BodyEntry* b : _bodies)
        if (b->body) b->stepStartVelocity = FromBt(b->body->getLinearVelocity());
    _world->stepSimulation(dt, 0, dt);
    WriteBack();
    _stepping = false;
    CollectTouches();
    MergePairs();
    DispatchEvents();
}

// ---- collect ----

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

void PhysicsWorld::CollectTouches() {
    _touches.clear();
    btDispatcher& dispatcher = *_world->getDispatcher();
    const int n = dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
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
        if (PrimitiveDistance(*o1->getCollisionShape(), o1->getWorldTransform(), o0->getWorldTransform().getOrigin()) >
            r)
            continue;
        AddTouch(EntryOf(o0), EntryOf(o1), true, o0, o1, nullptr);
    }
    std::sort(_touches.begin(), _touches.end(), [](const Touch& x, const Touch& y) {
        if (!(x.key == y.key)) return x.key < y.key;
        return x.order < y.order;
    });
}

// ---- merge ----

void PhysicsWorld::MergePairs() {
    // Both sides sorted by key. Records that go on are moved over with their contact lists, which keep
    // their room from step to step.
    _nextPairs.clear();
    _enters.clear();
    _stays.clear();
    _exits.clear();
    size_t old = 0;
    for (size_t i = 0; i < _touches.size();) {
        const Touch& t = _touches[i];
        while (old < _pairs.size() && _pairs[old].key < t.key) {
            if (!_pairs[old].dead) _exits.push_back(std::move(_pairs[old]));
            ++old;
        }
        if (old < _pairs.size() && _pairs[old].key == t.key && !_pairs[old].dead) {
            _stays.push_back(_nextPairs.size());
            _nextPairs.push_back(std::move(_pairs[old++]));
            _nextPairs.back().contacts.clear();
        } else {
            if (old < _pairs.size() && _pairs[old].key == t.key) ++old;  // ended from a callback: anew
            _enters.push_back(_nextPairs.size());
            PairRecord& fresh = _nextPairs.emplace_back();
            fresh.key = t.key;
            fresh.a = t.a->collider;
            fresh.b = t.b->collider;
            ++t.a->pairCount;
            ++t.b->pairCount;
        }
        PairRecord& rec = _nextPairs.back();
        rec.relativeVelocity = t.relativeVelocity;
        const PairKey key = t.key;
        for (; i < _touches.size() && _touches[i].key == key; ++i)
            if (_touches[i].hasContact) rec.contacts.push_back(_touches[i].contact);
    }
    for (; old < _pairs.size(); ++old)
        if (!_pairs[old].dead) _exits.push_back(std::move(_pairs[old]));
    for (PairRecord& ex : _exits)
        for (Collider* c : {ex.a.get(), ex.b.get()})
            if (c && c->_entry) --c->_entry->pairCount;
    _pairs.swap(_nextPairs);
}

// ---- dispatch ----

void PhysicsWorld::DispatchEvents() {
    // The table keeps its size while callbacks run (they can only mark pairs dead), so records are used
    // in place.
    _dispatching = true;
    for (size_t i : _enters)
        if (!_pairs[i].dead) {
            _pairs[i].entered = true;
            Dispatch(Phase::Enter, _pairs[i]);
        }
    for (size_t i : _stays)
        if (!_pairs[i].dead) Dispatch(Phase::Stay, _pairs[i]);
    for (PairRecord& ex : _exits) Dispatch(Phase::Exit, ex);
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
        if (rec.entered)
            exits.push_back(PairRecord{rec.key, rec.a, rec.b, rec.contacts, rec.relativeVelocity, false, true});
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

template <class F> void CallAll(Listeners& listeners, const char* hook, F&& f) {
    for (Alive<GameObject>* ref : {&listeners.own, &listeners.body}) {
        // By index, with the bounds read again after every call: components may come and go.
        for (size_t i = 0; *ref && i < (*ref)->components().size(); ++i) {
            Component* comp = (*ref)->components()[i].get();
            const char* type = comp->TypeName();  // the callback may destroy its component
            CallGuarded([&] { return std::string(hook) + " of " + type; }, [&] { f(comp); });
        }
    }
}

// Fills `col` with the other side of a contact; its contact list keeps its room between calls.
void Describe(Collision& col, Collider* other, const Vector3& relativeVelocity,
              const std::vector<ContactPoint>& contacts) {
    col.collider = other;
    col.rigidbody = other->attachedRigidbody();
    col.gameObject = other->gameObject();
    col.relativeVelocity = relativeVelocity;
    col.contacts.assign(contacts.begin(), contacts.end());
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
                CallAll(la, "OnTriggerEnter", [&](Component* c) {
                    if (ev.b) c->OnTriggerEnter(b);
                });
                CallAll(lb, "OnTriggerEnter", [&](Component* c) {
                    if (ev.a) c->OnTriggerEnter(a);
                });
                break;
            case Phase::Stay:
                CallAll(la, "OnTriggerStay", [&](Component* c) {
                    if (ev.b) c->OnTriggerStay(b);
                });
                CallAll(lb, "OnTriggerStay", [&](Component* c) {
                    if (ev.a) c->OnTriggerStay(a);
                });
                break;
            case Phase::Exit:
                CallAll(la, "OnTriggerExit", [&](Component* c) {
                    if (ev.b) c->OnTriggerExit(b);
                });
                CallAll(lb, "OnTriggerExit", [&](Component* c) {
                    if (ev.a) c->OnTriggerExit(a);
                });
                break;
        }
        return;
    }
    // A callback may end another pair at once (a collider disabled), which dispatches again from inside
    // this one: each depth has its own pair of views.
    if (_dispatchDepth == _collisionViews.size()) _collisionViews.emplace_back();
    CollisionViews& views = _collisionViews[_dispatchDepth++];
    Describe(views.forA, b, ev.relativeVelocity, ev.contacts);
    Describe(views.forB, a, ev.relativeVelocity * -1.0f, ev.contacts);
    for (ContactPoint& p : views.forB.contacts) {
        p.normal = p.normal * -1.0f;
        std::swap(p.thisCollider, p.otherCollider);
    }
    auto callBoth = [&](void (Component::*hook)(const Collision&), const char* name) {
        CallAll(la, name, [&](Component* c) {
            if (ev.b) (c->*hook)(views.forA);
        });
        CallAll(lb, name, [&](Component* c) {
            if (ev.a) (c->*hook)(views.forB);
        });
    };
    switch (phase) {
        case Phase::Enter: callBoth(&Component::OnCollisionEnter, "OnCollisionEnter"); break;
        case Phase::Stay: callBoth(&Component::OnCollisionStay, "OnCollisionStay"); break;
        case Phase::Exit: callBoth(&Component::OnCollisionExit, "OnCollisionExit"); break;
    }
    --_dispatchDepth;
}

}  // namespace engine
