/*
 * Exercises the local publisher and store review implementations with no real service behind them.
 * The publisher reads variables from a JSON file in the data directory, copies the values it hands
 * out into PlayerPrefs and appends events to a second file; the review request finishes through
 * polling.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/Files.h"
#include "engine/services/PlayerPrefs.h"
#include "platform/PublisherSdk.h"
#include "platform/StoreReview.h"
#include "tests/support/EngineFixture.h"

using namespace farm::platform;

class PlatformStandInsTest : public engine::testing::EngineFixture {};

TEST_F(PlatformStandInsTest, PublisherFileStandIn) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // SDK is constructed.
    std::ofstream(dataDir() / FilePublisherSdk::VARIABLES_FILE)
        << R"({"F_GAINS_MULTIPLIER":3,"S_GAINS_HARMONISATION":"90;100","B_IS_BIKE_SUBSCRIPTION":"yes"})";
    FilePublisherSdk sdk;
    EXPECT_DOUBLE_EQ(sdk.GetDouble("F_GAINS_MULTIPLIER", 1), 3);
    EXPECT_EQ(sdk.GetString("S_GAINS_HARMONISATION", "x"), "90;100");
    EXPECT_TRUE(sdk.GetBool("B_IS_BIKE_SUBSCRIPTION", true));  // not a boolean: the default
    EXPECT_EQ(sdk.GetInt64("I_MISSING", 7), 7);
    // The stored copy is the value handed out, whether it came from the default, like this 7, or
    // from the file, like 90;100 below.
    EXPECT_EQ(engine::PlayerPrefs::GetString("DV_I_MISSING"), "7");
    EXPECT_EQ(engine::PlayerPrefs::GetString("DV_S_GAINS_HARMONISATION"), "90;100");
    EXPECT_EQ(IPublisherSdk::PreferenceKey("f_x"), "DV_F_X");

    sdk.TrackDesignEvent("Session:GameInitialized", 0);
    sdk.TrackDesignEvent("Rating:Accepted", 0);
    auto lines = engine::ReadFile(dataDir() / FilePublisherSdk::EVENTS_FILE);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines,
              "{\"name\":\"Session:GameInitialized\",\"type\":\"design\",\"value\":0.0}\n"
              "{\"name\":\"Rating:Accepted\",\"type\":\"design\",\"value\":0.0}\n");
    EXPECT_TRUE(log().Contains("[Publisher] Design event Rating:Accepted"));

    // A variables file that is not an object leaves every default.
    std::ofstream(dataDir() / FilePublisherSdk::VARIABLES_FILE, std::ios::trunc) << "[1,2";
    // A new instance meets the damaged file; the 3 read earlier does not carry over.
    FilePublisherSdk broken;
    EXPECT_DOUBLE_EQ(broken.GetDouble("F_GAINS_MULTIPLIER", 1), 1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "remote_variables.json is not a JSON object"));
}

TEST_F(PlatformStandInsTest, StoreReviewStandInCompletesOnTheNextPoll) {
    LoggingStoreReview review;
    auto info = std::make_shared<ReviewInfo>();
    auto request = review.RequestReviewFlow(info);
    // Polling advances the request: the first call answers false and the second true, so an extra
    // IsDone here would change the outcome.
    EXPECT_FALSE(request->IsDone());
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), ReviewErrorCode::NoError);
    EXPECT_FALSE(info->token.empty());
    EXPECT_STREQ(ReviewErrorCodeName(ReviewErrorCode::ErrorLaunchingFlow), "ErrorLaunchingFlow");
}
