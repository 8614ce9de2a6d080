/*
 * Provides the three-float value type behind positions, directions and scales, with products,
 * projections, angles and limited steps. Only the member Normalize, Set and the compound operators
 * modify the vector they are called on; the static helpers return results. Projection onto a plane
 * is built on Project, signed angles combine Angle with Cross, and Lerp clamps before calling
 * LerpUnclamped. SmoothDamp and RotateTowards are declared here and defined in a source file,
 * since RotateTowards needs the quaternion type.
 */
#pragma once
// Three-component float vector: positions, directions and scales in the left-handed, Y-up world
// (+X right, +Y up, +Z forward).

#include <cmath>
#include <stdexcept>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // This constructor is not explicit, so a braced pair such as {1, 2} becomes (1, 2, 0) wherever
    // a Vector3 is expected.
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
    // Being explicit, it stops a Vector2 from silently turning into a Vector3. The second
    // component goes to y, so a ground-plane (x, z) pair must be unpacked by hand.
    explicit constexpr Vector3(Vector2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    // Drops z; it does not take the ground-plane pair (x, z).
    constexpr Vector2 ToVector2() const { return {x, y}; }

    // Out-of-range indices throw std::out_of_range.
    constexpr float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: throw std::out_of_range("Vector3 index out of range");
        }
    }
    constexpr float operator[](int i) const {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: throw std::out_of_range("Vector3 index out of range");
        }
    }

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // A (near) zero vector normalises to zero, never to NaN.
    Vector3 normalized() const {
        float m = magnitude();
        // Each component is divided by the same length: (0, 3, 4) has m = 5 and gives (0, 0.6,
        // 0.8).
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    constexpr void Set(float nx, float ny, float nz) { x = nx, y = ny, z = nz; }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters: right cross up is (0, 0, 1), which is forward, and swapping the arguments
    // negates it. The result is perpendicular to both inputs but not of unit length, and it is
    // zero for parallel vectors.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude(); }
    static float Magnitude(Vector3 v) { return v.magnitude(); }
    static constexpr float SqrMagnitude(Vector3 v) { return v.sqrMagnitude(); }
    // Unlike the member without arguments, this returns a normalised copy and leaves v as it was,
    // so ignoring the result does nothing.
    static Vector3 Normalize(Vector3 v) { return v.normalized(); }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    // Nothing limits t, so values below 0 or above 1 continue along the line past a or b.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
        float dx = target.x - current.x, dy = target.y - current.y, dz = target.z - current.z;
        float sq = dx * dx + dy * dy + dz * dz;
        // Snapping to the target when it is within reach prevents overshoot and jitter, and a zero
        // distance must return here before the division below. A negative maxDistanceDelta skips
        // the snap and moves away from the target.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        float f = maxDistanceDelta / std::sqrt(sq);
        return {current.x + dx * f, current.y + dy * f, current.z + dz * f};
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        float sq = v.sqrMagnitude();
        if (sq > maxLength * maxLength) {
            // Scaling all components by one factor keeps the direction: (0, 6, 8) limited to 5
            // gives f = 0.5 and (0, 3, 4).
            float f = maxLength / std::sqrt(sq);
            return {v.x * f, v.y * f, v.z * f};
        }
        return v;
    }
    // Unsigned angle in degrees, 0..180; 0 when either vector is zero.
    static float Angle(Vector3 from, Vector3 to) {
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // The clamp keeps rounding errors from pushing the quotient outside the range of acos,
        // which would give NaN.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Angle in degrees from `from` to `to`, signed by the side of `axis` the turn goes round.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        // Only the side matters, not the length of axis. From right to up the cross product is (0,
        // 0, 1), so axis forward gives +90 and axis back gives -90.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    // Projection onto a direction; zero for a zero direction.
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        float sq = onNormal.sqrMagnitude();
        if (sq < Mathf::Epsilon) return zero();
        // Dividing by the squared length means onNormal need not be a unit vector. For v (2, 3, 0)
        // onto (0, 2, 0), f is 6 / 4 = 1.5 and the result is (0, 3, 0).
        float f = Dot(v, onNormal) / sq;
        return {onNormal.x * f, onNormal.y * f, onNormal.z * f};
    }
    // Removes the part of v along the normal: (2, 3, 0) with normal (0, 2, 0) leaves (2, 0, 0). A
    // zero normal projects to zero, so v comes back unchanged.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
        Vector3 p = Project(v, planeNormal);
        return {v.x - p.x, v.y - p.y, v.z - p.z};
    }
    // Unlike Project, this needs a unit normal, since a longer one would scale the mirrored part
    // by its squared length.
    static constexpr Vector3 Reflect(Vector3 dir, Vector3 normal) {
        float f = -2.0f * Dot(normal, dir);
        return {f * normal.x + dir.x, f * normal.y + dir.y, f * normal.z + dir.z};
    }
    // Pass the same currentVelocity variable on each call for one moving value; it is the only
    // state the motion keeps between steps.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    // Turns current towards target by at most maxRadiansDelta and changes its length by at most
    // maxMagnitudeDelta.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);

    constexpr Vector3& operator+=(Vector3 o) { return x += o.x, y += o.y, z += o.z, *this; }
    constexpr Vector3& operator-=(Vector3 o) { return x -= o.x, y -= o.y, z -= o.z, *this; }
    constexpr Vector3& operator*=(float f) { return x *= f, y *= f, z *= f, *this; }
    constexpr Vector3& operator/=(float f) { return x /= f, y /= f, z /= f, *this; }
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float f) { return {a.x * f, a.y * f, a.z * f}; }
constexpr Vector3 operator*(float f, Vector3 a) { return {a.x * f, a.y * f, a.z * f}; }
constexpr Vector3 operator/(Vector3 a, float f) { return {a.x / f, a.y / f, a.z / f}; }
// Exact comparison: even a last-bit rounding difference makes two vectors unequal.
constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

}  // namespace engine
