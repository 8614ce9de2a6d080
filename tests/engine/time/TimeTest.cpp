/*
 * Drives the engine's static clock by hand, one BeginFrame at a time, and checks how a raw frame
 * length feeds the game, unscaled, real, fixed and level clocks. The clock is shared by the whole
 * process, so the fixture resets it before and after each test; otherwise a time scale or frame
 * cap set in one test would leak into the next. Fixed steps are nested inside a frame, between
 * BeginFixedStep and EndFixedStep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/time/Time.h"

using engine::Time;

class TimeTest : public testing::Test {
protected:
    void SetUp() override { Time::Internal::Reset(); }
    void TearDown() override { Time::Internal::Reset(); }
};

TEST_F(TimeTest, FramesAdvanceScaledAndUnscaledTime) {
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    for (int i = 0; i < 10; ++i) Time::Internal::BeginFrame(0.1);
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_NEAR(Time::timeAsDouble(), 1.0, 1e-12);
    EXPECT_NEAR(Time::unscaledTimeAsDouble(), 1.0, 1e-12);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);

    Time::SetTimeScale(0);  // an ad is showing
    Time::Internal::BeginFrame(0.25);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
    EXPECT_NEAR(Time::timeAsDouble(), 1.0, 1e-12);
    EXPECT_NEAR(Time::unscaledTimeAsDouble(), 1.25, 1e-12);
    EXPECT_NEAR(Time::realtimeSinceStartupAsDouble(), 1.25, 1e-12);

    // Scale 2 turns the 0.1 s frame into 0.2 s of game time, added to the 1.0 s kept through the
    // stopped frame: 1.2.
    Time::SetTimeScale(2);
    Time::Internal::BeginFrame(0.1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.2f);
    EXPECT_NEAR(Time::timeAsDouble(), 1.2, 1e-12);
    EXPECT_FLOAT_EQ(Time::time(), 1.2f);
}

TEST_F(TimeTest, LongFramesAreCappedInGameTimeOnly) {
    Time::Internal::BeginFrame(5.0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.3333f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 5.0f);
    EXPECT_NEAR(Time::realtimeSinceStartupAsDouble(), 5.0, 1e-12);
    Time::Internal::SetMaximumDeltaTime(1.0);
    // The cap applies before the scale: 5.0 is cut to 1.0, then halved to 0.5. Scaling first would
    // give 2.5, cut to 1.0.
    Time::SetTimeScale(0.5f);
    Time::Internal::BeginFrame(5.0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
    Time::Internal::SetMaximumDeltaTime(-1);  // ignored
    EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 1.0f);
}

TEST_F(TimeTest, FixedStepsReportTheFixedClock) {
    Time::Internal::BeginFrame(0.05);
    Time::Internal::BeginFixedStep();
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
    EXPECT_NEAR(Time::timeAsDouble(), 0.02, 1e-12);
    Time::Internal::EndFixedStep();
    Time::Internal::BeginFixedStep();
    EXPECT_NEAR(Time::fixedTimeAsDouble(), 0.04, 1e-12);
    Time::Internal::EndFixedStep();
    // Outside a step the readings return to the frame's own 0.05 s, although the two steps brought
    // the fixed clock only to 0.04.
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_NEAR(Time::timeAsDouble(), 0.05, 1e-12);
}

TEST_F(TimeTest, LevelTimeRestartsOnSceneLoad) {
    Time::Internal::BeginFrame(0.3);
    Time::Internal::ResetLevelTime();
    EXPECT_EQ(Time::timeSinceLevelLoad(), 0.0f);
    Time::Internal::BeginFrame(0.2);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.2f);
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(TimeTest, BadInputIsRejected) {
    Time::SetTimeScale(0.5f);
    EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
    EXPECT_THROW(Time::SetTimeScale(std::nanf("")), std::invalid_argument);
    EXPECT_THROW(Time::SetTimeScale(INFINITY), std::invalid_argument);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    // Negative and NaN frames still count as frames but add no time to either clock.
    Time::Internal::BeginFrame(-1);
    Time::Internal::BeginFrame(std::nan(""));
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_EQ(Time::unscaledTimeAsDouble(), 0.0);
    EXPECT_EQ(Time::timeAsDouble(), 0.0);
}
