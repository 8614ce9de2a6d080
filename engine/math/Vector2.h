/*
 * Provides a two-float value type with component-wise arithmetic and the usual length, angle,
 * interpolation and stepping helpers. Normalize, Set and the compound operators change the vector
 * in place, while the static helpers and free operators return a new value. Angles are built from
 * Dot and sqrMagnitude, and Lerp clamps its factor before handing over to LerpUnclamped.
 * SmoothDamp also carries state between calls through its velocity reference.
 */
#pragma once
// Two-component float vector for screen, UI and ground-plane (x, z) work.

#include <cmath>
#include <stdexcept>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    // Out-of-range indices throw std::out_of_range.
    constexpr float& operator[](int i) {
        // The result is a reference, so v[1] = 3 writes y.
        switch (i) {
            case 0: return x;
            case 1: return y;
            default: throw std::out_of_range("Vector2 index out of range");
        }
    }
    constexpr float operator[](int i) const {
        switch (i) {
            case 0: return x;
            case 1: return y;
            default: throw std::out_of_range("Vector2 index out of range");
        }
    }

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 left() { return {-1, 0}; }
    static constexpr Vector2 right() { return {1, 0}; }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // A (near) zero vector normalises to zero.
    Vector2 normalized() const {
        float m = magnitude();
        // The cutoff applies to the length itself: (3, 4) has m = 5 and gives (0.6, 0.8), while
        // (0.000001, 0) gives (0, 0). A NaN length fails the comparison and also gives zero.
        return m > 1e-5f ? Vector2(x / m, y / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    constexpr void Set(float nx, float ny) { x = nx, y = ny; }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    // A t outside 0..1 extrapolates: going from 10 to 20, t = 1.5 gives 25.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // The vector turned 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    // The normal must have unit length, because nothing here divides by its length. For dir (1,
    // -1) and normal (0, 1), f is 2 and the result is (1, 1).
    static constexpr Vector2 Reflect(Vector2 dir, Vector2 normal) {
        float f = -2.0f * Dot(normal, dir);
        return {f * normal.x + dir.x, f * normal.y + dir.y};
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
        float dx = target.x - current.x, dy = target.y - current.y;
        float sq = dx * dx + dy * dy;
        // Returning the target itself makes repeated steps land on it exactly, and sq == 0 must
        // leave here to avoid 0 / 0 below. Squaring loses the sign of the step, so a negative one
        // is kept out and moves away from the target. From (0, 0) to (3, 4) with step 2, 25 > 4
        // and the result is (1.2, 1.6).
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        float d = std::sqrt(sq);
        return {current.x + dx / d * maxDistanceDelta, current.y + dy / d * maxDistanceDelta};
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        float sq = v.sqrMagnitude();
        // Comparing squares saves the root for vectors that are short enough. For (6, 8) and
        // maxLength 5, 100 > 25, f is 0.5 and the result is (3, 4).
        if (sq > maxLength * maxLength) {
            float f = maxLength / std::sqrt(sq);
            return {v.x * f, v.y * f};
        }
        return v;
    }
    // Unsigned angle in degrees, 0..180; 0 when either vector is zero.
    static float Angle(Vector2 from, Vector2 to) {
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN, hence
        // the clamp.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Signed angle in degrees, positive counter-clockwise.
    static float SignedAngle(Vector2 from, Vector2 to) {
        // The 2D cross product supplies the sign: from (1, 0) to (0, 1) it is 1, giving +90, and
        // with the arguments swapped it is -1, giving -90.
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
    // currentVelocity is both read and written, so the caller keeps one variable per moving value
    // and passes it again on the next call.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);

    constexpr Vector2& operator+=(Vector2 o) { return x += o.x, y += o.y, *this; }
    constexpr Vector2& operator-=(Vector2 o) { return x -= o.x, y -= o.y, *this; }
    constexpr Vector2& operator*=(float f) { return x *= f, y *= f, *this; }
    constexpr Vector2& operator/=(float f) { return x /= f, y /= f, *this; }
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float f) { return {a.x * f, a.y * f}; }
constexpr Vector2 operator*(float f, Vector2 a) { return {a.x * f, a.y * f}; }
constexpr Vector2 operator/(Vector2 a, float f) { return {a.x / f, a.y / f}; }
// Compares exactly, with no tolerance, so values reached by different arithmetic may differ. A
// vector with a NaN component is not equal even to itself.
constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

}  // namespace engine
