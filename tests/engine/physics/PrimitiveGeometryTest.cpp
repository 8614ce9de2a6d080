// The closed forms behind queries, triggers and ClosestPoint, by tables of cases: no world needed.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/physics/PrimitiveGeometry.h"

namespace engine::geometry {
namespace {

// An absolute tolerance per component. It suits coordinates of a few units, as here; near 1000 the
// gap between neighbouring floats is already about this size.
constexpr float EPS = 1e-4f;

// Compares component by component, so a failure shows which axis is off. The lines reported are
// these, hence the SCOPED_TRACE calls in the loops below.
void ExpectNear(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, EPS);
    EXPECT_NEAR(got.y, want.y, EPS);
    EXPECT_NEAR(got.z, want.z, EPS);
}

TEST(PrimitiveGeometry, ClosestPointsOnSegmentsAndTriangles) {
    const Vector3 a(0, 0, 0), b(2, 0, 0);
    const struct {
        Vector3 p, want;
    } segment[] = {
        {{1, 3, 0}, {1, 0, 0}},   // beside the middle
        {{-5, 1, 0}, {0, 0, 0}},  // before the start
        {{9, -1, 2}, {2, 0, 0}},  // past the end
    };
    for (const auto& c : segment) ExpectNear(ClosestOnSegment(c.p, a, b), c.want);
    // Start and end coincide, so the squared length is 0. A projection divided by it would be NaN,
    // which EXPECT_NEAR fails.
    ExpectNear(ClosestOnSegment({4, 4, 4}, a, a), a);  // a segment of no length is its point

    // Each Voronoi region of the triangle (0,0,0), (4,0,0), (0,4,0), seen from above it (z = 1).
    const Vector3 t0(0, 0, 0), t1(4, 0, 0), t2(0, 4, 0);
    // The points lie off the plane, so z has to drop to 0 in each answer. For edge bc, (3,3) is
    // beyond the line x + y = 4 by 2, shared equally between x and y, which gives (2,2,0).
    const struct {
        const char* region;
        Vector3 p, want;
    } triangle[] = {
        {"inside", {1, 1, 1}, {1, 1, 0}},    {"corner a", {-1, -1, 1}, {0, 0, 0}}, {"corner b", {6, -1, 1}, {4, 0, 0}},
        {"corner c", {-1, 6, 1}, {0, 4, 0}}, {"edge ab", {2, -3, 1}, {2, 0, 0}},   {"edge ac", {-3, 2, 1}, {0, 2, 0}},
        {"edge bc", {3, 3, 1}, {2, 2, 0}},
    };
    for (const auto& c : triangle) {
        SCOPED_TRACE(c.region);
        ExpectNear(ClosestOnTriangle(c.p, t0, t1, t2), c.want);
    }
}

TEST(PrimitiveGeometry, ClosestPointsAndDistancesOfTheSolids) {
    // Half extents around the origin: the box spans -1..1, -2..2 and -3..3.
    const Vector3 half(1, 2, 3);
    // The box is solid: a point inside is its own closest point at distance 0. Off the corner,
    // (2,3,-3) clamps to (1,2,-3), leaving (1,1,0) of length sqrt(2).
    const struct {
        const char* name;
        Vector3 p, closest;
        float distance;
    } box[] = {
        {"inside", {0.5f, -1, 2}, {0.5f, -1, 2}, 0},
        {"off a face", {3, 0, 0}, {1, 0, 0}, 2},
        {"off a corner", {2, 3, -3}, {1, 2, -3}, std::sqrt(2.0f)},
    };
    for (const auto& c : box) {
        SCOPED_TRACE(c.name);
        ExpectNear(ClosestOnBox(c.p, half), c.closest);
        EXPECT_NEAR(DistanceToBox(c.p, half), c.distance, EPS);
    }

    ExpectNear(ClosestOnSphere({0.2f, 0, 0}, 1), {0.2f, 0, 0});
    ExpectNear(ClosestOnSphere({0, 0, -4}, 1), {0, 0, -1});
    // The length of (0,3,4) is 5, less the radius 1.
    EXPECT_NEAR(DistanceToSphere({0, 3, 4}, 1), 4.0f, EPS);
    // Exactly 0 inside, hence EXPECT_EQ: length minus radius would be -0.5 here.
    EXPECT_EQ(DistanceToSphere({0.5f, 0, 0}, 1), 0.0f);

    // Capsules of radius 0.5 around the segment from -1 to 1 along each axis.
    const struct {
        // 0, 1 or 2 for x, y or z. The shape reaches 1 + 0.5 = 1.5 from the origin along this axis
        // and 0.5 across it.
        int axis;
        Vector3 p, closest;
        float distance;
    } capsule[] = {
        {1, {2, 0.5f, 0}, {0.5f, 0.5f, 0}, 1.5f},    // beside the side
        {1, {0, 4, 0}, {0, 1.5f, 0}, 2.5f},          // beyond a cap
        {1, {0.1f, -1.2f, 0}, {0.1f, -1.2f, 0}, 0},  // inside a cap
        {0, {-3, 0, 0}, {-1.5f, 0, 0}, 1.5f},       {2, {0, 2, 1}, {0, 0.5f, 1}, 1.5f},
    };
    for (const auto& c : capsule) {
        SCOPED_TRACE(c.axis);
        ExpectNear(ClosestOnCapsule(c.p, c.axis, 1.0f, 0.5f), c.closest);
        EXPECT_NEAR(DistanceToCapsule(c.p, c.axis, 1.0f, 0.5f), c.distance, EPS);
    }
}

// A case of a ray test: the ray from `origin` along `delta`; no `t` for no hit.
struct RayCase {
    const char* name;
    Vector3 origin, delta;
    // A fraction of `delta`, not a length: from z = -5 along 10 units, the unit sphere's front at
    // -1 is 4 units away, so t = 0.4.
    std::optional<float> t;
    // Unit length, pointing out of the surface. Compared only when a hit is expected, so misses
    // leave it empty.
    Vector3 normal;
};

void Check(const RayCase& c, const std::optional<RayHit>& hit) {
    SCOPED_TRACE(c.name);
    // Has to be an ASSERT: the lines below dereference both optionals. It leaves only this
    // function, so the caller's loop goes on with the next case.
    ASSERT_EQ(hit.has_value(), c.t.has_value());
    if (!hit) return;
    EXPECT_NEAR(hit->t, *c.t, EPS);
    ExpectNear(hit->normal, c.normal);
}

TEST(PrimitiveGeometry, RaysAgainstASphere) {
    // Off centre, at x = 0.6 the surface is at z = -0.8, so the ray travels 4.2 of its 10 units.
    // The ray that is too short would need t = 4/3, past its end at 1. Starting inside or on the
    // surface counts as no hit.
    const RayCase cases[] = {
        {"head on", {0, 0, -5}, {0, 0, 10}, 0.4f, {0, 0, -1}},
        {"off centre", {0.6f, 0, -5}, {0, 0, 10}, (5 - 0.8f) / 10, {0.6f, 0, -0.8f}},
        {"passes by", {1.1f, 0, -5}, {0, 0, 10}, std::nullopt, {}},
        {"too short", {0, 0, -5}, {0, 0, 3}, std::nullopt, {}},
        {"pointing away", {0, 0, -5}, {0, 0, -10}, std::nullopt, {}},
        {"starts inside", {0, 0.5f, 0}, {0, 0, 10}, std::nullopt, {}},
        {"starts on the surface", {0, 0, -1}, {0, 0, 10}, std::nullopt, {}},
    };
    for (const RayCase& c : cases) Check(c, RaySphere(c.origin, c.delta, 1.0f));
}

TEST(PrimitiveGeometry, RaysAgainstABox) {
    const Vector3 half(1, 2, 3);
    // A delta component of 0 never crosses that pair of faces, so the origin alone decides: x =
    // 1.5 is outside the half extent 1 and misses, x = 0.5 is within and hits y = -2 after 3 of 10
    // units, t = 0.3.
    const RayCase cases[] = {
        {"onto +x", {5, 0, 0}, {-10, 0, 0}, 0.4f, {1, 0, 0}},
        {"onto -y", {0, -6, 0}, {0, 8, 0}, 0.5f, {0, -1, 0}},
        {"onto +z, slanted", {0.5f, 0, 7}, {0, 1, -8}, 0.5f, {0, 0, 1}},
        {"along a face, outside", {1.5f, -5, 0}, {0, 10, 0}, std::nullopt, {}},
        {"along the slab, inside it", {0.5f, -5, 0}, {0, 10, 0}, 0.3f, {0, -1, 0}},
        {"misses a corner", {3, 3, 0}, {-1, 5, 0}, std::nullopt, {}},
        {"behind", {5, 0, 0}, {10, 0, 0}, std::nullopt, {}},
        {"starts inside", {0, 0, 0}, {10, 0, 0}, std::nullopt, {}},
    };
    for (const RayCase& c : cases) Check(c, RayBox(c.origin, c.delta, half));
}

TEST(PrimitiveGeometry, RaysAgainstACapsule) {
    // Radius 0.5 around the segment from -1 to 1 along the axis.
    const struct {
        int axis;
        // For the slanted cap, the cap's centre is at y = 1 and the ray passes it at z = 0.3,
        // where the surface is 0.4 higher. It travels 5 - 1.4 = 3.6 of 10 units, and the normal is
        // (0, 0.4, 0.3) / 0.5.
        RayCase ray;
    } cases[] = {
        {1, {"side", {-5, 0.5f, 0}, {10, 0, 0}, 0.45f, {-1, 0, 0}}},
        {1, {"cap from above", {0, 5, 0}, {0, -10, 0}, 0.35f, {0, 1, 0}}},
        {1, {"cap, slanted", {0, 5, 0.3f}, {0, -10, 0}, (5 - 1 - 0.4f) / 10, {0, 0.8f, 0.6f}}},
        {1, {"misses", {-5, 0, 0.6f}, {10, 0, 0}, std::nullopt, {}}},
        {1, {"starts inside", {0, 1.2f, 0}, {10, 0, 0}, std::nullopt, {}}},
        {0, {"side of one along x", {0.5f, 5, 0}, {0, -10, 0}, 0.45f, {0, 1, 0}}},
        {2, {"cap of one along z", {0, 0, -5}, {0, 0, 10}, 0.35f, {0, 0, -1}}},
    };
    for (const auto& c : cases) Check(c.ray, RayCapsule(c.ray.origin, c.ray.delta, c.axis, 1.0f, 0.5f));
}

}  // namespace
}  // namespace engine::geometry
