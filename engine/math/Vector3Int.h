/*
 * Provides an integer triple with exact component-wise arithmetic and conversions to and from the
 * float vector. Distance and magnitude share the integer sqrMagnitude and move to float only for
 * the root. The ToInt helpers pass each axis separately to the matching Mathf function, so the
 * axes never influence each other.
 */
#pragma once
// Three-component integer vector: grid cells in the world.

#include <cmath>
#include <stdexcept>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector3Int {
    int x = 0, y = 0, z = 0;

    constexpr Vector3Int() = default;
    // z defaults to 0, so a two-value cell such as {4, 7} becomes (4, 7, 0).
    constexpr Vector3Int(int x_, int y_, int z_ = 0) : x(x_), y(y_), z(z_) {}

    // Returns a reference, so a cell can be changed by axis number; the const overload returns a
    // copy.
    constexpr int& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: throw std::out_of_range("Vector3Int index out of range");
        }
    }
    constexpr int operator[](int i) const {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: throw std::out_of_range("Vector3Int index out of range");
        }
    }

    static constexpr Vector3Int zero() { return {0, 0, 0}; }
    static constexpr Vector3Int one() { return {1, 1, 1}; }
    static constexpr Vector3Int up() { return {0, 1, 0}; }
    static constexpr Vector3Int down() { return {0, -1, 0}; }
    static constexpr Vector3Int left() { return {-1, 0, 0}; }
    static constexpr Vector3Int right() { return {1, 0, 0}; }
    static constexpr Vector3Int forward() { return {0, 0, 1}; }
    static constexpr Vector3Int back() { return {0, 0, -1}; }

    // Components beyond 16777216 in size may be rounded, because a float cannot hold every larger
    // integer.
    constexpr Vector3 ToVector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    // The whole sum must fit in an int. With 32-bit ints and three equal components, 26754 is the
    // largest size that fits.
    constexpr int sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }

    // Differences are taken in int: from (1, 2, 3) to (3, 5, 9) they square to 4 + 9 + 36 = 49, so
    // the distance is 7.
    static float Distance(Vector3Int a, Vector3Int b) {
        return Vector3Int(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    // Works axis by axis, so the result can be neither input: (1, 5, 0) and (3, 2, 0) give (1, 2,
    // 0). Together with Max it yields the corners of the box around two cells.
    static constexpr Vector3Int Min(Vector3Int a, Vector3Int b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3Int Max(Vector3Int a, Vector3Int b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    // Multiplies axis by axis and stays a vector; it is not a dot product.
    static constexpr Vector3Int Scale(Vector3Int a, Vector3Int b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3Int FloorToInt(Vector3 v) {
        return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
    }
    static Vector3Int CeilToInt(Vector3 v) {
        return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
    }
    static Vector3Int RoundToInt(Vector3 v) {
        return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
    }
};

constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The most negative int has no positive counterpart, so a component must not hold it when negated.
constexpr Vector3Int operator-(Vector3Int a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3Int operator*(Vector3Int a, int f) { return {a.x * f, a.y * f, a.z * f}; }
constexpr Vector3Int operator*(int f, Vector3Int a) { return {a.x * f, a.y * f, a.z * f}; }
constexpr bool operator==(Vector3Int a, Vector3Int b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr bool operator!=(Vector3Int a, Vector3Int b) { return !(a == b); }

}  // namespace engine
