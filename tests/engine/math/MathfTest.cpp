/*
 * Pins down the scalar math helpers: rounding, interpolation, angles, powers of two, damping and
 * noise. Most tests compare against values worked out by hand, with the edges where naive code
 * goes wrong placed among the plain cases: ties, empty ranges, wrap-around, overflow and NaN. The
 * damping and noise tests check properties over many calls instead, such as staying within bounds
 * and changing smoothly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Mathf.h"

using engine::Mathf;

TEST(Mathf, RoundingSendsHalvesToTheEvenNeighbour) {
    struct Case {
        float in;
        int round, floor, ceil;
    };
    // Ties go to the even integer, so 1.5 and 2.5 both round to 2. The values just beside 2.5 show
    // that only exact halves are treated this way.
    const Case cases[] = {
        {0.5f, 0, 0, 1},     {1.5f, 2, 1, 2},     {2.5f, 2, 2, 3},    {3.5f, 4, 3, 4},    {-0.5f, 0, -1, 0},
        {-1.5f, -2, -2, -1}, {-2.5f, -2, -3, -2}, {2.4999f, 2, 2, 3}, {2.5001f, 3, 2, 3}, {-7.0f, -7, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round);
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.round));
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor);
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil);
    }
}

TEST(Mathf, ToIntConversionsSaturateInsteadOfOverflowing) {
    // Casting a float that does not fit into an int is undefined in C++, so the limits must be
    // applied before the cast. NaN has no nearest limit and becomes 0.
    EXPECT_EQ(Mathf::RoundToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), std::numeric_limits<int>::min());
    EXPECT_EQ(Mathf::CeilToInt(Mathf::Infinity), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Mathf, InterpolationHelpersClampAndHandleDegenerateRanges) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(10, 20, 1.5f), 20);
    EXPECT_FLOAT_EQ(Mathf::Lerp(10, 20, -1), 10);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(10, 20, 1.5f), 25);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    // In a reversed range, 25 lies before the start: (25 - 20) / (10 - 20) = -0.5, clamped to 0.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(20, 10, 25), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(5, 5, 7), 0.0f);  // empty range, no division by zero
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.5f), 0.5f);
    // 3t² - 2t³ at 0.25 is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.25f), 0.15625f);
    // The third argument is the fraction and not a point between 2 and 4, so 3 clamps to 1 and
    // gives the end value.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(2, 4, 3), 4);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 3), -3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
}

TEST(Mathf, AngleAndWrapHelpers) {
    struct Case {
        float current, target, delta;
    };
    // The result is the shorter way round: 10 to 350 is 340 forwards, so it becomes -20. Exactly
    // half a turn stays +180, and one degree more flips to -179.
    const Case deltas[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 181, -179}, {720, 45, 45}, {-90, 90, 180}};
    for (const Case& c : deltas)
        EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta) << c.current << "->" << c.target;

    EXPECT_FLOAT_EQ(Mathf::Repeat(7, 5), 2);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 5), 4);
    // The value runs up to 2 and back down, repeating every 4: 3 is one past the top and gives 1,
    // 4 is back at 0, and 5 is rising again at 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(4, 2), 0);
    // 350 to 10 is +20, so halfway is 360; the result is not wrapped back to 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
}

TEST(Mathf, ApproximatelyIsRelativeToMagnitude) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    // A gap of 0.5 on a million is half a millionth and passes, while the far smaller gap of 1e-6
    // next to zero does not.
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-6f));
}

TEST(Mathf, PowersOfTwo) {
    // 6 and 12 lie exactly midway between two powers and go to the larger one; 0 gives 1.
    const int cases[][2] = {{0, 1}, {1, 1}, {3, 4}, {5, 4}, {6, 8}, {7, 8}, {12, 16}, {100, 128}, {1024, 1024}};
    for (const auto& c : cases) EXPECT_EQ(Mathf::ClosestPowerOfTwo(c[0]), c[1]) << c[0];
    EXPECT_EQ(Mathf::NextPowerOfTwo(1025), 2048);
    EXPECT_TRUE(Mathf::IsPowerOfTwo(64));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
}

TEST(Mathf, SmoothDampReachesTheTargetWithoutOvershoot) {
    float velocity = 0, value = 0;
    for (int i = 0; i < 200; ++i) {
        // The velocity is passed by reference and carries the motion from call to call, so it must
        // be kept between steps. 200 steps of 0.02 s make 4 s, over 13 times the smooth time.
        value = Mathf::SmoothDamp(value, 10, velocity, 0.3f, Mathf::Infinity, 0.02f);
        ASSERT_LE(value, 10.0f);
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    // The speed cap holds.
    velocity = 0;
    // At most 5 units per second for 0.1 s allows a move of 0.5, however far the target is.
    value = Mathf::SmoothDamp(0, 1000, velocity, 0.1f, 5.0f, 0.1f);
    EXPECT_LE(value, 0.5f + 1e-4f);
}

TEST(Mathf, PerlinNoiseStaysInUnitRangeAndIsSmooth) {
    // Each bound starts at the opposite end, so the first sample replaces it.
    float lo = 1, hi = 0;
    for (int i = -200; i <= 200; ++i) {
        for (int j = -200; j <= 200; j += 7) {
            float x = i * 0.137f, y = j * 0.291f;
            float n = Mathf::PerlinNoise(x, y);
            ASSERT_GE(n, 0.0f) << x << "," << y;
            ASSERT_LE(n, 1.0f) << x << "," << y;
            lo = std::min(lo, n);
            hi = std::max(hi, n);
            // Continuous: a tiny step moves the value only a little.
            ASSERT_NEAR(Mathf::PerlinNoise(x + 0.001f, y), n, 0.01f);
        }
    }
    // Uses most of the range rather than hugging 0.5.
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
    EXPECT_EQ(Mathf::PerlinNoise(3.7f, -12.2f), Mathf::PerlinNoise(3.7f, -12.2f));
    // One whole unit apart, the point sits at the same place within its cell, so a difference
    // shows that the pattern does not repeat with every cell.
    EXPECT_NE(Mathf::PerlinNoise(3.7f, 0.5f), Mathf::PerlinNoise(4.7f, 0.5f));
    // Far from the origin and on bad input it stays in range.
    for (float big : {1e7f, -3e9f, 1e30f}) {
        // -3e9 and 1e30 do not fit an int, so finding the cell must not rely on a plain cast.
        float n = Mathf::PerlinNoise(big + 0.3f, 0.25f);
        EXPECT_GE(n, 0.0f);
        EXPECT_LE(n, 1.0f);
    }
    EXPECT_EQ(Mathf::PerlinNoise(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.5f);
}
