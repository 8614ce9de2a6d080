/*
 * Pins down the vector types at their edges: zero-length input, the handedness of the axes, the
 * sign of angles, clamping at a target and conversion to integers. Most checks are single calls
 * with results worked out by hand. The smoothing check is the exception, as it feeds position and
 * velocity back through many calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector3Int.h"
#include "engine/math/Vector4.h"

using namespace engine;

namespace {
// Compares component by component, so a failure shows which axis is off.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Vector, ZeroVectorsNormaliseToZeroNotNaN) {
    EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
    // A length of 1e-7 is not zero, but it is too short to give a direction and is treated as
    // zero.
    EXPECT_EQ(Vector3(1e-7f, 0, 0).normalized(), Vector3::zero());
    EXPECT_EQ(Vector2::zero().normalized(), Vector2::zero());
    EXPECT_EQ(Vector4::zero().normalized(), Vector4::zero());
    Vector3 v(0, 0, 0);
    v.Normalize();
    EXPECT_EQ(v, Vector3::zero());
    ExpectNear(Vector3(3, 0, 4).normalized(), {0.6f, 0, 0.8f});
    // Angles and projections against a zero vector are 0, not NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    EXPECT_EQ(Vector3::Project(Vector3::one(), Vector3::zero()), Vector3::zero());
    EXPECT_EQ(Vector2::Angle(Vector2::zero(), Vector2::up()), 0.0f);
}

TEST(Vector, CrossProductFollowsTheLeftHandedYUpAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
}

TEST(Vector, AnglesAreSignedByTheAxisOfTheTurn) {
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::back()), 180.0f, 1e-4f);
    // Turning from forward to right is clockwise seen from above: positive about +Y.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90.0f, 1e-4f);
    EXPECT_EQ(Vector2::Perpendicular(Vector2::right()), Vector2::up());
}

TEST(Vector, MovementHelpersStopAtTheTarget) {
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 1}, 5), Vector3(0, 0, 1));
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 2), {0, 0, 2});
    EXPECT_EQ(Vector3::MoveTowards({1, 1, 1}, {1, 1, 1}, 2), Vector3(1, 1, 1));
    // A factor of 2 is clamped to 1 and ends at 10; the unclamped form below runs on to 20.
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 2), Vector3(10, 0, 0));
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 2), Vector3(20, 0, 0));
    ExpectNear(Vector3::ClampMagnitude({0, 6, 8}, 5), {0, 3, 4});
    // The normal has length 2, so the result is right only if its length is divided out: 2 * 2 / 4
    // = 1 times the normal is removed.
    ExpectNear(Vector3::ProjectOnPlane({1, 2, 3}, {0, 2, 0}), {1, 0, 3});
    ExpectNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});

    Vector3 velocity;
    Vector3 p;
    // Velocity carries over between calls. 300 steps of 0.02 make 6 seconds, thirty times the
    // smoothing time, which is enough to settle.
    for (int i = 0; i < 300; ++i) p = Vector3::SmoothDamp(p, {3, 0, 4}, velocity, 0.2f, Mathf::Infinity, 0.02f);
    ExpectNear(p, {3, 0, 4}, 1e-3f);

    // Angle and length are limited separately: 45 of the 90 degrees, and a length of 2 + 1 = 3 on
    // the way to 4.
    Vector3 turned = Vector3::RotateTowards(Vector3::forward() * 2, Vector3::right() * 4, 45 * Mathf::Deg2Rad, 1);
    EXPECT_NEAR(turned.magnitude(), 3.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(turned, Vector3::forward()), 45.0f, 1e-3f);
}

TEST(Vector, IndexingAndConversions) {
    Vector3 v(1, 2, 3);
    v[1] = 5;
    EXPECT_EQ(v[1], 5);
    EXPECT_THROW(v[3], std::out_of_range);
    EXPECT_THROW(Vector2()[-1], std::out_of_range);
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
    EXPECT_EQ(Vector3(1, 2, 3).ToVector2(), Vector2(1, 2));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3), 1).ToVector3(), Vector3(1, 2, 3));
    // Halves go to the even neighbour, so both 1.5 and 2.5 become 2.
    EXPECT_EQ(Vector3Int::RoundToInt({1.5f, 2.5f, -0.6f}), Vector3Int(2, 2, -1));
    // Flooring goes down, not towards zero: -0.5 becomes -1.
    EXPECT_EQ(Vector2Int::FloorToInt({-0.5f, 1.9f}), Vector2Int(-1, 1));
    EXPECT_EQ(Vector3Int(1, 2, 3).ToVector3(), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(Vector2Int::Distance({0, 0}, {3, 4}), 5.0f);
}
