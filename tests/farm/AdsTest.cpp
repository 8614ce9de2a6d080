// Rewarded videos, interstitials and their pacing, the ad-pacing state, and the rain event, in a started
// farm session with the publisher's ad stand-in on scripted outcomes and a pinned wall clock. Ads end on
// real (unscaled) time, so the tests step seconds, not frames.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/render/Light.h"
#include "engine/services/Files.h"
#include "config/DVR.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/services/Application.h"
#include "engine/resources/Resources.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "farm/SuperFarmerItemDrop.h"
#include "monetization/AdPopups.h"
#include "monetization/AdsEventListener.h"
#include "monetization/AdsManager.h"
#include "minigames/MiniGameFishing.h"
#include "online/AnalyticsManager.h"
#include "platform/PublisherAds.h"
#include "platform/PublisherSdk.h"
#include "ui/PopUpRecap.h"
#include "ui/PopupWorker.h"
#include "ui/ToolBox.h"
#include "ui/UIController.h"
#include "world/WorldController.h"
#include "world/CoinDrop.h"
#include "tests/support/EngineFixture.h"

using namespace farm;
using engine::DateTime;
using engine::DateTimeKind;
using engine::GameObject;
using engine::TimeSpan;
using platform::AdKind;
using platform::AdOutcome;

namespace {

// The zero point of every test's timeline: SetUp pins the wall clock here and the tests set or
// advance it from this moment. The boosted-mode test also has 2026-06-01T11:59:00Z written out in
// its save text, so moving this date means moving that one too.
const DateTime NOON(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc);

class AdsSession : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        platform::SetPublisherSdk(&sdk);
        platform::SetAds(&ads);
        DVR::Reset();
        SetClock(NOON);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        platform::SetAds(nullptr);
        platform::SetPublisherSdk(nullptr);
        DVR::Reset();
    }
    // Builds a session in the order analytics, ads facade with its listener, then the controller.
    // Whatever the controller should find in the scene (a player, a canvas, a save file) has to
    // exist before this call. It may be called again after a scene change, which makes `facade`
    // point at the new manager.
    GameController* Start() {
        GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        GameObject* adsObject = GameObject::Create("AdsManager");
        facade = adsObject->AddComponent<AdsManager>();
        adsObject->AddComponent<AdsEventListener>();
        GameController* gc = GameObject::Create("Game")->AddComponent<GameController>();
        // The controller needs some frames before the session counts as ready. The check below is
        // an EXPECT, so a session that is not ready is reported but the test goes on.
        Step(3);
        EXPECT_TRUE(GameController::IsSessionReady());
        return gc;
    }
    // Asks for a rewarded video and steps real time until it is answered (or `seconds` pass).
    std::vector<bool> Rewarded(const std::string& placement, double seconds = 2) {
        // The callback keeps a reference to this local vector, so `seconds` has to outlast the ad.
        // The vector holds every answer in order, which lets a caller tell one `false` from no
        // answer or from two answers.
        std::vector<bool> answers;
        facade->ShowRewarded(placement, [&answers](bool ok) { answers.push_back(ok); });
        StepSeconds(seconds);
        return answers;
    }
    // Parses the file afresh on each call, so an expectation made through it is about what reached
    // the disk, while Doc() shows the state in memory.
    nlohmann::json SavedDocument() {
        return nlohmann::json::parse(engine::ReadFile(dataDir() / "save.json").value_or(""));
    }
    // Looks the save up through the current controller each time instead of keeping a reference,
    // because a restart replaces the controller. Valid only after Start().
    GenericSaveBase& Doc() { return *GameController::Instance()->GetSave(); }

    platform::RecordingPublisherSdk sdk;
    platform::PublisherAds ads;
    // Null until Start() sets it, and replaced by each further Start().
    AdsManager* facade = nullptr;
};

// ---- rewarded videos ----

