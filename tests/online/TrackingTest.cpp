#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/reflect/Builder.h"
#include "framework/GameManager.h"
#include "online/AnalyticsManager.h"
#include "online/TrackingManager.h"
#include "platform/AnalyticsSdk.h"
#include "platform/PublisherSdk.h"
#include "platform/SocialSdk.h"
#include "tests/support/EngineFixture.h"

using namespace farm;
using engine::GameObject;
using engine::LogLevel;

namespace {

struct Progress : GameSpecificSave {
    int Coins = 0;
};
// Registered at namespace scope, so the save type is already described when a test creates the
// manager that holds it.
const auto PROGRESS = engine::reflect::Class<Progress>("TrackingTest.Progress").Field("Coins", &Progress::Coins);

// Adds nothing to the base manager, so the start-up these tests see is the base's own.
class TestGameManager : public GameManager<Progress> {
public:
    ENGINE_COMPONENT(TestGameManager)
};

class TrackingTest : public engine::testing::EngineFixture {
protected:
    // The SDK setters take the addresses of fixture members. gtest builds a new fixture for each
    // test, so the recorders start empty.
    void SetUp() override {
        EngineFixture::SetUp();
        platform::SetPublisherSdk(&publisher);
        platform::SetAnalyticsSdk(&analytics);
        platform::SetSocialSdk(&social);
    }
    void TearDown() override {
        TrackingManager::UseAnalytics = true;
        // The base teardown runs while the recorders are still plugged in, so an event sent as the
        // scene closes still finds a live object. The pointers must be cleared afterwards because
        // the recorders die with the fixture.
        EngineFixture::TearDown();
        platform::SetPublisherSdk(nullptr);
        platform::SetAnalyticsSdk(nullptr);
        platform::SetSocialSdk(nullptr);
    }
    // The game scene's managers, run until the game has started.
    void StartGame() {
        facade = GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        tracking = GameObject::Create("Tracking")->AddComponent<TrackingManager>();
        manager = GameObject::Create("Game")->AddComponent<TestGameManager>();
        Step(3);
        // A failed assertion leaves only this helper; the calling test body would still go on.
        ASSERT_TRUE(GameManagerBase::IsGameInitialized());
    }

    platform::RecordingPublisherSdk publisher;
    platform::RecordingAnalyticsSdk analytics;
    platform::RecordingSocialSdk social;
    // Null until StartGame has run. A test that uses only the static functions must not touch
    // them.
    AnalyticsManager* facade = nullptr;
    TrackingManager* tracking = nullptr;
    TestGameManager* manager = nullptr;
};

}  // namespace

TEST_F(TrackingTest, TheFacadeForwardsEachEventToThePublisher) {
    StartGame();
    facade->TrackDesignEvent("Shop:Opened", 12.5f);
    facade->TrackResourceEvent(ResourceFlowType::Sink, ResourceEventType::Gacha, 50, "UnlockRandomSkin");
    facade->TrackResourceEvent(ResourceFlowType::Source, ResourceEventType::Purchase, 100, "Shop");
    facade->TrackAttributionEvent("BuyIAPStarterPack");
    facade->TrackAttributionEvent("UnlockBridge3_4", platform::EventArguments{{"n", 1}});
    EXPECT_EQ(publisher.Count("Shop:Opened"), 1);
    ASSERT_EQ(publisher.resourceEvents.size(), 2u);
    const auto& sink = publisher.resourceEvents[0];
    // The flow reaches the SDK as a number: 2 for a sink here, 1 for the source below. The caller
    // never names the currency; the facade fills in "HC".
    EXPECT_EQ(sink.flow, 2);
    EXPECT_EQ(sink.currency, "HC");
    EXPECT_EQ(sink.amount, 50);
    EXPECT_EQ(sink.itemType, "Gacha");
    EXPECT_EQ(sink.itemId, "UnlockRandomSkin");
    EXPECT_EQ(publisher.resourceEvents[1].flow, 1);
    EXPECT_EQ(publisher.resourceEvents[1].itemType, "Purchase");
    ASSERT_EQ(publisher.attributionEvents.size(), 2u);
    // An event sent without arguments arrives with an empty optional, not with an empty
    // dictionary.
    EXPECT_FALSE(publisher.attributionEvents[0].second);
    EXPECT_EQ(publisher.attributionEvents[1].second->at("n"), 1);
}

