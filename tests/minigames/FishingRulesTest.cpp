// The fishing game's rules without a scene: spots and schools, the bite, the duel, the line and the
// schedule of a catch's drops.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/services/Random.h"
#include "minigames/FishingRules.h"

namespace farm {
namespace {

using namespace engine;
using namespace FishingRules;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(FishingRules, ASpotTurnedMoreThanATenthOfADegreeHasItsEndsAlongX) {
    struct Case {
        float yaw;
        bool horizontal;
    };
    for (Case c : {Case{0, false}, {0.05f, false}, {359.95f, false}, {-0.05f, false}, {0.2f, true}, {90, true},
                   {-90, true}, {180, true}, {360, false}}) {
        EXPECT_EQ(IsHorizontal(c.yaw), c.horizontal) << c.yaw;
    }
    auto ends = EndPoints({10, 0, 20}, true);
    ExpectNear(ends[0], {13.5f, 0, 20});
    ExpectNear(ends[1], {6.5f, 0, 20});
    ends = EndPoints({10, 0, 20}, false);
    ExpectNear(ends[0], {10, 0, 23.5f});
    ExpectNear(ends[1], {10, 0, 16.5f});
}

TEST(FishingRules, TheSchoolSitsTwoUnitsFromItsAnchorTowardTheSpotAndOneUp) {
    ExpectNear(SchoolPosition({10, -0.5f, 0}, {0, 3, 0}), {8, 0.5f, 0});
    ExpectNear(SchoolPosition({0, 0, 0}, {3, 0, 4}), {1.2f, 1, 1.6f});
    // An anchor right above the spot has no direction: the school sits on it, 1 up.
    ExpectNear(SchoolPosition({5, 0, 5}, {5, -2, 5}), {5, 1, 5});

    EXPECT_EQ(BankFor(0, 1), 0);
    EXPECT_EQ(BankFor(1, 0), 1);
    EXPECT_EQ(BankFor(2, 0), 0);
    EXPECT_EQ(BankFor(2, 1), 1);
    EXPECT_EQ(BankFor(-1, 0), -1);
}

TEST(FishingRules, OnlyARightBankOfATurnedSpotTakesTheLongArrival) {
    struct Case {
        bool right, horizontal;
        float rotY, gameYaw, d;
    };
    for (Case c : {Case{true, true, 180, 180, 4}, {false, true, 0, 0, 3}, {true, false, -90, 180, 3},
                   {false, false, 90, 0, 3}}) {
        Arrival a = ArrivalFor(c.right, c.horizontal);
        EXPECT_EQ(a.rotY, c.rotY);
        EXPECT_EQ(a.gameYaw, c.gameYaw);
        EXPECT_EQ(a.d, c.d) << c.right << c.horizontal;
    }
}

TEST(FishingRules, TheNearestFishBitesAndARareOneOnlyWhenItsRollAllows) {
    auto rolls = [](std::deque<float> values) {
        return [values]() mutable {
            float v = values.empty() ? 1.0f : values.front();
            if (!values.empty()) values.pop_front();
            return v;
        };
    };
    Vector3 hook{0, -5, 0};
    std::vector<FishInWater> water{{{3, -5, 0}, false}, {{1, -5, 0}, true}, {{2, -5, 0}, false}};
    // The rare fish is nearest: with a roll at most the chance it bites, else the next nearest.
    EXPECT_EQ(ChooseFish(water, hook, 0.3f, rolls({0.3f})), 1);
    EXPECT_EQ(ChooseFish(water, hook, 0.3f, rolls({0.31f})), 2);
    EXPECT_EQ(ChooseFish(water, hook, 0.0f, rolls({0.0f})), 1);  // a roll of exactly the chance passes
    // Equal distances: the first in the list keeps the hook.
    EXPECT_EQ(ChooseFish({{{1, -5, 0}, false}, {{-1, -5, 0}, false}}, hook, 0, rolls({})), 0);
    // Only rare fish left and every roll fails: the nearest still bites, a throw never goes unanswered.
    EXPECT_EQ(ChooseFish({{{4, -5, 0}, true}, {{2, -5, 0}, true}, {{3, -5, 0}, true}}, hook, 0.5f,
                         rolls({0.9f, 0.9f, 0.9f})),
              1);
    EXPECT_EQ(ChooseFish({}, hook, 1, rolls({})), -1);

    // The chance grows with the catches: none for the first fish, certain for the sixth.
    EXPECT_EQ(RareChance(0), 0.0f);
    EXPECT_EQ(RareChance(3), 0.5f);
    EXPECT_EQ(RareChance(5), 1.0f);
    EXPECT_EQ(RareChance(9), 1.0f);
    EXPECT_EQ(RareChance(-1), 0.0f);
}

TEST(FishingRules, APullAddsToTheDuelUnlessTheFishResists) {
    DuelTuning tuning{0.25f, 0.5f, 1.0f};
    DuelState s;
    EXPECT_EQ(DuelStep(s, tuning, true, 0.5f, 0), Pull::Pulled);
    EXPECT_FLOAT_EQ(s.Duel, 0.25f);
    // Resisted pulls: the duel drops to exactly -0.5 and the stamina shrinks by a fifth each time.
    for (float stamina : {0.16f, 0.128f, 0.1024f}) {
        EXPECT_EQ(DuelStep(s, tuning, true, 0.0f, 0), Pull::Resisted);
        EXPECT_FLOAT_EQ(s.Duel, -0.5f);
        EXPECT_FLOAT_EQ(s.Stamina, stamina);
    }
    // However fast the pulls, the duel stops at 0.3; without pulls it falls 0.5 a second down to -1.
    for (int i = 0; i < 20; ++i) DuelStep(s, tuning, true, 0.99f, 0.01f);
    EXPECT_FLOAT_EQ(s.Duel, 0.3f);
    DuelStep(s, tuning, false, 0, 1.0f);
    EXPECT_NEAR(s.Duel, -0.2f, 1e-6f);
    for (int i = 0; i < 5; ++i) DuelStep(s, tuning, false, 0, 1.0f);
    EXPECT_FLOAT_EQ(s.Duel, -1.0f);
}

TEST(FishingRules, TheHaulRisesOnlyWhileTheTensionIsAboveOneHalf) {
    DuelTuning still{0.25f, 0.0f, 0.0f};  // a duel value and a tension that stay where they are
    DuelState s;
    s.LineTension = 0.5f;  // exactly one half counts as low
    s.Ratio = 0.5f;
    DuelStep(s, still, false, 0, 0.5f);
    EXPECT_FLOAT_EQ(s.Ratio, 0.25f);
    s.LineTension = 0.51f;
    s.Ratio = 0;
    int frames = 0;
    while (s.Ratio <= 0.99f && frames < 1000) DuelStep(s, still, false, 0, 0.02f), ++frames;
    EXPECT_NEAR(frames * 0.02f, 3.96f, 0.03f);  // about four seconds from the bottom
    for (int i = 0; i < 100; ++i) DuelStep(s, still, false, 0, 0.02f);
    EXPECT_EQ(s.Ratio, 1.0f);
}

// Seconds until a fish is landed by `taps` taps a second (a down and an up each), or -1 within `limit`.
float SecondsToLand(float releaseTensionSpeed, int taps, int seed, float limit = 60) {
    SystemRandom random(seed);
    DuelState s;
    DuelTuning tuning{0.25f, 0.5f, releaseTensionSpeed};
    int period = 60 / taps;
    for (int frame = 0; frame < limit * 60; ++frame) {
        for (int pull = 0; pull < (frame % period == 0) + (frame % period == 3); ++pull)
            DuelStep(s, tuning, true, static_cast<float>(random.NextDouble()), 0);
        DuelStep(s, tuning, false, 1, 1 / 60.0f);
        if (s.Ratio > 0.99f) return frame / 60.0f;
    }
    return -1;
}

TEST(FishingRules, SteadyTappingLandsAFishAtTheGamesTensionSpeedAndNeverAtTheCodesDefault) {
    for (int seed = 0; seed < 20; ++seed) {
        float fast = SecondsToLand(2, 5, seed), slow = SecondsToLand(2, 3, seed);
        EXPECT_GT(fast, 4) << seed;  // never under the four seconds of the haul itself
        EXPECT_LT(fast, 15) << seed;
        EXPECT_GT(slow, 0) << seed;
        EXPECT_LT(slow, 30) << seed;
        EXPECT_EQ(SecondsToLand(0.01f, 5, seed), -1) << seed;
    }
}

TEST(FishingRules, ADownAnUpOrASharpSwipeIsAPull) {
    Vector2 pos{100, 100}, speed{0, 0};
    // A still pointer: no swipe. Then 20 pixels in one 1/60 s frame at 96 dpi: 12.5 in/s, reached in
    // one frame: 750 in/s^2.
    EXPECT_EQ(SwipeAcceleration(pos, speed, {100, 100}, 1 / 60.0f, 96), 0.0f);
    EXPECT_NEAR(SwipeAcceleration(pos, speed, {120, 100}, 1 / 60.0f, 96), 750, 0.5f);
    EXPECT_GE(SwipeAcceleration(pos, speed, {100, 100}, 1 / 60.0f, 96), SWIPE_PULL);  // stopping again
    // A steady drag is no pull: 10 pixels a frame keeps the speed.
    SwipeAcceleration(pos, speed, {110, 100}, 1 / 60.0f, 96);
    EXPECT_NEAR(SwipeAcceleration(pos, speed, {120, 100}, 1 / 60.0f, 96), 0, 1e-3f);
    // A frame of no time or a screen without density reads as no swipe and keeps the position.
    EXPECT_EQ(SwipeAcceleration(pos, speed, {500, 100}, 0, 96), 0.0f);
    EXPECT_EQ(SwipeAcceleration(pos, speed, {900, 100}, 1 / 60.0f, 0), 0.0f);
    EXPECT_EQ(pos.x, 900);
}

TEST(FishingRules, TheCastArcBulgesAtItsStartAndSagsAtItsEnd) {
    const float bumps[] = {0.36f, 0.64f, 0.84f, 0.96f, 1, 0.96f, 0.84f, 0.64f, 0.36f};
    for (int i = 1; i <= 9; ++i) EXPECT_NEAR(Bump(i), bumps[i - 1], 1e-6f) << i;

    Vector3 tip{0, 3, 0}, hook{10, 3, 0};
    auto start = ThrowingLine(tip, hook, 0), end = ThrowingLine(tip, hook, 1);
    ASSERT_EQ(start.size(), 11u);
    ExpectNear(start.front(), tip);
    ExpectNear(start.back(), hook);
    ExpectNear(start[5], {5, 4.5f, 0});
    ExpectNear(end[5], {5, 2.75f, 0});

    Vector3 hit;
    EXPECT_FALSE(LinePlaneIntersection(hit, {0, 1, 0}, {1, 0, 0}, Vector3::up(), {0, 0, 0}));
    ExpectNear(hit, Vector3::zero());
    EXPECT_TRUE(LinePlaneIntersection(hit, {0, 5, 0}, Vector3(1, -1, 0).normalized(), Vector3::up(), {0, 1, 0}));
    ExpectNear(hit, {4, 1, 0});
}

TEST(FishingRules, TheLandedLineEntersTheWaterAndSagsLessAsItTightens) {
    // The rod tip 4 above the water, 8 back from the hook along x; its frame turned so that its local x is
    // the world's z (the cut of the slack line's sideways reach shows on z).
    const float water = 0;
    Matrix4x4 tip = Matrix4x4::TRS({0, 4, 0}, Quaternion::Euler(0, 90, 0), Vector3::one());
    Vector3 hook{8, -4, 2};

    // At or above the surface: a straight line of two points, hook (lifted 0.1) first.
    FishingLineShape dry = FishingLine(tip, {8, water, 2}, water, 0.5f);
    ASSERT_EQ(dry.points.size(), 2u);
    EXPECT_FALSE(dry.underWater);
    ExpectNear(dry.points[0], {8, 0.1f, 2});
    ExpectNear(dry.points[1], {0, 4, 0});

    // Taut: no sag; the line enters where the straight line crosses the surface (half way here).
    FishingLineShape taut = FishingLine(tip, hook, water, 1);
    ASSERT_EQ(taut.points.size(), 21u);
    EXPECT_TRUE(taut.underWater);
    ExpectNear(taut.surface, {4, 0, 1});
    ExpectNear(taut.points[10], {4, 0, 1});                          // the surface point
    ExpectNear(taut.points[15], {2, 2, 0.5f});                       // half way up to the tip, on the straight
    ExpectNear(taut.points[5], {6, -2, 1.5f});                       // half way down to the hook
    ExpectNear(taut.points.back(), {0, 4, 0});
    ExpectNear(taut.points.front(), {8, -3.9f, 2});

    // Slack: the entry lies 40 % of the way from the hook toward the crossing, its sideways reach in the
    // tip's frame cut to a quarter; the line sags 0.5 above the water and 0.25 x the depth below.
    FishingLineShape slack = FishingLine(tip, hook, water, 0);
    Vector3 q{6.4f, 0, 1.6f};
    Vector3 local = tip.inverse().MultiplyPoint3x4(q);
    local.x *= 0.25f;
    Vector3 w = tip.MultiplyPoint3x4(local);
    ExpectNear(slack.surface, {w.x, 0, w.z});
    Vector3 midAbove = Vector3::Lerp({0, 4, 0}, slack.surface, 0.5f) - Vector3(0, 0.5f, 0);
    ExpectNear(slack.points[15], midAbove);
    Vector3 midBelow = Vector3::Lerp(slack.surface, hook, 0.5f) - Vector3(0, 0.25f * 4, 0);
    ExpectNear(slack.points[5], midBelow);
}

TEST(FishingRules, ThePreviewLineRunsTipFirstToTheHookAndSagsByTheWholeDepth) {
    // The rod tip and hook of the landed line's test; here the water is 1 up, so the slack entry point
    // (cut in the tip's frame) does not lie on the surface.
    const float water = 1;
    Matrix4x4 tip = Matrix4x4::TRS({0, 4, 0}, Quaternion::Euler(0, 90, 0), Vector3::one());
    Vector3 hook{8, -4, 2};

    std::vector<Vector3> dry = PreviewFishingLine(tip, {8, water, 2}, water, 0.5f);
    ASSERT_EQ(dry.size(), 2u);
    ExpectNear(dry[0], {0, 4, 0});
    ExpectNear(dry[1], {8, water, 2});  // the hook itself, not lifted

    FishingLineShape game = FishingLine(tip, hook, water, 1);
    std::vector<Vector3> taut = PreviewFishingLine(tip, hook, water, 1);
    ASSERT_EQ(taut.size(), 21u);
    for (int i = 1; i < 20; ++i) ExpectNear(taut[i], game.points[20 - i]);  // the game's line, tip first
    ExpectNear(taut.back(), hook);

    std::vector<Vector3> slack = PreviewFishingLine(tip, hook, water, 0);
    ASSERT_EQ(slack.size(), 21u);
    Vector3 q{Mathf::Lerp(8, 3, 0.4f), water, Mathf::Lerp(2, 0.75f, 0.4f)};  // 40 % toward (3, 1, 0.75)
    Vector3 local = tip.inverse().MultiplyPoint3x4(q);
    local.x *= 0.25f;
    Vector3 w = tip.MultiplyPoint3x4(local);
    ExpectNear(slack[10], w);
    ExpectNear(slack[5], Vector3::Lerp({0, 4, 0}, w, 0.5f) - Vector3(0, 0.5f, 0));
    ExpectNear(slack[15], Vector3::Lerp(w, hook, 0.5f) - Vector3(0, water - hook.y, 0));
}

TEST(FishingRules, ACatchIsThrownEntryByEntryAndUnitByUnit) {
    // Three small, two medium, one rare: 0.5 s per entry, 0.2 s per unit.
    auto units = LootSchedule({3, 2, 1}, false, 1);
    std::vector<float> delays;
    for (const LootUnit& u : units) delays.push_back(u.delay);
    ASSERT_EQ(units.size(), 6u);
    const float expected[] = {0.5f, 0.7f, 0.9f, 1.6f, 1.8f, 2.5f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(delays[i], expected[i], 1e-5f);
    EXPECT_EQ(units[3].entry, 1);

    // With bonus drops and a multiplier of 2 every second unit is bonus-marked; unit 0 never.
    units = LootSchedule({4}, true, 2);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_FALSE(units[0].bonus);
    EXPECT_TRUE(units[1].bonus);
    EXPECT_FALSE(units[2].bonus);
    EXPECT_TRUE(units[3].bonus);
    // An empty entry throws nothing but moves the next one 0.5 s later; a multiplier of 0 counts as 1.
    units = LootSchedule({0, 1}, true, 0);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_NEAR(units[0].delay, 1.0f, 1e-6f);
    EXPECT_FALSE(units[0].bonus);

    EXPECT_EQ(EventPrefix(0) + "NbTries", "Fishing:NbTries");
    EXPECT_EQ(EventPrefix(2) + "NbTries", "Fishing2:NbTries");
}

TEST(FishingRules, AHookedFishSitsOnTheHookWhenTheLineIsTautAndStraysWhenItIsSlack) {
    Vector3 hook{1, -3, 2};
    float maxSide = 0, maxUp = 0;
    for (int i = 0; i < 2000; ++i) {
        float t = i * 0.05f;
        ExpectNear(HookedPosition(hook, t, 12.5f, 1), hook);
        Vector3 p = HookedPosition(hook, t, 12.5f, 0);
        maxSide = std::max(maxSide, std::fabs(p.x - hook.x));
        maxUp = std::max(maxUp, std::fabs(p.y - hook.y));
    }
    EXPECT_GT(maxSide, 1.0f);
    EXPECT_LE(maxSide, 3.5f);
    EXPECT_LE(maxUp, 0.7f);
    // Two seeds, two paths.
    Bounds box({0, -5, 0}, {3.25f, 5, 3.25f});
    EXPECT_GT((FreePosition(box, 3.3f, 10) - FreePosition(box, 3.3f, 500)).magnitude(), 0.01f);
}

}  // namespace
}  // namespace farm