TEST_F(AdsSession, AWatchedRewardedVideoRewardsOnceAndIsSavedAtOnce) {
    Start();
    std::vector<bool> answers;
    facade->ShowRewarded("InterBut_Field", [&answers](bool ok) { answers.push_back(ok); });
    // A second tap while the ad shows opens nothing and is never answered.
    facade->ShowRewarded("InterBut_Field", [&answers](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(facade->IsInAd());
    // With the time scale at 0 nothing that runs on scaled time moves, so the wait below works
    // only because the ad ends on real time.
    EXPECT_EQ(engine::Time::timeScale(), 0) << "the game's time stops while the ad shows";
    StepSeconds(2);
    // Two requests were made but one answer came, so the second callback was dropped and not
    // queued behind the first.
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(ads.Shows.size(), 1u);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(facade->IsInAd());
    EXPECT_EQ(SavedDocument()["RewardedAdSeen"], 1) << "the reward's count is on disk right after the ad";
    EXPECT_EQ(sdk.Count("Rewarded:InterBut_Field:Shown"), 1);
    EXPECT_EQ(sdk.Count("Rewarded:FirstWatched:InterBut_Field"), 1);
    // The half-day bucket counts the placement; the state code reads a rewarded ad kept, none since.
    EXPECT_EQ(Doc().CurrentBucket().RVPlacement.at("InterBut_Field"), 1);
    EXPECT_EQ(Doc().RVStateCode(), "OZA");
    // A late, repeated reward event finds nothing pending.
    ads.RewardedVideoRewarded.Raise("reward");
    // The raised event is given a frame to be handled before the counts are read. Both are still
    // 1, so a repeated reward neither calls the old callback nor books a second view.
    Step();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(Doc().RewardedAdSeen, 1);
}

// Three ways to get no reward, run in one session. Each must answer exactly once with `false`,
// leave the watched count at 0 and set the time scale back to 1, since a game left at 0 would stay
// frozen.
TEST_F(AdsSession, SkippedFailedAndMissingVideosGiveNothingAndSaySo) {
    Start();
    struct Case {
        AdOutcome outcome;
        const char* said;  // what the log says
    };
    for (Case c : {Case{AdOutcome::Skipped, "closed before its end"}, Case{AdOutcome::Failed, "could not be shown"},
                   Case{AdOutcome::NotLoaded, "no rewarded video is ready"}}) {
        ads.SetOutcome(AdKind::RewardedVideo, c.outcome);
        // Cleared for each case so that a message left by the case before cannot satisfy the check
        // for this one.
        log().Clear();
        auto answers = Rewarded("Pig");
        EXPECT_EQ(answers, std::vector<bool>{false}) << platform::AdOutcomeName(c.outcome);
        EXPECT_EQ(Doc().RewardedAdSeen, 0) << platform::AdOutcomeName(c.outcome);
        EXPECT_EQ(engine::Time::timeScale(), 1) << platform::AdOutcomeName(c.outcome);
        EXPECT_TRUE(log().Contains(c.said)) << c.said;
    }
    // Three requests went unrewarded, yet a single Failed event is recorded, so a video that was
    // skipped or was not ready is not reported the same way as one that failed to show.
    EXPECT_EQ(sdk.Count("Rewarded:Pig:Failed"), 1);
    EXPECT_EQ(sdk.Count("Rewarded:Pig:Shown"), 0);
}

TEST_F(AdsSession, ARewardAfterTheCloseInALaterFrameIsNotASecondAnswer) {
    Start();
    // With this outcome the ad does not end by itself: it stays up until the test closes it, which
    // gives control over the frame in which each event arrives.
    ads.SetOutcome(AdKind::RewardedVideo, AdOutcome::Person);
    std::vector<bool> answers;
    facade->ShowRewarded("rewardedVideo", [&answers](bool ok) { answers.push_back(ok); });
    Step();
    ads.PersonClose();  // skipped before the countdown ends
    // This frame between close and reward is the point of the test. The close is settled as
    // `false` here, so the reward that follows finds no request waiting.
    Step();
    ads.RewardedVideoRewarded.Raise("reward");  // a late reward from the SDK
    Step();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(Doc().RewardedAdSeen, 0);
}

TEST_F(AdsSession, TheCloseThenTheRewardInOneFrameStillRewards) {
    Start();
    ads.SetOutcome(AdKind::RewardedVideo, AdOutcome::Person);
    std::vector<bool> answers;
    facade->ShowRewarded("rewardedVideo", [&answers](bool ok) { answers.push_back(ok); });
    // Both events are raised with no frame between them. The answer is therefore decided when the
    // frame runs and not inside the close event, and a reward arriving right behind the close
    // still counts. Answering directly on close would break this order of events.
    ads.RewardedVideoClosed.Raise("watched");
    ads.RewardedVideoRewarded.Raise("reward");
    Step();
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(AdsSession, AnAdOnScreenWhenTheGameQuitsGivesNothingAfterARestart) {
    Start();
    ads.SetOutcome(AdKind::RewardedVideo, AdOutcome::Person);
    int rewards = 0;
    // Adds 1 for a `true` and 0 for a `false`, so the total stays 0 whether the abandoned request
    // is answered with `false` or not at all.
    facade->ShowRewarded("InterBut_Tree", [&rewards](bool ok) { rewards += ok; });
    Step();
    // Saved while the ad is still up, so the restarted session loads a state in which the video
    // has not been counted.
    GameController::Instance()->SaveGame();
    // The game goes: a fresh scene replaces the session.
    engine::SceneManager::RegisterScene("AdsRestart", [](engine::Scene&) {});
    ASSERT_TRUE(engine::SceneManager::LoadSceneImmediate("AdsRestart"));
    Step(2);
    // The old ad was never closed, yet the time scale must be 1 again; otherwise the next session
    // would start with its time stopped.
    EXPECT_EQ(engine::Time::timeScale(), 1);
    Start();
    ads.PersonClose();  // the old ad's events reach the new session
    StepSeconds(10);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(Doc().RewardedAdSeen, 0);
}

// ---- interstitials and pacing ----

TEST_F(AdsSession, InterstitialPacingFollowsTheDelaySpacingAndMultiplier) {
    // The delay and the spacing are set by hand below, so the expected times follow from 100 and
    // 120 and not from the controller's defaults.
    GameController* gc = Start();
    gc->SecondsBeforeFirstInterstitial = 100;
    gc->SecondsBetweenInterstitials = 120;
    // `firstShow` is when a direct request is granted and `firstMoment` when the cooldown query
    // agrees. With multiplier 1.8 the first show is at 100 * 1.8 = 180 s. The query stretches the
    // spacing as well: 180 - 120 + 120 * 1.8 = 276 s. With multiplier 1 both come to 100 s.
    struct Case {
        float multiplier;
        double firstShow, firstMoment;  // seconds after the restart
    };
    for (Case c : {Case{1, 100, 100}, Case{1.8f, 180, 276}}) {
        gc->InterstitalTimingMultiplier = c.multiplier;
        // The clock goes back to noon before the reset, because the reset starts the first wait
        // from the current time. In the other order the second case would count from where the
        // first one ended.
        SetClock(NOON);
        facade->ResetInterstitialCoolDown(true);
        auto at = [&](double s) { SetClock(NOON + TimeSpan::FromSeconds(s)); };
        at(c.firstShow - 1);
        EXPECT_FALSE(facade->IsInterstitialCooldownElapsed("Rain", false)) << c.multiplier;
        // Half a second past the limit, which keeps the check away from the exact boundary. In the
        // 1.8 case the clock then moves back from 276.5 to 180.5 s for the show.
        at(c.firstMoment + 0.5);
        EXPECT_TRUE(facade->IsInterstitialCooldownElapsed("Rain", false)) << c.multiplier;
        // The show itself uses the plain spacing.
        at(c.firstShow + 0.5);
        bool shown = false;
        facade->ShowInterstitial("RainIS", [&shown](bool ok) { shown = ok; }, false, std::nullopt);
        StepSeconds(1.5);
        EXPECT_TRUE(shown) << c.multiplier;
        // The placement passed as "RainIS" reaches the ad layer with its first letter in lower
        // case and "Interstitial" appended. Rewarded placements go through unchanged.
        EXPECT_EQ(ads.Shows.back().second, "rainISInterstitial");
        // The next waits the spacing times the multiplier.
        at(c.firstShow + 0.5 + 120 * c.multiplier - 1);
        EXPECT_FALSE(facade->IsInterstitialCooldownElapsed("Rain", false)) << c.multiplier;
        at(c.firstShow + 0.5 + 120 * c.multiplier + 1);
        EXPECT_TRUE(facade->IsInterstitialCooldownElapsed("Rain", false)) << c.multiplier;
    }
}

TEST_F(AdsSession, NoInterstitialWhenAdsAreOffOrNoneIsReadyUnlessForced) {
    Start();
    // An hour is well past the first delay, so a refusal below comes from the ads switch or a
    // missing ad, until the first interstitial has shown.
    SetClock(NOON + TimeSpan::FromHours(1));
    // Returns every answer to one request. A refusal must still answer `false`, because the caller
    // may be holding something back, such as the end of the rain, until it hears.
    auto ask = [&](bool force) {
        std::vector<bool> answers;
        facade->ShowInterstitial("star", [&answers](bool ok) { answers.push_back(ok); }, force, std::nullopt);
        StepSeconds(1.5);
        return answers;
    };
    Doc().ShowAds = false;
    EXPECT_FALSE(facade->IsInterstitialCooldownElapsed("Rain", false));
    EXPECT_TRUE(facade->IsInterstitialCooldownElapsed("Rain", true)) << "free rain: the time rule alone";
    // Forcing skips the pacing but not the player's ads switch, so even a forced request is
    // refused here.
    EXPECT_EQ(ask(true), std::vector<bool>{false});
    Doc().ShowAds = true;
    ads.SetOutcome(AdKind::Interstitial, AdOutcome::NotLoaded);
    EXPECT_EQ(ask(true), std::vector<bool>{false});
    EXPECT_TRUE(log().Contains("Interstitial not loaded"));
    ads.SetOutcome(AdKind::Interstitial, AdOutcome::Completed);
    EXPECT_EQ(ask(false), std::vector<bool>{true});
    EXPECT_EQ(ask(false), std::vector<bool>{false}) << "right after one, the pacing refuses";
    EXPECT_EQ(ask(true), std::vector<bool>{true}) << "forced, it shows";
    // Five requests were made and two ads were shown, the granted one and the forced one. Refused
    // requests do not count towards the push for rewarded ads.
    EXPECT_EQ(Doc().IVnoRV, 2);
}

// ---- the ad-pacing state ----

TEST_F(AdsSession, InterstitialsWithoutRewardedAdsRaiseTheStateAndRewardedAdsLowerIt) {
    GameController* gc = Start();
    using S = GameController::RVStates;
    // Each row sets the state and the interstitial count just before one more interstitial
    // completes. From Default, 6 keeps the state and 7 raises it, but 3 is enough when a rewarded
    // ad was seen lately. From SoftRVPush the step comes at 5 and not at 4. ALotMoreIV is the top,
    // so even 50 leaves it there.
    struct Case {
        S from;
        int interstitials;
        bool rewardedSeen;
        S to;
    };
    for (Case c : {Case{S::Default, 6, false, S::Default}, Case{S::Default, 7, false, S::SoftRVPush},
                   Case{S::Default, 3, true, S::SoftRVPush}, Case{S::SoftRVPush, 4, false, S::SoftRVPush},
                   Case{S::SoftRVPush, 5, false, S::HardRVPush}, Case{S::HardRVPush, 5, false, S::ALotMoreIV},
                   Case{S::ALotMoreIV, 50, false, S::ALotMoreIV}}) {
        // Emptied for each row, since a rewarded placement left in a bucket would make the next
        // row use the lower threshold.
        Doc().Buckets.clear();
        if (c.rewardedSeen) Doc().CurrentBucket().AddRVPlacement("Pig");
        Doc().RVState = static_cast<int>(c.from);
        Doc().IVnoRV = c.interstitials;
        gc->OnAdCompleted("interstitial");
        EXPECT_EQ(gc->RVState(), c.to) << static_cast<int>(c.from) << " " << c.interstitials;
    }
    // A rewarded ad takes both push states straight back to Default, but ALotMoreIV only down to
    // HardRVPush, so leaving the top takes more than one video. In every row the interstitial
    // count restarts from 0.
    for (auto [from, to] : {std::pair{S::HardRVPush, S::Default}, std::pair{S::SoftRVPush, S::Default},
                            std::pair{S::ALotMoreIV, S::HardRVPush}, std::pair{S::Default, S::Default}}) {
        Doc().Buckets.clear();
        Doc().RVState = static_cast<int>(from);
        Doc().IVnoRV = 2;
        gc->OnAdCompleted("rewarded");
        EXPECT_EQ(gc->RVState(), to) << static_cast<int>(from);
        EXPECT_EQ(Doc().IVnoRV, 0);
    }
    // The rows above enter SoftRVPush twice, from counts 7 and 3, and the event is still recorded
    // once.
    EXPECT_EQ(sdk.Count("Design:Adaptation:Value:First_SoftRVPush"), 1) << "once per save";
    EXPECT_EQ(sdk.Count("Design:Adaptation:Value:First_ALotMoreIV"), 1);
    EXPECT_EQ(SavedDocument()["RVState"], 0);
    // The state code follows: no rewarded ad kept, no interstitial since, state A.
    EXPECT_EQ(Doc().RVStateCode(), "XZA");
}

TEST_F(AdsSession, TheValueTablesApplyOnlyWhenTheRemoteSwitchIsOn) {
    // Set before the session starts, so the switch is already on whenever the session first reads
    // it.
    sdk.remoteValues["B_ACTIVATE_ADAPTIVE_MONETIZATION_VALUE"] = true;
    GameController* gc = Start();
    Doc().RVState = 3;
    gc->ApplyAdaptativeMonetizationValue();
    EXPECT_FLOAT_EQ(gc->InterstitalTimingMultiplier, 1.8f);
    // The fish table and the bonus multiplier are read through their classes, so they are shared
    // values, while the interstitial multiplier belongs to this controller. All three are set by
    // the one call.
    EXPECT_EQ(MiniGameFishing::FishIndex, (std::vector<int>{2, 1, 1, 0, 0, 0}));
    EXPECT_FLOAT_EQ(GameController::BonusDropMultiplier, 2);
    // Going back to state 0 rewrites the fish table and returns the bonus multiplier to 1, but
    // leaves the interstitial multiplier at 1.8. Code that relies on it must not assume that it
    // follows the state down.
    Doc().RVState = 0;
    gc->ApplyAdaptativeMonetizationValue();
    EXPECT_FLOAT_EQ(gc->InterstitalTimingMultiplier, 1.8f) << "the lower states keep the multiplier";
    EXPECT_FLOAT_EQ(GameController::BonusDropMultiplier, 1);
    EXPECT_EQ(MiniGameFishing::FishIndex, (std::vector<int>{2, 2, 2, 1, 1, 0}));
}

TEST(AdaptiveIntensity, IndexesFollowTheWatchedCount) {
    // Pairs on both sides of each step: 2 gives index 0 and 3 gives 1, then 4 gives 1 and 5 gives
    // 2. The 40 checks that the index stays at 2 for large counts instead of running past a table
    // of three values.
    for (auto [count, index] : {std::pair{0, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {40, 2}})
        EXPECT_EQ(GameController::ReturnIntensityIndex(count), index) << count;
}

// ---- rain ----

TEST_F(AdsSession, ABreakOfPlayStartsTheRainOnlyWhenNothingStandsInItsWay) {
    // Written before Start(), because the controller reads the save as it starts. The finished
    // tutorial keeps the tutorial from being what holds the rain back.
    std::ofstream(dataDir() / "save.json") << R"({"GameSave":{"TutoFinished":true}})";
    auto* wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
    wc->WorldDescs.resize(1);
    wc->WorldDescs[0].ID = "Island0";
    GameObject::Instantiate(engine::Resources::Load<GameObject>("Prefabs/Player"));
    UIController* ui = GameObject::Create("Canvas")->AddComponent<UIController>();
    GameController* gc = Start();
    ASSERT_TRUE(gc->Player);
    ASSERT_TRUE(wc->CanFieldsGrow()) << "the first field is still to sow";
    // Setting the interval does not move a spawn that is already planned, so UpdateNextPigSpawn()
    // is called to plan it again. The new wait is a million seconds, more than eleven days.
    gc->MinPigSpawnInterval = gc->MaxPigSpawnInterval = 1e6f;  // no passing animal meanwhile
    gc->UpdateNextPigSpawn();
    PopUp* somePopup = GameObject::Create("Popup")->AddComponent<PopUp>();
    using Reach = engine::Application::NetworkReachability;
    // `set` puts one obstacle in place and `undo` takes it away. The rows share one session, so an
    // undo that misses something would spoil the rows after it.
    struct Case {
        const char* what;
        double secondsAfterStart;
        std::function<void()> set, undo;
        bool rains;
    };
    const std::vector<Case> cases = {
        {"before the first interstitial's delay", 90, [] {}, [] {}, false},
        {"a mini-game runs", 200, [gc] { gc->IsInMiniGame = true; }, [gc] { gc->IsInMiniGame = false; }, false},
        {"a popup is open", 200, [ui, somePopup] { ui->OpenedPopUps.push_back(somePopup); },
         [ui] { ui->OpenedPopUps.clear(); }, false},
        {"the farmer is frozen", 200, [gc] { gc->Player->FreezePlayer(true); }, [gc] { gc->Player->UnFreeze(); },
         false},
        {"ads are off", 200, [this] { Doc().ShowAds = false; }, [this] { Doc().ShowAds = true; }, false},
        {"offline", 200, [] { engine::Application::SetInternetReachability(Reach::NotReachable); },
         [] { engine::Application::SetInternetReachability(Reach::ReachableViaLocalAreaNetwork); }, false},
        {"VIP with ads off: free rain needs no interstitial", 200,
         [this] {
             // Ads off stops the rain in an earlier row, but together with VIP the rain is free
             // and needs no interstitial. The time rule still applies, and 200 s is past the 100 s
             // delay.
             Doc().ShowAds = false;
             GameController::GameSave()->VIPSubscription = true;
         },
         [this] {
             Doc().ShowAds = true;
             GameController::GameSave()->VIPSubscription = false;
         },
         true},
        {"nothing in the way", 200, [] {}, [] {}, true},
    };
    for (const Case& c : cases) {
        // Relies on the clock standing at noon, which SetUp sees to for the first row and the end
        // of the loop for the others. The row at 90 s is then inside the delay and the rows at 200
        // s are past it.
        facade->ResetInterstitialCoolDown(true);  // at NOON: the first interstitial waits 100 s
        SetClock(NOON + TimeSpan::FromSeconds(c.secondsAfterStart));
        c.set();
        // Called directly, so the result depends on the row's conditions and not on when the game
        // would next look for a break in play.
        gc->CheckAdEvents();
        EXPECT_EQ(gc->IsRaining(), c.rains) << c.what;
        c.undo();
        if (gc->IsRaining()) {
            // The expected rain is over before the next row, which could otherwise read a rain
            // left from this one as its own.
            gc->StopRain();
            StepSeconds(2.5);  // the farmer and the HUD come back
            EXPECT_FALSE(wc->CanFieldsGrow()) << "the rain ripened the section";
            // Two rows rain, and each leaves the section ripe with nothing left to grow. Cleaning
            // it lets the second one start from a section that can grow again.
            gc->CleanSection();
        }
        SetClock(NOON);
    }
}

TEST(RainGrowth, WavesTakeEveryCellOnceAndFollowTheirDelays) {
    int next = 0;
    // The random pick is replaced by a round robin. Cells 0 to 6 draw groups 0, 1, 2, 0, 1, 2, 0,
    // so the first wave gets cells 0, 3 and 6 and the last gets 2 and 5.
    auto waves = GameController::GrowthWaves(7, 3, [&next](int groups) { return next++ % groups; });
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(waves[0], (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(waves[2], (std::vector<int>{2, 5}));
    // With no cells there are still ten waves, all empty, so code that walks the waves by index
    // needs no special case.
    EXPECT_EQ(GameController::GrowthWaves(0, 10, [](int) { return 0; }).size(), 10u);
    EXPECT_FLOAT_EQ(GameController::GrowthWaveDelay(2, true), 0.3f);
    EXPECT_FLOAT_EQ(GameController::GrowthWaveDelay(9, false), 4.5f);
}

TEST_F(AdsSession, BoughtFreeRainIsAShortShowerWithoutPopupOrAd) {
    GameController* gc = Start();
    // The flag alone makes the shower free. No rain popup exists in this scene, so the rain has to
    // end by its own timer and not by a button.
    GameController::GameSave()->FreeRain = true;
    gc->StartRain();
    EXPECT_TRUE(gc->IsRaining());
    EXPECT_TRUE(ads.Shows.empty());
    StepSeconds(3.5);
    EXPECT_TRUE(gc->IsRaining());
    // Together with the 3.5 s above this brackets the length of the shower: still falling at 3.5 s
    // and over by 4.5 s.
    StepSeconds(1);
    EXPECT_FALSE(gc->IsRaining());
    EXPECT_TRUE(ads.Shows.empty());
}

TEST_F(AdsSession, TheRainPopupShowsTheInterstitialThenTheRainEndsAndATravelCutsIt) {
    GameController* gc = Start();
    GameObject* popupObject = GameObject::Create("PopupRain");
    PopupRain* popup = popupObject->AddComponent<PopupRain>();
    // The popup waits hidden, as it would in a scene, and StartRain() has to find it and open it.
    popupObject->SetActive(false);
    SetClock(NOON + TimeSpan::FromHours(1));
    // A known starting distance, so the checks below can tell that the rain puts back the value it
    // found.
    engine::RenderSettings::shadowDistance = 50;
    gc->StartRain();
    ASSERT_TRUE(popup->IsOpened());
    popup->OnLetsGrowButtonClicked();
    EXPECT_TRUE(popup->IsOpened()) << "a tap within 0.5 s does nothing";
    // Long enough for both the 0.5 s tap guard and the move of the shadow distance to 30 to be
    // over.
    StepSeconds(1.1);
    EXPECT_FLOAT_EQ(engine::RenderSettings::shadowDistance, 30) << "the shadows draw in under the rain";
    EXPECT_FALSE(popup->IsFree());
    popup->CloseWithBackButton();  // the back key is the grow button
    EXPECT_FALSE(popup->IsOpened());
    // The button closes the popup at once but the rain waits for the ad's answer, so for a while
    // it is raining with no popup open.
    EXPECT_TRUE(gc->IsRaining()) << "the rain ends after the interstitial";
    ASSERT_EQ(ads.Shows.size(), 1u);
    EXPECT_EQ(ads.Shows[0].second, "rainISInterstitial");
    StepSeconds(1.5);
    EXPECT_FALSE(gc->IsRaining());
    // A lower bound, because the distance overshoots and may still be settling. The exact value is
    // checked a second later.
    EXPECT_GT(engine::RenderSettings::shadowDistance, 49.9f) << "they spring out to 60 as it ends and settle at 50";
    StepSeconds(1);
    EXPECT_FLOAT_EQ(engine::RenderSettings::shadowDistance, 50);

    // A rain still falling when the island changes stops with its popup.
    SetClock(NOON + TimeSpan::FromHours(2));
    gc->StartRain();
    ASSERT_TRUE(gc->IsRaining());
    // The island change stops the rain without the button being pressed, so both the rain and its
    // open popup have to be cleaned up on this path too.
    gc->OnWorldLoaded(nullptr);
    EXPECT_FALSE(gc->IsRaining());
    EXPECT_FALSE(popup->IsOpened());
}

// ---- super-farmer bonus item ----

TEST_F(AdsSession, TheSuperFarmerItemAddsItsTimeOnlyForAWatchedAd) {
    Start();
    // The time is given in seconds and shown in minutes: 120 becomes +2.
    EXPECT_EQ(SuperFarmerItemDrop::OfferText(120, "min"), "+2<size=55>min</size>");
    GameObject* itemObject = GameObject::Create("BonusSF");
    auto* item = itemObject->AddComponent<SuperFarmerItemDrop>();
    item->ExtraTime = 120;
    item->OnAdAnswered(false);
    EXPECT_FALSE(GameController::GameSave()->SuperFarmerSave.IsSuperFarmerModeOn());
    // A second item is used for the watched case, so each item receives a single answer.
    GameObject* second = GameObject::Create("BonusSF2");
    auto* watched = second->AddComponent<SuperFarmerItemDrop>();
    watched->ExtraTime = 120;
    watched->OnAdAnswered(true);
    // The item's 120 seconds are booked as 2, since the saved duration is kept in minutes. Mixing
    // the units would make the boost sixty times too long.
    EXPECT_FLOAT_EQ(GameController::GameSave()->SuperFarmerSave.SuperFarmerDuration, 2);
    EXPECT_TRUE(GameController::GameSave()->SuperFarmerSave.IsSuperFarmerModeOn());
    EXPECT_FLOAT_EQ(SavedDocument()["GameSave"]["SuperFarmerSave"]["SuperFarmerDuration"], 2);
}

TEST_F(AdsSession, TheFarmersBoostedModeFollowsTheSavedBoostAcrossARestart) {
    // A boost of 3 minutes bought a minute before the game starts (universal time in the file).
    std::ofstream(dataDir() / "save.json")
        << R"({"GameSave":{"TutoFinished":true,"SuperFarmerSave":{"SuperFarmerStartTime":"2026-06-01T11:59:00Z",)"
        << R"("SuperFarmerDuration":3.0}}})";
    // The player has to be in the scene before Start() for the controller to have one. The prefab
    // itself is kept and used again after the restart.
    GameObject* prefab = engine::Resources::Load<GameObject>("Prefabs/Player");
    ASSERT_TRUE(prefab);
    GameObject::Instantiate(prefab);
    GameController* gc = Start();
    ASSERT_TRUE(gc->Player);
    StepSeconds(0.2);
    EXPECT_TRUE(gc->Player->IsSuperFarmer);
    // The boost runs from 11:59 for 3 minutes, so it ends at 12:02:00. This puts the clock at
    // 12:02:01, one second past the end, and the short step after it lets the running game notice.
    AdvanceClock(TimeSpan::FromMinutes(2) + TimeSpan::FromSeconds(1));
    StepSeconds(0.2);
    EXPECT_FALSE(gc->Player->IsSuperFarmer) << "the boost ran out while playing";
    gc->SaveGame();

    engine::SceneManager::RegisterScene("AdsRestart", [](engine::Scene&) {});
    ASSERT_TRUE(engine::SceneManager::LoadSceneImmediate("AdsRestart"));
    // The scene change took the first player with it, so a new one is made before the session
    // starts. The clock is not reset and still stands past the end of the boost.
    GameObject::Instantiate(prefab);
    gc = Start();
    StepSeconds(0.2);
    EXPECT_FALSE(gc->Player->IsSuperFarmer) << "an expired boost stays off after a restart";
}

// ---- ad buttons and popups ----

// A session whose gems can be counted: the controller throws copies of a bare gem template.
class AdScreensSession : public AdsSession {
protected:
    // Gives the controller a minimal gem to copy, with no artwork. The template is made inactive
    // so that it does not behave as a gem in flight itself, and the gain per video is fixed at 4,
    // the number the tests expect.
    GameController* StartWithGems() {
        GameController* gc = Start();
        GameObject* gem = GameObject::Create("Gem");
        gem->AddComponent<HCDrop>();
        gem->SetActive(false);
        gc->HCDrop = engine::Ref<GameObject>(gem);
        gc->RVHCGainAmount = 4;
        return gc;
    }
    // The hard currency booked: the gems' value counts when they land.
    int Gems() { return GameController::GameSave()->HCBalance; }
};

TEST_F(AdScreensSession, TheOfferScreenPaysGemsAndTheRewardOnlyForAWatchedAd) {
    GameController* gc = StartWithGems();
    GameObject* screen = GameObject::Create("PopUpAd");
    PopUpAd* popup = screen->AddComponent<PopUpAd>();
    screen->SetActive(false);
    // One row per way out of the offer: watched to the end, skipped, and dismissed without an ad.
    // The last uses an ad that would have completed, so a payment there would show that the back
    // key had opened it.
    struct Case {
        AdOutcome outcome;
        bool back;  // dismissed with the back key instead of watching
        std::vector<bool> answer;
        int gems;
    };
    for (Case c : {Case{AdOutcome::Completed, false, {true}, 4}, Case{AdOutcome::Skipped, false, {false}, 0},
                   Case{AdOutcome::Completed, true, {false}, 0}}) {
        ads.SetOutcome(AdKind::RewardedVideo, c.outcome);
        // The rows share one save and its balance carries over, so the gain is measured as a
        // difference.
        int before = Gems();
        std::vector<bool> answers;
        gc->ShowAdUX(true, "+12", "Pig", [&answers](bool ok) { answers.push_back(ok); });
        ASSERT_TRUE(popup->IsOpened());
        Step();
        if (c.back) {
            popup->CloseWithBackButton();
        } else {
            popup->OnSucess();
            popup->OnSucess();  // a second tap opens no second ad
        }
        StepSeconds(5);  // the ad, then its gems' flight
        EXPECT_EQ(answers, c.answer) << platform::AdOutcomeName(c.outcome) << c.back;
        EXPECT_EQ(Gems() - before, c.gems) << platform::AdOutcomeName(c.outcome) << c.back;
        EXPECT_FALSE(popup->IsOpened()) << "the requester's answer closes the offer";
    }
    // Three offers led to two ads: the back key opened none, and the double taps in the other rows
    // opened one apiece.
    EXPECT_EQ(ads.Shows.size(), 2u);
}

TEST_F(AdScreensSession, AdButtonsRunTheirActionAfterTheirAdAndAPlainOneAtOnce) {
    Start();
    // Five seconds into the session is inside the first interstitial's delay. Without this the
    // button's interstitial further down could show by normal pacing and would prove nothing about
    // forcing.
    SetClock(NOON + TimeSpan::FromSeconds(5));  // the interstitial pacing refuses now
    GameObject* go = GameObject::Create("AdButton");
    go->AddComponent<engine::Image>();
    AdButton* button = go->AddComponent<AdButton>();
    int actions = 0;
    button->OnButtonClicked.AddListener([&actions] { ++actions; });
    Step();
    EXPECT_EQ(sdk.Count("Rewarded:rewardedVideo:Proposed"), 1);
    button->OnClick();
    button->OnClick();  // the second tap while the ad shows opens nothing
    // The action must wait for the ad's answer. Running it on the tap would give the reward before
    // the video was watched.
    EXPECT_EQ(actions, 0);
    StepSeconds(2);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(ads.Shows.size(), 1u);
    EXPECT_EQ(sdk.Count("Rewarded:rewardedVideo:Proposed"), 1) << "once while it stays shown";
    // An interstitial button forces its ad past the pacing.
    button->ShowIV = true;
    button->AdName = "Recap";
    button->OnClick();
    StepSeconds(2);
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(ads.Shows.back().second, "recapInterstitial");
    // Without an ad required it is a plain button.
    button->Init("Collect", "");
    button->OnClick();
    // No time is stepped after the click, so the action has to run inside OnClick() itself.
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(ads.Shows.size(), 2u);
}

TEST_F(AdScreensSession, TheWaitingButtonShowsTheAdOnceOneIsReadyOrGivesUp) {
    Start();
    RVLoadingButton* button = GameObject::Create("Collect")->AddComponent<RVLoadingButton>();
    std::vector<bool> results;
    button->OnButtonClicked.AddListener([&results](bool ok) { results.push_back(ok); });
    // No video is ready, so the tap starts a wait instead of showing an ad or failing at once.
    ads.SetOutcome(AdKind::RewardedVideo, AdOutcome::NotLoaded);
    button->OnClick();
    float remaining = button->Remaining();
    button->OnClick();  // ignored while waiting
    EXPECT_FLOAT_EQ(button->Remaining(), remaining);
    StepSeconds(3);
    EXPECT_TRUE(button->IsWaiting());
    // The wait is about half used by now. The button keeps looking while it waits, so one frame
    // after an ad becomes ready it stops waiting and shows it.
    ads.SetOutcome(AdKind::RewardedVideo, AdOutcome::Completed);  // the ad becomes ready
    Step();
    EXPECT_FALSE(button->IsWaiting());
    StepSeconds(2);
    EXPECT_EQ(results, std::vector<bool>{true});
    // With no ad at all the wait runs out silently after 5.99 s.
    ads.SetOutcome(AdKind::RewardedVideo, AdOutcome::NotLoaded);
    button->OnClick();
    StepSeconds(5.9);
    EXPECT_TRUE(button->IsWaiting());
    StepSeconds(0.2);
    EXPECT_FALSE(button->IsWaiting());
    // Giving up sends no `false`: the only result is still the one from the first half. A listener
    // therefore cannot count on being called after every tap.
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(AdScreensSession, AFreeRainEndsWithoutAdAndCountsAsTheAdMoment) {
    GameController* gc = Start();
    GameObject* popupObject = GameObject::Create("PopupRain");
    PopupRain* popup = popupObject->AddComponent<PopupRain>();
    popupObject->SetActive(false);
    GameController::GameSave()->VIPSubscription = true;
    SetClock(NOON + TimeSpan::FromHours(1));
    gc->StartRain();
    ASSERT_TRUE(popup->IsOpened());
    EXPECT_TRUE(popup->IsFree());
    // Gets past the 0.5 s during which the popup ignores taps.
    StepSeconds(0.6);
    popup->OnLetsGrowButtonClicked();
    // No ad has to be waited for, so the rain is over before the click returns.
    EXPECT_FALSE(gc->IsRaining());
    EXPECT_TRUE(ads.Shows.empty());
    // The free rain stamps the time of the last ad although none was shown, so the interstitial
    // pacing starts counting again from here.
    EXPECT_EQ(facade->LastAdSeenDateTime(), engine::Clock::Now());
}

TEST_F(AdScreensSession, APaidGoldenOfferRewardsAndPaysGemsOnlyAfterAWatchedAd) {
    GameController* gc = StartWithGems();
    ToolBox* tools = GameObject::Create("Tools")->AddComponent<ToolBox>();
    gc->SuperFarmerManager = std::make_shared<SuperFarmerManager>(SuperFarmerManager::DEFAULT_DURATIONS);
    InteractionButtonRV* button = GameObject::Create("Golden")->AddComponent<InteractionButtonRV>();
    // The farm wires the tool box at start-up; a tool box made later is wired the same way.
    tools->ShowRewarded = [this](const std::string& placement, std::function<void(bool)> done) {
        facade->ShowRewarded(placement, std::move(done));
    };
    int rewards = 0;
    for (AdOutcome outcome : {AdOutcome::Skipped, AdOutcome::Completed}) {
        ads.SetOutcome(AdKind::RewardedVideo, outcome);
        // The offer is set up again for each pass, as the first pass has already used it. A "Tree"
        // offer is a paid one even the first time.
        button->Init(nullptr, [&rewards] { ++rewards; }, "Tree");
        ASSERT_FALSE(button->IsFree());
        int before = Gems();
        button->OnDown();
        StepSeconds(5);  // the ad, the gems half a second after it, their flight
        EXPECT_EQ(Gems() - before, outcome == AdOutcome::Completed ? 4 : 0) << platform::AdOutcomeName(outcome);
    }
    // Both passes pressed the button, but only the watched video ran the reward, which agrees with
    // the gem difference checked inside the loop.
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(ads.Shows.back().second, "InterBut_Tree");
    // Offline, a paid offer cannot be pressed (the next once-a-second look finds it so).
    engine::Application::SetInternetReachability(engine::Application::NetworkReachability::NotReachable);
    // The button refreshes its state about once a second, so slightly more than a second must pass
    // before it reacts to the lost connection.
    StepSeconds(1.1);
    EXPECT_FALSE(button->IsClickable());
    button->OnDown();
    StepSeconds(1);
    EXPECT_EQ(ads.Shows.size(), 2u);
    // Reachability is set on the application and not on this session, so it is put back for
    // whatever runs next.
    engine::Application::SetInternetReachability(engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
}


// ---- the popups' rewarded ads ----

TEST_F(AdsSession, TheToolBoxTheWorkerPopupAndTheRecapShowTheirAdsThroughTheFacade) {
    // Made before Start(), so that the farm finds the tool box and wires its ad function itself.
    // The test of the paid golden offer makes one later and has to wire it by hand.
    ToolBox* tools = GameObject::Create("Tools")->AddComponent<ToolBox>();
    Start();
    using Show = std::function<void(const std::string&, std::function<void(bool)>)>;
    // The functions are copied out after Start(), once they have been wired. Copying them earlier
    // would capture them empty, which is what the check at the top of the loop would catch.
    const std::pair<const char*, Show> seams[] = {{"InterBut_Tree", tools->ShowRewarded},
                                                  {"AdGate", RewardedAdsSeam::Current().ShowRewarded},
                                                  {"RecapBarns", PopUpRecap::WatchRewarded}};
    for (const auto& [placement, show] : seams) {
        ASSERT_TRUE(show) << placement;
        for (AdOutcome outcome : {AdOutcome::Skipped, AdOutcome::Completed}) {
            ads.SetOutcome(AdKind::RewardedVideo, outcome);
            std::vector<bool> answers;
            show(placement, [&answers](bool ok) { answers.push_back(ok); });
            StepSeconds(2);
            // One answer per request, `true` only for the completed video, so each of these routes
            // passes the facade's result through unchanged.
            EXPECT_EQ(answers, std::vector<bool>{outcome == AdOutcome::Completed}) << placement;
            ASSERT_FALSE(ads.Shows.empty());
            EXPECT_EQ(ads.Shows.back().second, placement);
        }
    }
    EXPECT_EQ(RewardedAdsSeam::Current().IsRewardedAdAvailable(), facade->IsRewardedAdAvailable());
}

TEST_F(AdScreensSession, TheGoldenButtonShowsItsPriceAndLightsUpOnlyWhilePressable) {
    StartWithGems();
    GameObject* go = GameObject::Instantiate(engine::Resources::Load<GameObject>("Prefabs/InteractionButtonRV"));
    go->SetActive(true);
    InteractionButtonRV* button = go->GetComponent<InteractionButtonRV>();
    // These references come from the prefab. Checking them first makes a missing one fail here by
    // assertion instead of crashing in the loop.
    ASSERT_TRUE(button && button->RVIconRoot && button->FreeIconRoot && button->Animator && button->OutlineImage &&
                button->BgImage && button->ShineRoot && button->AdRoot && button->HCRoot);
    struct Case {
        bool free;  // a character's first offer is free, a tree's never
        AdOutcome ad;
        bool clickable;
    };
    // The third row matters most: a free offer can be pressed even though no video is loaded,
    // while the second shows a paid offer going dark in the same situation.
    for (Case c : {Case{false, AdOutcome::Completed, true}, Case{false, AdOutcome::NotLoaded, false},
                   Case{true, AdOutcome::NotLoaded, true}}) {
        ads.SetOutcome(AdKind::RewardedVideo, c.ad);
        button->Init(nullptr, [] {}, c.free ? "Helper" : "Tree");
        ASSERT_EQ(button->IsFree(), c.free);
        ASSERT_EQ(button->IsClickable(), c.clickable);
        EXPECT_EQ(button->RVIconRoot->activeSelf(), !c.free);
        EXPECT_EQ(button->FreeIconRoot->activeSelf(), c.free);
        EXPECT_EQ(button->Animator->enabled(), c.clickable);
        EXPECT_EQ(button->ShineRoot->activeSelf(), c.clickable);
        // The ad and gem parts announce the price, so they need both conditions: the button can be
        // pressed and the offer is not free.
        EXPECT_EQ(button->AdRoot->activeSelf(), c.clickable && !c.free);
        EXPECT_EQ(button->HCRoot->activeSelf(), c.clickable && !c.free);
        EXPECT_EQ(button->BgImage->color(), c.clickable ? button->ActiveBGColor : button->UnactiveBGColor);
        EXPECT_EQ(button->OutlineImage->color(), c.clickable ? button->ActiveOutlineColor : button->UnactiveOutlineColor);
    }
}

TEST_F(AdScreensSession, TheOfferScreensCollectButtonLightsUpAndMovesOnlyWithAnAdReady) {
    Start();
    GameObject* root = GameObject::Create("Popups");
    BuildAdScreens(root, root->transform());
    // `true` includes inactive objects in the search, so the popup is found even while it is
    // hidden.
    PopUpAd* popup = root->GetComponentInChildren<PopUpAd>(true);
    ASSERT_TRUE(popup && popup->ButtonImage && popup->ActiveSprite && popup->InactiveSprite);
    engine::Animator* idle = popup->CollectButton->GetComponent<engine::Animator>();
    ASSERT_NE(idle, nullptr);
    // Ready, not ready, then ready again, so the button is seen to change in both directions and
    // not merely to start in the right state.
    for (AdOutcome outcome : {AdOutcome::Completed, AdOutcome::NotLoaded, AdOutcome::Completed}) {
        ads.SetOutcome(AdKind::RewardedVideo, outcome);
        popup->Init(true, "+12", "Pig", [](bool) {});
        Step();
        bool ready = outcome == AdOutcome::Completed;
        EXPECT_EQ(popup->ButtonImage->sprite(), ready ? popup->ActiveSprite : popup->InactiveSprite);
        EXPECT_EQ(idle->enabled(), ready);
    }
}

}  // namespace