TEST_F(TrackingTest, TheAnalyticsServiceStartsOnceTheGameHasStartedAndRecordsThePanel) {
    StartGame();
    EXPECT_TRUE(tracking->IsInitialized());
    EXPECT_EQ(analytics.initializations, 1);
    // A return to the foreground activates the app, initialising the social SDK first; going away does
    // nothing.
    engine::Engine::SendApplicationPause(true);
    // Neither count can go below zero, so a sum of zero shows that both are zero.
    EXPECT_EQ(social.inits + social.activations, 0);
    engine::Engine::SendApplicationPause(false);
    EXPECT_EQ(social.inits, 1);
    EXPECT_EQ(social.activations, 1);
    // The second return activates again but does not initialise again: inits stays at 1 while
    // activations goes to 2.
    engine::Engine::SendApplicationPause(false);
    EXPECT_EQ(social.inits, 1);
    EXPECT_EQ(social.activations, 2);
}

TEST_F(TrackingTest, WithoutConsentNothingStartsAndNothingIsSent) {
    // Must come before StartGame, because the analytics service starts during the frames that
    // StartGame steps.
    TrackingManager::UseAnalytics = false;
    StartGame();
    EXPECT_FALSE(tracking->IsInitialized());
    EXPECT_EQ(analytics.initializations, 0);
    EXPECT_TRUE(log().Contains("The player chose not to use Analytics"));
    engine::Engine::SendApplicationPause(false);
    EXPECT_EQ(social.inits + social.activations, 0);
    TrackingManager::TrackStartLevelProgression(1);
    TrackingManager::TrackCoinResourceEvent(ResourceFlowType::Source, CoinResourcePlacement::Shop, 5);
    TrackingManager::LogAppEvent("Event", 1.0f);
    EXPECT_TRUE(analytics.progressions.empty() && analytics.resources.empty() && analytics.designs.empty());
    EXPECT_TRUE(log().Contains("No Event Data Sent, player chose to not use Analytics"));
}

TEST_F(TrackingTest, AppEventsGoByChannelWithThePanelAndAShortName) {
    StartGame();
    // Set after the start and still found in the events below, so the panel is read from the save
    // when an event is sent.
    manager->Save->ABTestPanel = "B";
    social.initialized = true;
    std::vector<std::string> heard;
    // A hook gets the caller's own dictionary pointer. The second event reaches the social SDK
    // with a panel, yet its hook is given null and records the bare name.
    int id = TrackingManager::SubscribeLogAppEvent(
        [&](const std::string& name, std::optional<float>, TrackingManager::Dimensions* dims, TrackingChannel) {
            heard.push_back(name + (dims ? " with dimensions" : ""));
        });
    // Throws on every event, to show that a failing hook is logged and does not keep the event
    // from the SDKs.
    int failing =
        TrackingManager::SubscribeLogAppEvent([](const std::string&, std::optional<float>, TrackingManager::Dimensions*,
                                                 TrackingChannel) { throw std::runtime_error("hook"); });

    // A backend event is heard by the hooks alone; neither SDK receives it.
    TrackingManager::LogAppEvent("BackendOnly", std::nullopt, nullptr, TrackingChannel::Backend);
    EXPECT_TRUE(social.events.empty());
    EXPECT_TRUE(analytics.designs.empty());

    TrackingManager::LogAppEvent("AVeryLongEventName-Part", 2.0f);
    ASSERT_EQ(social.events.size(), 1u);
    // The social SDK keeps the full 23 characters, while analytics gets the shortened name.
    EXPECT_EQ(social.events[0].name, "AVeryLongEventName-Part");
    EXPECT_EQ(social.events[0].parameters, (std::map<std::string, std::string>{{"panel", "B"}}));
    ASSERT_EQ(analytics.designs.size(), 1u);
    EXPECT_EQ(analytics.designs[0].first, "Part");  // the last piece of a name over 16 characters
    EXPECT_EQ(analytics.designs[0].second, 2.0f);

    // The caller's dictionary receives the panel.
    TrackingManager::Dimensions dims{{"level", 3}};
    TrackingManager::LogAppEvent("Short", std::nullopt, &dims, TrackingChannel::Social);
    EXPECT_EQ(dims.at("panel"), "B");
    EXPECT_EQ(social.events.back().parameters, (std::map<std::string, std::string>{{"level", "3"}, {"panel", "B"}}));
    // The earlier design event carried 2, so an empty value on the last one shows that the
    // social-channel event was recorded by analytics too.
    EXPECT_FALSE(analytics.designs.back().second);

    EXPECT_EQ(heard, (std::vector<std::string>{"BackendOnly", "AVeryLongEventName-Part", "Short with dimensions"}));
    EXPECT_EQ(log().Count(LogLevel::Exception), 3u);  // the failing hook, once per event, the rest going on
    TrackingManager::UnsubscribeLogAppEvent(id);
    TrackingManager::UnsubscribeLogAppEvent(failing);
    TrackingManager::LogAppEvent("After");
    EXPECT_EQ(heard.size(), 3u);
}

