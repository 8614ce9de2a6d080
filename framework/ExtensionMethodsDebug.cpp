// The debug-drawing helpers of ExtensionMethods: circles made of one-degree segments.
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/DebugDraw.h"
#include "framework/ExtensionMethods.h"

namespace farm {

using namespace engine;

namespace {

// OnCircle reads its index as whole degrees, so this count must stay 360 for the loops to make one
// full turn.
constexpr int DEGREES = 360;

// The circle's point at whole degree i (cos, sin) times the radius.
Vector2 OnCircle(int i, float radius) {
    float a = static_cast<float>(i) * Mathf::Deg2Rad;
    return {radius * std::cos(a), radius * std::sin(a)};
}

// Lays the circle flat: its second coordinate goes to z, and the height stays that of p.
Vector3 OnXZ(const Vector3& p, int i, float r) {
    Vector2 c = OnCircle(i, r);
    return {p.x + c.x, p.y, p.z + c.y};
}

}  // namespace

void ExtensionMethods::DrawDiscXZ(const Vector3& Position, float Radius) {
    // The last segment ends at degree 360, which meets degree 0 up to float rounding.
    for (int i = 0; i < DEGREES; ++i) Debug::DrawLine(OnXZ(Position, i, Radius), OnXZ(Position, i + 1, Radius));
}

void ExtensionMethods::DrawDiscXY(const Vector3& Position, float Radius) {
    for (int i = 0; i < DEGREES; ++i) {
        Vector2 a = OnCircle(i, Radius), b = OnCircle(i + 1, Radius);
        Debug::DrawLine({Position.x + a.x, Position.y + a.y, Position.z}, {Position.x + b.x, Position.y + b.y, Position.z});
    }
}

void ExtensionMethods::DrawDisc(const Matrix4x4& mat, float Radius) {
    // The matrix places each point, so its translation, rotation and scale all shape the circle; a
    // non-uniform scale draws an ellipse.
    auto point = [&](int i) {
        Vector2 c = OnCircle(i, Radius);
        return mat.MultiplyPoint3x4({c.x, c.y, 0});
    };
    // The remainder turns 360 into 0, so the last segment ends exactly on the first point.
    for (int i = 0; i < DEGREES; ++i) Debug::DrawLine(point(i), point((i + 1) % DEGREES));
}

void ExtensionMethods::DrawDiscDashes(const Vector3& Position, float Radius) {
    // The last dash runs from 359 to 360.
    for (int i = 1; i < DEGREES; i += 2) Debug::DrawLine(OnXZ(Position, i, Radius), OnXZ(Position, i + 1, Radius));
}

}  // namespace farm
