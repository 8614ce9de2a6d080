// Closed-form geometry of the primitive shapes the physics works with: nearest points, distances and ray
// hits for spheres, boxes and capsules, in the shape's own frame (centred on the origin, a capsule along
// one axis). Pure functions: no world, no Bullet; the world and the colliders call them.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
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
std::optional<RayHit> RayCapsule(const Vector3& origin, const Vector3& delta, int axis, float halfSegment,
                                 float radius);

// ---- definitions: small, and on every query's and step's path, so inline ----

inline Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 ab = b - a;
    float len2 = ab.sqrMagnitude();
    float t = len2 > 0 ? std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

inline Vector3 ClosestOnSphere(const Vector3& p, float radius) {
    float d = p.magnitude();
    return d <= radius ? p : p * (radius / d);
}

inline Vector3 ClosestOnBox(const Vector3& p, const Vector3& half) {
    return {std::clamp(p.x, -half.x, half.x), std::clamp(p.y, -half.y, half.y), std::clamp(p.z, -half.z, half.z)};
}

inline Vector3 ClosestOnCapsule(const Vector3& p, int axis, float halfSegment, float radius) {
    Vector3 end;
    end[axis] = halfSegment;
    Vector3 onAxis = ClosestOnSegment(p, end * -1.0f, end);
    Vector3 away = p - onAxis;
    float len = away.magnitude();
    return len <= radius ? p : onAxis + away * (radius / len);
}

// ---- distances ----

inline float DistanceToSphere(const Vector3& p, float radius) { return std::max(0.0f, p.magnitude() - radius); }

inline float DistanceToBox(const Vector3& p, const Vector3& half) { return (p - ClosestOnBox(p, half)).magnitude(); }

inline float DistanceToCapsule(const Vector3& p, int axis, float halfSegment, float radius) {
    Vector3 onAxis;
    onAxis[axis] = std::clamp(p[axis], -halfSegment, halfSegment);
    return std::max(0.0f, (p - onAxis).magnitude() - radius);
}

// ---- rays ----

namespace detail {

// The entry parameter of the ray into a sphere at the origin; none when missed or starting inside.
inline std::optional<float> EnterSphere(const Vector3& o, const Vector3& d, float r) {
    float c = o.sqrMagnitude() - r * r;
    if (c <= 0.0f) return std::nullopt;
    float a = d.sqrMagnitude(), b = Vector3::Dot(o, d);
    float disc = b * b - a * c;
    if (disc < 0.0f || a <= 0.0f) return std::nullopt;
    float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f || t > 1.0f) return std::nullopt;
    return t;
}

}  // namespace detail

inline std::optional<RayHit> RaySphere(const Vector3& o, const Vector3& d, float r) {
    std::optional<float> t = detail::EnterSphere(o, d, r);
    if (!t) return std::nullopt;
    return RayHit{*t, (o + d * *t).normalized()};
}

inline std::optional<RayHit> RayBox(const Vector3& o, const Vector3& d, const Vector3& h) {
    if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z) return std::nullopt;
    // Slabs: the ray is inside the box between the last entry and the first exit.
    float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return std::nullopt;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
        }
        tmax = std::min(tmax, t2);
    }
    if (axis < 0 || tmin > tmax || tmin < 0.0f || tmin > 1.0f) return std::nullopt;
    Vector3 n;
    n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    return RayHit{tmin, n};
}

inline std::optional<RayHit> RayCapsule(const Vector3& o, const Vector3& d, int u, float hh, float r) {
    Vector3 onAxis;
    onAxis[u] = std::clamp(o[u], -hh, hh);
    if ((o - onAxis).sqrMagnitude() <= r * r) return std::nullopt;
    std::optional<RayHit> best;
    // The side: an infinite cylinder, kept where the hit lies between the cap centres.
    Vector3 op = o, dp = d;
    op[u] = 0;
    dp[u] = 0;
    float a = dp.sqrMagnitude();
    if (a > 1e-12f) {
        float b = Vector3::Dot(op, dp), c = op.sqrMagnitude() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0.0f) {
            float t = (-b - std::sqrt(disc)) / a;
            if (t >= 0.0f && t <= 1.0f && std::fabs(o[u] + d[u] * t) <= hh) best = RayHit{t, (op + dp * t) / r};
        }
    }
    // The caps: spheres at the segment's ends.
    for (float end : {-hh, hh}) {
        Vector3 centre;
        centre[u] = end;
        std::optional<float> t = detail::EnterSphere(o - centre, d, r);
        if (t && (!best || *t < best->t)) best = RayHit{*t, (o - centre + d * *t).normalized()};
    }
    return best;
}

}  // namespace engine::geometry