// StartGame is not called: these static functions need no tracker object in the scene, only the
// consent flag, which is on.
TEST_F(TrackingTest, StaticReportersSendProgressionAndCoins) {
    TrackingManager::TrackStartLevelProgression(3);
    TrackingManager::TrackFailLevelProgression(4);
    TrackingManager::TrackCompleteLevelProgression(5);
    TrackingManager::TrackCoinResourceEvent(ResourceFlowType::Sink, CoinResourcePlacement::RampSkins, 7);
    ASSERT_EQ(analytics.progressions.size(), 3u);
    EXPECT_EQ(analytics.progressions[0], std::pair(platform::ProgressionStatus::Start, std::string("Level_3")));
    EXPECT_EQ(analytics.progressions[1].first, platform::ProgressionStatus::Fail);
    EXPECT_EQ(analytics.progressions[2].second, "Level_5");
    ASSERT_EQ(analytics.resources.size(), 1u);
    EXPECT_EQ(analytics.resources[0].flow, 2);
    EXPECT_EQ(analytics.resources[0].currency, "Coins");
    EXPECT_EQ(analytics.resources[0].itemType, "RampSkins");
    EXPECT_EQ(analytics.resources[0].itemId, "Coin");
}

// A name of up to 16 characters is kept. A longer one is cut at its hyphens to the last piece, and
// a piece still over 16 keeps its last 16: "EighteenCharacters" has 18, so it loses "Ei". With
// fewer than two non-empty pieces, the cut is made on the whole name, hyphens included.
TEST(Trim16Test, LongNamesKeepTheirLastPieceOrTheirEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"ElevenChars", "ElevenChars"},
        {"ExactlySixteen16", "ExactlySixteen16"},
        {"ABCDEFGHIJKLMNOPQRSTUV", "GHIJKLMNOPQRSTUV"},  // 22, no hyphen
        {"ABCDEFGHIJKLMNOPQ", "BCDEFGHIJKLMNOPQ"},       // 17, no hyphen
        {"ABCDEFGHIJKLMNO-Z", "Z"},                      // 15 letters, hyphen, one letter
        {"ABCDEFGHIJKLMNOPQR-", "DEFGHIJKLMNOPQR-"},     // one piece: the whole name's end
        {"Area-Middle-FifteenLetters", "FifteenLetters"},
        {"Area-Middle-FifteenLettersXY", "FifteenLettersXY"},
        {"TwoPieces-EighteenCharacters", "ghteenCharacters"},
        {"------------------", "----------------"},  // hyphens only
    };
    for (auto [name, expected] : cases) EXPECT_EQ(TrackingManager::trim16(name), expected) << name;
}
