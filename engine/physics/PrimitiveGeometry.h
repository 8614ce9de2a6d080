// Closed-form geometry of the primitive shapes the physics works with: nearest points, distances and ray
// hits for spheres, boxes and capsules, in the shape's own frame (centred on the origin, a capsule along
// one axis). Pure functions: no world, no Bullet; the world and the colliders call them.
#pragma once

#include <optional>

#include "engine/math/Vector3.h"

namespace engine::geometry {

// ---- nearest points (the point itself when it is inside) ----

Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
Vector3 ClosestOnSphere(const Vector3& p, float radius);
// A box of half extents `half`.
Vector3 ClosestOnBox(const Vector3& p, const Vector3& half);
// A capsule around the segment from -halfSegment to +halfSegment along `axis` (0 = X, 1 = Y, 2 = Z).
Vector3 ClosestOnCapsule(const Vector3& p, int axis, float halfSegment, float radius);

// ---- distances from outside (0 inside or on the surface) ----

float DistanceToSphere(const Vector3& p, float radius);
float DistanceToBox(const Vector3& p, const Vector3& half);
float DistanceToCapsule(const Vector3& p, int axis, float halfSegment, float radius);

// ---- rays ----

// Where the ray from `origin` along `delta` (the points origin + delta * t, t from 0 to 1) first meets
// the surface, with the outward normal there. A miss, and a ray that starts inside or on the surface,
// give nothing: a cast does not hit what it starts in.
struct RayHit {
    float t;
    Vector3 normal;
};
std::optional<RayHit> RaySphere(const Vector3& origin, const Vector3& delta, float radius);
std::optional<RayHit> RayBox(const Vector3& origin, const Vector3& delta, const Vector3& half);
std::optional<RayHit> RayCapsule(const Vector3& origin, const Vector3& delta, int axis, float halfSegment, float radius);

}  // namespace engine::geometry
