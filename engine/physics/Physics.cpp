/*
 * Static front of PhysicsWorld for scene queries, world settings and the fixed step. A query first
 * rejects non-finite vectors, then turns the layer mask and trigger option into a filter and hands
 * both to the world, with rays passed as casts of radius zero. Gravity and the trigger default are
 * shared static state that callers may change between calls. Static initialisers register the
 * physics phase handler and the reset with Engine, so the frame loop drives Simulate without an
 * explicit setup call.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

namespace engine {

// Assigning this touches nothing in Bullet at once: PhysicsWorld::Step compares it with the
// gravity last applied and passes it on when they differ.
Vector3 Physics::gravity = Physics::DEFAULT_GRAVITY;
bool Physics::queriesHitTriggers = true;

namespace {

// UseGlobal is resolved here, at the moment of the query, so a change of queriesHitTriggers counts
// from the next call. Collide and Ignore disregard that setting.
PhysicsWorld::Filter MakeFilter(uint32_t mask, QueryTriggerInteraction q) {
    bool triggers = q == QueryTriggerInteraction::Collide ||
                    (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
    return {mask, triggers};
}

// One NaN or infinite component is enough to fail; the queries then report nothing found.
bool ValidVector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Copies as many as both sides allow: 5 found with room for 3 writes 3 and returns 3. With 2
// found, the third slot keeps its old content, so callers must read only up to the returned count.
int CopyOut(const std::vector<Collider*>& found, std::span<Collider*> results) {
    size_t n = std::min(found.size(), results.size());
    std::copy_n(found.begin(), n, results.begin());
    return static_cast<int>(n);
}

// The frame loop runs one physics step in each fixed step, after the components' FixedUpdate.
const int g_physicsStep =
    Engine::AddPhaseHandler(FramePhase::Physics, [] { Physics::Simulate(Time::fixedDeltaTime()); });

// Settings back to their defaults; the scenes, and so every collider, are gone already.
const int g_reset = Engine::AddReset([] {
    Physics::gravity = Physics::DEFAULT_GRAVITY;
    Physics::queriesHitTriggers = true;
    PhysicsWorld::Get().Reset();
});

}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    if (!ValidVector(ray.origin) || !ValidVector(ray.direction)) return false;
    // The last argument asks for the nearest hit alone instead of one per collider. On a miss
    // `hit` keeps whatever the caller had in it.
    auto hits =
        PhysicsWorld::Get().Cast(ray.origin, ray.direction, maxDistance, 0.0f, MakeFilter(layerMask, triggers), false);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
    if (!ValidVector(origin) || !ValidVector(direction)) return false;
    auto hits = PhysicsWorld::Get().Cast(origin, direction, maxDistance, 0.0f, MakeFilter(layerMask, triggers), false);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
    if (!ValidVector(ray.origin) || !ValidVector(ray.direction)) return {};
    return PhysicsWorld::Get().Cast(ray.origin, ray.direction, maxDistance, 0.0f, MakeFilter(layerMask, triggers),
                                    true);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                         QueryTriggerInteraction triggers) {
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    if (!ValidVector(origin) || !ValidVector(direction)) return false;
    auto hits =
        PhysicsWorld::Get().Cast(origin, direction, maxDistance, radius, MakeFilter(layerMask, triggers), false);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance, uint32_t layerMask,
                                               QueryTriggerInteraction triggers) {
    if (!ValidVector(ray.origin) || !ValidVector(ray.direction)) return {};
    return PhysicsWorld::Get().Cast(ray.origin, ray.direction, maxDistance, radius, MakeFilter(layerMask, triggers),
                                    true);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    // Written as a negated comparison because NaN fails every comparison and is refused along with
    // negative radii. Zero passes.
    if (!ValidVector(center) || !(radius >= 0.0f) || !std::isfinite(radius)) return {};
    return PhysicsWorld::Get().OverlapSphere(center, radius, MakeFilter(layerMask, triggers));
}

int Physics::OverlapSphereNonAlloc(const Vector3& center, float radius, std::span<Collider*> results,
                                   uint32_t layerMask, QueryTriggerInteraction triggers) {
    // The complete list is built first and then cut to the span, so a short span keeps the
    // colliders created earliest.
    return CopyOut(OverlapSphere(center, radius, layerMask, triggers), results);
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
    if (!ValidVector(center) || !ValidVector(halfExtents)) return {};
    // The sign of a half extent carries no meaning for a centred box, so (-1, 2, 3) describes the
    // same box as (1, 2, 3).
    Vector3 half(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
    btBoxShape box(btVector3(half.x, half.y, half.z));
    // Bullet takes the margin out of the half extents, so a thin box needs a smaller one or its
    // core would turn negative. A thinnest half extent of 0.1 gives 0.02; from 0.2 upwards the cap
    // of 0.04 applies.
    box.setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    Quaternion q = orientation.normalized();
    btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), btVector3(center.x, center.y, center.z));
    return PhysicsWorld::Get().Overlap(box, pose, MakeFilter(layerMask, triggers));
}

int Physics::OverlapBoxNonAlloc(const Vector3& center, const Vector3& halfExtents, std::span<Collider*> results,
                                const Quaternion& orientation, uint32_t layerMask, QueryTriggerInteraction triggers) {
    return CopyOut(OverlapBox(center, halfExtents, orientation, layerMask, triggers), results);
}

std::vector<Collider*> Physics::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                               uint32_t layerMask, QueryTriggerInteraction triggers) {
    if (!ValidVector(point0) || !ValidVector(point1) || !(radius >= 0.0f) || !std::isfinite(radius)) return {};
    Vector3 axis = point1 - point0;
    float length = axis.magnitude();
    Vector3 mid = (point0 + point1) * 0.5f;
    btTransform pose(btQuaternion::getIdentity(), btVector3(mid.x, mid.y, mid.z));
    // Points this close give no usable direction, and dividing by their distance could be a
    // division by zero. The capsule has shrunk to a sphere at the midpoint.
    if (length < 1e-6f) {
        btSphereShape sphere(radius);
        return PhysicsWorld::Get().Overlap(sphere, pose, MakeFilter(layerMask, triggers));
    }
    // Bullet's capsule lies along Y.
    Quaternion q = Quaternion::FromToRotation(Vector3::up(), axis / length);
    pose.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    // Bullet's height is the distance between the cap centres, without the caps. Points (0,0,0)
    // and (0,2,0) with radius 0.5 give a height of 2 centred at (0,1,0), 3 units from end to end.
    btCapsuleShape capsule(radius, length);
    return PhysicsWorld::Get().Overlap(capsule, pose, MakeFilter(layerMask, triggers));
}

int Physics::OverlapCapsuleNonAlloc(const Vector3& point0, const Vector3& point1, float radius,
                                    std::span<Collider*> results, uint32_t layerMask,
                                    QueryTriggerInteraction triggers) {
    return CopyOut(OverlapCapsule(point0, point1, radius, layerMask, triggers), results);
}

bool Physics::CheckSphere(const Vector3& center, float radius, uint32_t layerMask, QueryTriggerInteraction triggers) {
    // Input that OverlapSphere refuses yields an empty list, and so false here.
    return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // Layers are bit positions in a 32-bit mask. A bad pair is logged and leaves the matrix as it
    // was.
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
        Log::Error("Physics.IgnoreLayerCollision: layers must be 0 to 31, not " + std::to_string(layer1) + " and " +
                   std::to_string(layer2));
        return;
    }
    PhysicsWorld::Get().SetIgnoreLayers(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // Out of range counts as not ignored, and unlike the setter this logs nothing.
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
    return !PhysicsWorld::Get().LayersCollide(layer1, layer2);
}

void Physics::SyncTransforms() { PhysicsWorld::Get().Sync(); }

// The world ignores a step that is zero, negative or not finite, and refuses with an error one
// requested from inside a step or a contact callback.
void Physics::Simulate(float dt) { PhysicsWorld::Get().Step(dt); }

}  // namespace engine
