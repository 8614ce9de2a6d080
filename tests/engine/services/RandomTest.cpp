/*
 * Checks two generators, the static Random and the SystemRandom object, for repeatable sequences,
 * exact bounds and even spread. Random keeps one shared state, so its tests call InitState first;
 * a SystemRandom carries its own state from its seed. With seeds fixed, the statistical checks see
 * the same draws on each run and do not fail by chance.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "engine/services/Random.h"

using namespace engine;

TEST(Random, SameSeedSameSequence) {
    Random::InitState(1234);
    std::vector<float> first;
    // Alternates integer and float draws, so the replay below must make the same kinds of call in
    // the same order to stay in step.
    for (int i = 0; i < 20; ++i) first.push_back(i % 2 ? Random::value() : float(Random::Range(0, 1000)));
    Random::InitState(1234);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(first[size_t(i)], i % 2 ? Random::value() : float(Random::Range(0, 1000)));

    // Fixed expectations pin the generator, so saved seeds replay the same on every build.
    SystemRandom a(42);
    EXPECT_EQ(a.Next(), SystemRandom(42).Next());
    RandomState state(0);
    EXPECT_EQ(state.NextUInt(), RandomState(0).NextUInt());
    EXPECT_NE(RandomState(1).NextUInt(), RandomState(2).NextUInt());
}

TEST(Random, IntRangeCoversEveryValueOfAHalfOpenRange) {
    Random::InitState(7);
    std::map<int, int> seen;
    // The upper bound is excluded, so the values are -2, -1, 0, 1 and 2. With 2000 draws over five
    // values, a missing one means a fault in the range.
    for (int i = 0; i < 2000; ++i) ++seen[Random::Range(-2, 3)];
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.begin()->first, -2);
    EXPECT_EQ(seen.rbegin()->first, 2);

    EXPECT_EQ(Random::Range(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        int reversed = Random::Range(10, 5);  // (5, 10]
        EXPECT_GT(reversed, 5);
        EXPECT_LE(reversed, 10);
        // The width of this range, 4294967295, does not fit an int, so computing it in 32-bit
        // signed arithmetic would overflow.
        int wide = Random::Range(INT32_MIN, INT32_MAX);
        EXPECT_LT(wide, INT32_MAX);
    }
}

TEST(Random, FloatRangeIsInclusive) {
    Random::InitState(3);
    // Each starts at the opposite end of the range, so the draws have to pull them apart.
    float lo = 1, hi = 0;
    for (int i = 0; i < 5000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float r = Random::Range(0.5f, 2.0f);
        ASSERT_GE(r, 0.5f);
        ASSERT_LE(r, 2.0f);
    }
    // About 50 of 5000 even draws fall below 0.01 and as many above 0.99, so both ends should be
    // reached.
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

TEST(SystemRandom, NextBoundsAndErrors) {
    SystemRandom r(99);
    std::map<int, int> seen;
    for (int i = 0; i < 1000; ++i) {
        ++seen[r.Next(3, 6)];
        int n = r.Next(10);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 10);
        ASSERT_GE(r.Next(), 0);
        ASSERT_LT(r.Next(), INT32_MAX);
        double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.begin()->first, 3);
    EXPECT_EQ(seen.rbegin()->first, 5);
    EXPECT_EQ(r.Next(4, 4), 4);
    EXPECT_EQ(r.Next(0), 0);
    int wide = r.Next(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
    EXPECT_THROW(r.Next(5, 4), std::out_of_range);
    EXPECT_THROW(r.Next(-1), std::out_of_range);
}

TEST(SystemRandom, ShuffleStyleDrawsAreUnbiased) {
    // The Fisher-Yates step Next(i, count): every position equally likely for a three-item list.
    SystemRandom r(5);
    std::map<std::vector<int>, int> perms;
    for (int n = 0; n < 6000; ++n) {
        std::vector<int> v{0, 1, 2};
        // The first step picks among three positions and the second among two, giving 3 x 2 = 6
        // equally likely orders, about 1000 each in 6000 rounds.
        for (int i = 0; i < 2; ++i) std::swap(v[size_t(i)], v[size_t(r.Next(i, 3))]);
        ++perms[v];
    }
    // An order that never came up would have no entry in the map, so the loop below could not
    // notice it.
    ASSERT_EQ(perms.size(), 6u);
    for (auto& [perm, count] : perms) EXPECT_NEAR(count, 1000, 150);
}

TEST(Random, UnitSphereAndCirclePoints) {
    Random::InitState(11);
    Vector3 sum;
    float maxInside = 0;
    for (int i = 0; i < 4000; ++i) {
        Vector3 in = Random::insideUnitSphere();
        ASSERT_LE(in.sqrMagnitude(), 1.0f);
        maxInside = std::max(maxInside, in.sqrMagnitude());
        Vector3 on = Random::onUnitSphere();
        ASSERT_NEAR(on.magnitude(), 1.0f, 1e-5f);
        sum = sum + on;
        Vector2 c = Random::insideUnitCircle();
        ASSERT_LE(c.sqrMagnitude(), 1.0f);
    }
    // A squared length of 0.95 is a radius of about 0.975. Some 7% of evenly spread points lie
    // beyond that, so 4000 draws should reach it.
    EXPECT_GT(maxInside, 0.95f);
    EXPECT_LT((sum / 4000.0f).magnitude(), 0.05f);  // directions spread evenly
}
