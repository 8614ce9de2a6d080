// Casts and overlaps: Bullet's broadphase finds the candidates, boxes, spheres and capsules are answered in
// closed form (PrimitiveGeometry.h) and only other shapes go through Bullet's narrowphase. Orders are
// those Physics.h promises: nearest first for casts, creation order for overlaps. By section:
//   collectors   Bullet's result callbacks for the narrowphase
//   candidates   broadphase walks that answer primitives in closed form and set the rest aside
//   overlaps     OverlapSphere (closed form first) and Overlap (any shape)
//   casts        rays and sphere sweeps
#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// ---- collectors ----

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

// Whether a broadphase candidate goes on to the narrowphase: a collider the filter passes, or a body one
// of whose colliders it passes (a body none of whose colliders the query asks for needs no narrowphase).
bool Wanted(const btBroadphaseProxy* proxy, const PhysicsWorld::Filter& filter) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (ColliderEntry* e = PhysicsWorld::EntryOf(o)) return PhysicsWorld::PassesFilter(*e, filter);
    BodyEntry* body = PhysicsWorld::BodyOf(o);
    return body && PhysicsWorld::BodyPassesFilter(*body, filter);
}

struct RayCollector : btCollisionWorld::RayResultCallback {
    PhysicsWorld::Filter filter;
    std::vector<Hit> hits;
    btVector3 from, to;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Wanted(proxy, filter); }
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
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Wanted(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = PhysicsWorld::ColliderAt(r.m_hitCollisionObject, child);
        if (!e || !PhysicsWorld::PassesFilter(*e, filter)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        KeepNearest(hits, Hit{e, r.m_hitFraction, r.m_hitPointLocal, n});
        return m_closestHitFraction;
    }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    PhysicsWorld::Filter filter;
    const btCollisionObject* self = nullptr;
    std::vector<ColliderEntry*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Wanted(proxy, filter); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > 0.0f) return 0;
        bool first = w0->getCollisionObject() != self;
        ColliderEntry* e =
            PhysicsWorld::ColliderAt(first ? w0->getCollisionObject() : w1->getCollisionObject(), first ? i0 : i1);
        if (!e || !PhysicsWorld::PassesFilter(*e, filter)) return 0;
        if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
        return 0;
    }
};

bool IsConvex(const ColliderEntry& e) { return e.shape && e.shape->isConvex(); }

// ---- candidates ----

// The collider of a broadphase candidate when it passes the filter; none otherwise. A body (no collider
// entry of its own) that passes goes to `others`, for Bullet to test.
ColliderEntry* Candidate(btCollisionObject* o, PhysicsWorld::Filter filter, std::vector<btCollisionObject*>& others) {
    ColliderEntry* e = PhysicsWorld::EntryOf(o);
    if (!e) {
        BodyEntry* body = PhysicsWorld::BodyOf(o);
        if (body && PhysicsWorld::BodyPassesFilter(*body, filter)) others.push_back(o);
        return nullptr;
    }
    return PhysicsWorld::PassesFilter(*e, filter) ? e : nullptr;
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
        ColliderEntry* e = Candidate(o, filter, others);
        if (!e) return true;
        float t = 0;
        btVector3 n;
        int r = PhysicsWorld::PrimitiveRay(*e->shape, o->getWorldTransform(), from, to, t, n);
        if (r < 0)
            others.push_back(o);
        else if (r > 0)
            KeepNearest(hits, Hit{e, t, from.lerp(to, t), n});
        return true;
    }
};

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
        ColliderEntry* e = Candidate(o, filter, others);
        if (!e) return true;
        float d = PhysicsWorld::PrimitiveDistance(*e->shape, o->getWorldTransform(), center);
        if (d < 0.0f)
            others.push_back(o);
        else if (d <= radius)
            found.push_back(e);
        return true;
    }
};

}  // namespace

// ---- overlaps ----

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, Filter filter) {
    Sync();
    // Queries never nest (no game code runs inside one), so the lists can be reused.
    SphereCandidates cb(_queryFound, _queryOthers);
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

// ---- casts ----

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
        std::vector<btCollisionObject*>& others = _queryOthers;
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
                return IsConvex(*h.entry) && (h.entry->collider->ClosestPoint(origin) - origin).sqrMagnitude() < 1e-10f;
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
                btCollisionObject* target = h.entry->object  ? h.entry->object.get()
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
