/*
 * Checks rotations by what they do to known directions and by the angle between two results, as a
 * rotation can be written in more than one way. It covers Euler angles in both directions, looking
 * along a vector, interpolation, and building from an axis or a pair of vectors. Angles are in
 * degrees throughout. Much of the input is degenerate, such as zero vectors, opposite directions
 * or a pitch of 90, where a formula would divide by zero or lose its axis.
 */
#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"

using namespace engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// Compares by angle and not by component, because a quaternion and its negation are the same
// rotation and would fail a direct comparison.
void ExpectSameRotation(Quaternion a, Quaternion b, float degrees = 0.01f) {
    EXPECT_LT(Quaternion::Angle(a, b), degrees);
}
}  // namespace

TEST(Quaternion, EulerAxesTurnTheWayTheWorldExpects) {
    // Yaw 90 turns forward to right; pitch 90 looks down; roll 90 lifts right to up.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    // Applied Z first, then X, then Y.
    Quaternion composed = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(25, Vector3::right()) *
                          Quaternion::AngleAxis(-70, Vector3::forward());
    // In a product the rightmost factor acts first, so the order written above is roll, then
    // pitch, then yaw.
    ExpectSameRotation(Quaternion::Euler(25, 40, -70), composed);
    ExpectSameRotation(Quaternion::Euler(Vector3(25, 40, -70)), composed);
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    // Each pitch here lies within 90 degrees of level (300 stands for -60), where the angles have
    // a single form in 0..360 and can be compared one by one.
    const Vector3 cases[] = {{0, 0, 0},    {30, 45, 60},   {10, 200, 350}, {80, 270, 5},
                             {300, 15, 0}, {0, 359.5f, 0}, {45, 0, 180}};
    for (Vector3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        ExpectNear(back, e, 2e-3f);
    }
    // Negative and out-of-range input come back as the same rotation with angles in 0..360.
    Vector3 wrapped = Quaternion::Euler(-30, -90, 400).eulerAngles();
    // -30 + 360 = 330, -90 + 360 = 270 and 400 - 360 = 40.
    ExpectNear(wrapped, {330, 270, 40}, 2e-3f);
    // Pitch beyond 90 has another representation; the rotation is what must survive.
    for (Vector3 e : {Vector3(120, 30, 10), Vector3(90, 30, 0), Vector3(-90, 10, 20), Vector3(270, 0, 0)}) {
        // (120, 30, 10) is the same turn as (60, 210, 190), so the numbers may differ. At a pitch
        // of 90 or -90, yaw and roll turn about the same line, and only their combination is
        // fixed.
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        EXPECT_GE(back.x, 0.0f);
        EXPECT_LT(back.x, 360.0f);
        ExpectSameRotation(Quaternion::Euler(back), Quaternion::Euler(e), 0.05f);
    }
}

TEST(Quaternion, LookRotationFacesTheDirectionWithUpKeptUp) {
    // None of these needs unit length. The last is almost straight down, close to the case where
    // the up vector no longer helps to find right.
    const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, -2, 0.5f}, {0.01f, -1, 0}};
    for (Vector3 d : dirs) {
        Quaternion q = Quaternion::LookRotation(d);
        ExpectNear(q * Vector3::forward(), d.normalized());
        Vector3 right = q * Vector3::right();
        EXPECT_NEAR(right.y, 0.0f, 1e-4f);  // no roll: right stays horizontal
        EXPECT_GE((q * Vector3::up()).y, 0.0f);
    }
    ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
    ExpectSameRotation(Quaternion::LookRotation(Quaternion::Euler(20, 130, 0) * Vector3::forward()),
                       Quaternion::Euler(20, 130, 0));
    // A custom up vector rolls the rotation.
    Quaternion rolled = Quaternion::LookRotation(Vector3::forward(), Vector3::right());
    // With forward fixed, the only freedom left is the roll, which brings the rotation's up onto
    // the given vector.
    ExpectNear(rolled * Vector3::up(), Vector3::right());
    // Degenerate input: zero forward gives identity, forward along up still faces forward.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    // Forward parallel to up gives a zero cross product, so another right axis is needed. The roll
    // is then arbitrary, and only the facing is checked.
    ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
    ExpectNear(Quaternion::LookRotation(Vector3::down()) * Vector3::forward(), Vector3::down());
}

TEST(Quaternion, InterpolationTakesTheShortestArc) {
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 350, 0);
    // 10 and 350 are 20 degrees apart through 0, so the midpoint is 0; the long way round would
    // give 180.
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::identity());
    // The same rotation with all signs flipped interpolates the same way.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // The dot product with a is negative here, so one side has to be negated first, or the blend
    // would take the long arc.
    ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::identity());
    ExpectSameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::identity());
    ExpectSameRotation(Quaternion::Slerp(a, b, 7), b);  // clamped
    Quaternion quarter = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 120, 0), 0.25f);
    ExpectSameRotation(quarter, Quaternion::Euler(0, 30, 0));
    ExpectSameRotation(Quaternion::RotateTowards(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 30),
                       Quaternion::Euler(0, 30, 0));
    // Only 20 degrees remain and the step allows 30, so it stops at the target instead of passing
    // it.
    ExpectSameRotation(Quaternion::RotateTowards(Quaternion::identity(), Quaternion::Euler(0, 20, 0), 30),
                       Quaternion::Euler(0, 20, 0));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 0, 135)), 135.0f, 1e-3f);
}

TEST(Quaternion, InverseFromToAndAngleAxis) {
    Quaternion q = Quaternion::Euler(33, -71, 12);
    ExpectSameRotation(Quaternion::Inverse(q) * q, Quaternion::identity());
    Vector3 p(1, 2, 3);
    ExpectNear(Quaternion::Inverse(q) * (q * p), p);

    // Opposite vectors are the hard case: their cross product is zero, so any perpendicular axis
    // has to serve. The others cover lengths other than 1, a general pair and equal directions
    // that need no turn.
    const Vector3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {0, 0, -1}},    {{1, 0, 0}, {-1, 0, 0}},
                                {{0, 2, 0}, {0, -5, 0}}, {{1, 2, 3}, {-2, 0.5f, 1}}, {{1, 1, 0}, {1, 1, 0}}};
    for (const auto& pr : pairs)
        ExpectNear(Quaternion::FromToRotation(pr[0], pr[1]) * pr[0].normalized(), pr[1].normalized());

    float angle;
    Vector3 axis;
    // The axis has length 3 and must be normalised on the way in, or both the angle and the axis
    // read back would be off.
    Quaternion::AngleAxis(75, {0, 0, 3}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 75.0f, 1e-3f);
    ExpectNear(axis, Vector3::forward());
    // A zero axis has no direction to turn about and a zero quaternion has no length to divide by,
    // so both fall back to identity instead of NaN.
    EXPECT_EQ(Quaternion::AngleAxis(30, Vector3::zero()), Quaternion::identity());
    EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity());
}
