/*
 * Checks a 2D rectangle and a 3D axis-aligned box against edges, overlaps and distances worked out
 * by hand. Rect takes a corner and a size, while Bounds takes a centre and a full size. The growth
 * checks at the end change one box step by step, so their order matters.
 */
#include <gtest/gtest.h>

#include "engine/math/Bounds.h"
#include "engine/math/Rect.h"

using namespace engine;

TEST(Rect, EdgesAndOverlap) {
    Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.xMax(), 40);
    EXPECT_EQ(r.center(), Vector2(25, 40));
    EXPECT_TRUE(r.Contains({10, 20}));   // minimum edges inside
    EXPECT_FALSE(r.Contains({40, 30}));  // maximum edges outside
    EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));  // only a shared edge
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
    // A negative size still reports ordered edges.
    Rect flipped(10, 10, -4, -2);
    // The far corner is 10 - 4 = 6, so x runs from 6 to 10 and y from 8 to 10.
    EXPECT_EQ(flipped.xMin(), 6);
    EXPECT_TRUE(flipped.Contains({7, 9}));
}

TEST(Bounds, ContainmentGrowthAndDistance) {
    Bounds b({0, 0, 0}, {2, 4, 6});
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.min(), Vector3(-1, -2, -3));
    EXPECT_TRUE(b.Contains({1, 2, 3}));
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    EXPECT_EQ(b.ClosestPoint({5, 0, -10}), Vector3(1, 0, -3));
    EXPECT_EQ(b.ClosestPoint({0.5f, 0.5f, 0.5f}), Vector3(0.5f, 0.5f, 0.5f));
    // Distance counts just what lies outside: 4 - 1 = 3 along x, 6 - 2 = 4 along y, nothing along
    // z.
    EXPECT_FLOAT_EQ(b.SqrDistance({4, 6, 0}), 9 + 16);
    EXPECT_FLOAT_EQ(b.SqrDistance({0, 0, 0}), 0);
    EXPECT_TRUE(b.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching faces
    EXPECT_FALSE(b.Intersects(Bounds({2.5f, 0, 0}, {0.8f, 2, 2})));

    b.Encapsulate(Vector3(5, 0, 0));
    EXPECT_EQ(b.min(), Vector3(-1, -2, -3));
    EXPECT_EQ(b.max(), Vector3(5, 2, 3));
    b.Encapsulate(Bounds({0, 10, 0}, {2, 2, 2}));
    EXPECT_EQ(b.max(), Vector3(5, 11, 3));
    // The amount is added to the full size, so each face moves out by half of it, here 1.
    b.Expand(2);
    EXPECT_EQ(b.max(), Vector3(6, 12, 4));
}
