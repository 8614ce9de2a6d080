// The ads facade. Sections: 1. life and console commands; 2. rewarded videos; 3. interstitials and
// pacing; 4. the SDK's ends of an ad; 5. the banner; 6. design events; 7. BannerRefresher.
#include "monetization/AdsManager.h"

#include <cmath>

#include "engine/console/Console.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "config/DVR.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/AdActivity.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericSaveBase.h"
#include "platform/PublisherAds.h"
#include "platform/PublisherSdk.h"
#include "ui/UIController.h"

namespace farm {

using engine::Clock;
using engine::Console;
using engine::Log;
using engine::TimeSpan;
using platform::AdAction;
using platform::AdKind;

AdsManager* AdsManager::_instance = nullptr;

namespace {
// Null until a game manager exists, so callers must test the result.
GenericSaveBase* Document() {
    GameManagerBase* manager = GameManagerBase::Instance();
    return manager ? manager->GetSave() : nullptr;
}
// With no save to ask, ads count as on.
bool AdsOn() {
    GenericSaveBase* save = Document();
    return !save || save->ShowAds;
}
// The level from the farm save, used as the value of design events. Pacing uses LevelForAds
// instead, which goes through the generic save.
int LevelIdx() {
    FarmSave* save = GameController::GameSave();
    return save ? save->LevelIdx : 0;
}
// The manager can veto single placements; without a manager every placement is allowed.
bool PlacementAllowed(const std::string& placement) {
    GameManagerBase* manager = GameManagerBase::Instance();
    return !manager || manager->ShouldISBeDisplayed(placement);
}
// Takes a pointer to a float member, so one helper reads any such manager setting and supplies the
// fallback when there is no manager.
float Setting(float GameManagerBase::*field, float fallback) {
    GameManagerBase* manager = GameManagerBase::Instance();
    return manager ? manager->*field : fallback;
}
// Negative when t lies in the future, which ResetInterstitialCoolDown can cause; the cooldown then
// simply lasts longer.
double SecondsSince(const engine::DateTime& t) { return (Clock::Now() - t).TotalSeconds(); }
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

// ------------------------------------------------------------------------ 1. life and console commands

AdsManager::AdsManager() : _lastAdSeen(Clock::Now()) {}
// Only the component base is copied. The source's pending callback, placement, tween and banner
// state stay behind, so one request cannot be answered by two objects.
AdsManager::AdsManager(const AdsManager& other) : engine::Component(other), _lastAdSeen(Clock::Now()) {}

// Repeats the release done in OnDestroy for an object that is deleted without it. The comparison
// keeps an old manager from clearing the instance pointer of a newer one.
AdsManager::~AdsManager() {
    AdActivity::ClearProvider(this);
    if (_instance == this) _instance = nullptr;
}

void AdsManager::Awake() {
    _instance = this;
    // The provider captures this, so it has to be cleared before the object goes; OnDestroy and
    // the destructor both do so.
    AdActivity::SetProvider(this, [this] { return IsInAd(); });
    Console::Register(this, "DumpPlacementIds", &AdsManager::DumpPlacementIds);
    Console::Register(this, "TestRewarded", &AdsManager::TestRewarded);
    Console::Register(this, "TestInterstitial", &AdsManager::TestInterstitial);
    Console::Register(this, "TestBanner", &AdsManager::TestBanner);
    Console::Register(this, "SetAdOutcome", &AdsManager::SetAdOutcome)
        .Params({"kind", "outcome"})
        .Choices(0, [] { return std::vector<std::string>{"rewarded", "interstitial"}; })
        .Choices(1, [] { return std::vector<std::string>{"person", "completed", "skipped", "failed", "notloaded"}; });
}

// Once the game is initialised: the banner is asked for and the pacing starts.
void AdsManager::Update() {
    if (_started || !GameManagerBase::IsGameInitialized()) return;
    _started = true;
    platform::Ads().LoadBanner();
    ResetInterstitialCoolDown(true);
}

void AdsManager::OnDestroy() {
    Console::UnregisterAll(this);
    AdActivity::ClearProvider(this);
    // An ad still on screen when the scene goes gives nothing: its requester goes with the scene.
    _currentAdCallback = nullptr;
    // With the placement empty, a late AdComplete takes its nothing-pending branch and gives no
    // reward.
    _currentAdPlacement.clear();
    _adsCompleteTween.Kill();
    // The time scale is global and outlives the scene: leaving during an ad without this would
    // keep the next scene frozen at 0.
    if (IsInAd()) engine::Time::SetTimeScale(1);
    if (_instance == this) _instance = nullptr;
}

void AdsManager::TestRewarded() {
    ShowRewarded("star", [](bool success) { Log::Message(std::string("Callback: ") + TrueFalse(success)); });
}

// Passes force as true, so pacing is skipped; the ads switch, the placement check and readiness
// still apply.
void AdsManager::TestInterstitial() {
    ShowInterstitial(
        "star", [](bool success) { Log::Message(std::string("Callback: ") + TrueFalse(success)); }, true,
        std::nullopt);
}

void AdsManager::TestBanner() { platform::Ads().ShowBanner(); }

// The outcome is parsed before the kind is looked at, and a bad value of either throws before any
// setting changes.
void AdsManager::SetAdOutcome(const std::string& kind, const std::string& outcome) {
    std::optional<platform::AdOutcome> o = platform::ParseAdOutcome(outcome);
    if (!o) throw std::invalid_argument("unknown outcome \"" + outcome + "\"");
    if (kind == "rewarded")
        platform::Ads().SetOutcome(AdKind::RewardedVideo, *o);
    else if (kind == "interstitial")
        platform::Ads().SetOutcome(AdKind::Interstitial, *o);
    else
        throw std::invalid_argument("unknown kind \"" + kind + "\" (rewarded or interstitial)");
    Log::Message("[Ads] next " + kind + " ads: " + platform::AdOutcomeName(*o));
}

// Returns 0 when there is no manager, document or game save, so the level rule of the pacing then
// compares against level 0.
int AdsManager::LevelForAds() const {
    GenericSaveBase* save = Document();
    GameSpecificSave* game = save ? save->GetSave() : nullptr;
    return game ? game->LevelForAds() : 0;
}

void AdsManager::ClearPending() {
    _currentAdCallback = nullptr;
    _currentAdPlacement.clear();
}

// -------------------------------------------------------------------------------- 2. rewarded videos

void AdsManager::ShowRewarded(const std::string& placement, AdCompleteCallback callback) {
    // A request made while a rewarded video is showing is dropped without calling its callback, so
    // the first request keeps its own callback and placement.
    if (_isShowingRewarded) return;
    Log::Message("Show RV");
    if (!IsRewardedAdAvailable()) {
        Log::Message("[Ads] no rewarded video is ready for " + placement + ": no reward");
        if (callback) callback(false);
        return;
    }
    // AdComplete leaves a 0.25 s call that clears the showing flags. If a new video starts 0.1 s
    // after the last one ended, that call would mark it as not showing 0.15 s in, so it is
    // cancelled first.
    _adsCompleteTween.Kill();
    // The pending callback and placement are stored before the SDK is asked to show, because the
    // handlers that end the ad read them.
    _currentAdCallback = std::move(callback);
    _currentAdPlacement = placement;
    _isShowingRewarded = true;
    TrackAdEvent("Rewarded:" + placement + ":Triggered", static_cast<float>(LevelIdx()));
    Log::Message("Start RV video at frame " + std::to_string(engine::Time::frameCount()));
    platform::Ads().TrackAdEvent(AdAction::Show, AdKind::RewardedVideo, "Null", placement);
    platform::Ads().ShowRewardedVideo(placement);
    if (GenericSaveBase* save = Document()) save->AddRVPlacementToCurrentBucket(placement);
    // Gameplay stands still during the ad. AdComplete, AdClosed and AdDismissed each set the scale
    // back to 1, and OnDestroy does so if the scene goes first.
    engine::Time::SetTimeScale(0);
}

bool AdsManager::IsRewardedAdAvailable() const { return platform::Ads().IsRewardedVideoReady(); }
bool AdsManager::IsInterstitialAdAvailable() const { return platform::Ads().IsInterstitialReady(); }

// Gives tracking a non-empty name when no request is pending.
std::string AdsManager::CurrentAdPlacement() const {
    return _currentAdPlacement.empty() ? std::string("Undefined") : _currentAdPlacement;
}

// --------------------------------------------------------------------- 3. interstitials and pacing

void AdsManager::ShowInterstitial(const std::string& placement, AdCompleteCallback callback, bool force,
                                  std::optional<float> overrideDelay) {
    if (_isShowingInterstitial) return;
    Log::Message("Show Interstitial : " + placement);
    // Not even force gets past the player's ads switch or the manager's placement check.
    if (!AdsOn() || !PlacementAllowed(placement)) {
        if (callback) callback(false);
        return;
    }
    // The override replaces the waiting time only; the level rule below still applies.
    float delay = overrideDelay ? *overrideDelay : Setting(&GameManagerBase::SecondsBetweenInterstitials, 60);
    GameManagerBase* manager = GameManagerBase::Instance();
    int level = LevelForAds();
    int levelsBetween = manager ? manager->LevelsBetweenInterstitials : 100;
    // Either rule is enough. With a delay of 60 and 2 levels between ads, 61 seconds pass on time
    // alone, and going from level 10 to 12 passes after only 5 seconds.
    bool paced = SecondsSince(_lastAdSeen) > delay || level - _lastAdLevel >= levelsBetween;
    // Force replaces pacing, not readiness: with no interstitial loaded the request falls through
    // to the log and callback(false).
    if ((paced || force) && IsInterstitialAdAvailable()) {
        std::string sdkPlacement = placement;
        if (!sdkPlacement.empty())
            sdkPlacement[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sdkPlacement[0])));
        // The SDK's placement name starts in lower case and carries a suffix: "LevelEnd" becomes
        // "levelEndInterstitial". The manager's check above uses the name as the caller gave it.
        sdkPlacement += "Interstitial";
        _currentAdCallback = std::move(callback);
        _currentAdPlacement = sdkPlacement;
        _isShowingInterstitial = true;
        TrackAdEvent("Interstitial:" + sdkPlacement + ":Attempt", 0);
        platform::Ads().TrackAdEvent(AdAction::Show, AdKind::Interstitial, "Null", sdkPlacement);
        platform::Ads().ShowInterstitial(sdkPlacement);
        engine::Time::SetTimeScale(0);
        if (GenericSaveBase* save = Document()) save->AddIVPlacementToCurrentBucket(sdkPlacement);
        // The cooldown restarts as the ad is shown, so an ad that then fails still counts.
        // AdComplete sets both values again, so after a full showing the wait runs from the ad's
        // end.
        _lastAdSeen = Clock::Now();
        _lastAdLevel = level;
        return;
    }
    if (paced || force)
        Log::Message("Interstitial not loaded");
    else
        Log::Message("Interstitial cooldown " + _lastAdSeen.ToIsoString());
    if (callback) callback(false);
}

// Tells whether an interstitial may be shown without showing one. With ignoreAvailabality set,
// only the pacing is answered: the ads switch, placement and readiness are left out.
bool AdsManager::IsInterstitialCooldownElapsed(const std::string& placement, bool ignoreAvailabality) const {
    if (!ignoreAvailabality && (!AdsOn() || !PlacementAllowed(placement) || !IsInterstitialAdAvailable()))
        return false;
    // The multiplier stretches or shortens the spacing: 60 seconds at 1.5 makes 90. The level rule
    // is not scaled.
    double spacing = Setting(&GameManagerBase::SecondsBetweenInterstitials, 60) *
                     Setting(&GameManagerBase::InterstitalTimingMultiplier, 1);
    if (SecondsSince(_lastAdSeen) > spacing) return true;
    GameManagerBase* manager = GameManagerBase::Instance();
    return LevelForAds() - _lastAdLevel >= (manager ? manager->LevelsBetweenInterstitials : 100);
}

void AdsManager::ResetInterstitialCoolDown(bool startOrResume) {
    GameManagerBase* manager = GameManagerBase::Instance();
    if (startOrResume && manager) {
        // Moves the last-ad time so that the first interstitial falls due after its own wait. With
        // 30 seconds before the first, 60 between and a multiplier of 1, the shift is -30: the
        // last ad seems 30 seconds old and the 60 are up in another 30. With 90 before the first
        // the shift is +30, a time in the future.
        double shift = manager->SecondsBeforeFirstInterstitial * manager->InterstitalTimingMultiplier -
                       manager->SecondsBetweenInterstitials;
        _lastAdSeen = Clock::Now() + TimeSpan::FromSeconds(shift);
        _lastAdLevel = LevelForAds();
        return;
    }
    // A plain reset starts the full spacing from now and leaves the level count as it was. It is
    // also the path taken when there is no manager to read settings from.
    _lastAdSeen = Clock::Now();
}

// ------------------------------------------------------------------------- 4. the SDK's ends of an ad

void AdsManager::AdComplete(const std::string& adUnitId) {
    // Time resumes before anything else, even for a call that finds no request pending.
    engine::Time::SetTimeScale(1);
    // An empty placement means the request was already answered, so a repeated report tracks
    // nothing and pays nothing.
    if (_currentAdPlacement.empty()) {
        Log::Message("Don't Trigger AdComplete, must be a fake call from a close callback");
    } else {
        const std::string placement = _currentAdPlacement;
        _lastAdSeen = Clock::Now();
        _lastAdLevel = LevelForAds();
        const float level = static_cast<float>(LevelIdx());
        if (adUnitId == "rewarded") {
            TrackAdEvent("Rewarded:" + placement + ":Shown", level);
            TrackAdEvent("Rewarded:" + placement + ":Taken", level);
            if (FarmSave* farm = GameController::GameSave()) {
                if (farm->NeverSeenRV) {
                    TrackAdEvent("Rewarded:FirstWatched:" + placement, level);
                    farm->NeverSeenRV = false;
                } else if (farm->NotSeenRVThisSession) {
                    TrackAdEvent("Rewarded:FirstWatchedSession:" + placement, 0);
                    farm->NotSeenRVThisSession = false;
                }
            }
            if (GenericSaveBase* save = Document()) {
                save->RewardedAdSeen = SaturatedSum(save->RewardedAdSeen, 1);
                const int count = save->RewardedAdSeen;
                // Both times are in UTC, so a change of time zone on the device does not move the
                // 48 and 72 hour limits.
                const double hours = (Clock::UtcNow() - save->InstallTime.ToUniversalTime()).TotalHours();
                auto& sdk = platform::PublisherSdk();
                // Testing for equality sends a milestone only on the video that reaches it. The
                // 10th video at hour 47 is reported; at hour 49 it is not, and the 11th cannot
                // make up for it.
                if (hours <= 48 && count == 10) sdk.TrackDesignEvent("Rewarded:10th_First_48h", level);
                if (hours <= 72 && count == 15) sdk.TrackDesignEvent("Rewarded:15th_First_72h", level);
                if (count == 20) sdk.TrackDesignEvent("Rewarded:20th", level);
                if (count == 30) sdk.TrackDesignEvent("Rewarded:30th", level);
                if (count == 10)
                    sdk.TrackAttributionEvent("10rv_watched", std::nullopt);
                else if (count == 25)
                    sdk.TrackAttributionEvent("25rv_watched", std::nullopt);
            }
            Log::Message("Rewarded not ready anymore");
        } else {
            Log::Message(">>> IS Tracking Event Ad, placement : " + placement);
            TrackAdEvent("Interstitial:" + placement + ":Shown", level);
        }
        // The callback is moved out and the pending state cleared before it runs. A request the
        // callback makes itself is then not wiped afterwards, and the close that follows a reward
        // finds nothing to answer.
        AdCompleteCallback callback = std::move(_currentAdCallback);
        ClearPending();
        if (callback) callback(true);
        // The reward is written at once, so that quitting right after the ad keeps it.
        if (adUnitId == "rewarded")
            if (GameManagerBase* manager = GameManagerBase::Instance()) manager->SaveGame();
        // The showing flags stay set for another 0.25 seconds, so a rewarded request in that time
        // is dropped. For a rewarded video AdClosed usually clears them sooner, and this call then
        // changes nothing.
        _adsCompleteTween = engine::Tweens::DelayedCall(
            0.25f,
            [this] {
                _isShowingRewarded = false;
                _isShowingInterstitial = false;
            },
            true);
        _adsCompleteTween.SetLink(gameObject());
    }
    // Runs in both branches, so the manager hears of each report, including one with no request
    // pending.
    if (GameManagerBase* manager = GameManagerBase::Instance()) manager->OnAdCompleted(adUnitId);
}

// A rewarded video closed without (or after) its reward. The pending request is answered once: a reward
// arriving later finds nothing pending.
void AdsManager::AdClosed() {
    // Whether a callback is still held tells the two cases apart. After a reward AdComplete has
    // taken it, so this only clears state; without a reward it is still here and is answered with
    // false.
    AdCompleteCallback callback = std::move(_currentAdCallback);
    bool unrewarded = static_cast<bool>(callback);
    ClearPending();
    // Flags and time scale are restored before the callback runs, so the callback may start
    // another ad.
    _isShowingRewarded = false;
    _isShowingInterstitial = false;
    engine::Time::SetTimeScale(1);
    // A video that already paid its reward ends here, without the message about not having watched
    // it.
    if (!unrewarded) return;
    Log::Message("[Ads] the rewarded video was closed before its end: no reward");
    if (UIController* ui = UIController::Instance()) ui->ShowLocMessage("RewardedNotWatched", "Ok", nullptr);
    callback(false);
}

// Ends a request whose ad could not be shown. The cooldown is not touched here, and the requester
// gets false only once the failure message is closed.
void AdsManager::AdDismissed(const std::string& adUnitId) {
    const bool rewarded = adUnitId == "rewarded";
    // The placement goes into the event name, so this must come before ClearPending; afterwards
    // the name would read "Undefined".
    if (rewarded)
        TrackAdEvent("Rewarded:" + CurrentAdPlacement() + ":Failed", static_cast<float>(LevelIdx()));
    else
        TrackAdEvent("Interstitial:Fail", static_cast<float>(LevelIdx()));
    Log::Warning(std::string("[Ads] the ") + (rewarded ? "rewarded video" : "interstitial") +
                 " could not be shown: no reward");
    AdCompleteCallback callback = std::move(_currentAdCallback);
    ClearPending();
    engine::Time::SetTimeScale(1);
    // The callback is copied into the closure because the message may outlast this call. The
    // showing flags are cleared last, so rewarded and interstitial requests are refused while the
    // message is up and during the callback itself.
    auto finish = [this, callback] {
        if (callback) callback(false);
        if (UIController* ui = UIController::Instance()) ui->HandleAfterPopUps();
        _isShowingRewarded = false;
        _isShowingInterstitial = false;
    };
    UIController* ui = UIController::Instance();
    // If there is no UI or the message is not accepted, finish runs at once. Otherwise the
    // requester would get no answer and the flags would block later ads.
    if (!ui || !ui->ShowLocMessage("VideoFailed", "Ok", [finish](bool) { finish(); })) finish();
}

void AdsManager::OnInterstitialAdClickedEvent() { TrackAdEvent("Interstitial:Clicked", static_cast<float>(LevelIdx())); }
void AdsManager::OnInterstitialAdLoadFailedEvent() {
    TrackAdEvent("Interstitial:LoadFailed", static_cast<float>(LevelIdx()));
}
// An ad can load before the game is initialised or its save exists; the event is left out then,
// since there is no real level to send with it.
void AdsManager::OnInterstitialAdReadyEvent() {
    if (GameManagerBase::IsGameInitialized() && GameController::GameSave())
        TrackAdEvent("Interstitial:Ready", static_cast<float>(LevelIdx()));
}

// ------------------------------------------------------------------------------------------ 5. the banner

void AdsManager::RefreshBannerDisplay() {
    if (!GameManagerBase::IsGameInitialized()) return;
    GameManagerBase* manager = GameManagerBase::Instance();
    // A pause outranks every other condition. The banner is hidden only if it was shown, so
    // further pauses make no more SDK calls.
    if (_bannerPauseCpt > 0) {
        if (_bannerShown) {
            Log::Message("<color=green>Hide banner </color>");
            StopBanner();
        }
        return;
    }
    // The banner needs the ads switch, the manager's setting, the remote setting and a loaded ad,
    // all at once. _bannerShown keeps repeated refreshes from asking the SDK to show it again.
    if (AdsOn() && manager->UseBanners && !DVR::Get().BANNER_DISABLED && !_bannerShown && PelloranBannerLoaded) {
        Log::Message("<color=red>Show banner </color>");
        platform::Ads().ShowBanner();
        _bannerShown = true;
    }
}

void AdsManager::StopBanner() {
    _bannerShown = false;
    platform::Ads().HideBanner();
}

// Pauses are counted so that overlapping screens work together. Two screens bring the count to 2;
// closing one leaves 1 and the banner stays hidden; closing the other gives 0 and it may return.
void AdsManager::PauseBanner() {
    ++_bannerPauseCpt;
    RefreshBannerDisplay();
}

void AdsManager::ResumeBanner() {
    // The count stops at 0. If a surplus resume took it to -1, the next pause would only bring it
    // back to 0 and the banner would stay up.
    if (_bannerPauseCpt > 0) --_bannerPauseCpt;
    RefreshBannerDisplay();
}

// ------------------------------------------------------------------------------------ 6. design events

void AdsManager::TrackAdEvent(const std::string& eventName, float eventValue) {
    GameManagerBase* manager = GameManagerBase::Instance();
    std::string name = eventName;
    // The suffix is added as it stands, with no separator, so the setting must bring its own.
    if (manager && !manager->AdditionalAdsTrackingHierarchy.empty()) name += manager->AdditionalAdsTrackingHierarchy;
    platform::PublisherSdk().TrackDesignEvent(name, eventValue);
}

// ------------------------------------------------------------------------------------ 7. BannerRefresher

void BannerRefresher::OnEnable() {
    // _paused records that this object holds one pause, so being enabled again cannot add a
    // second. It is set only when a manager took the pause.
    if (!HideOnEnable || _paused) return;
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->PauseBanner();
        _paused = true;
    }
}

void BannerRefresher::OnDisable() {
    // With ShowOnDisable off the pause is kept and _paused stays true, so the banner remains
    // hidden after this object is disabled.
    if (!ShowOnDisable || !_paused) return;
    // Cleared even when the manager is gone, because the pause count went with it and there is
    // nothing left to give back.
    _paused = false;
    if (AdsManager* ads = AdsManager::Instance()) ads->ResumeBanner();
}

namespace {
const auto ADS_MANAGER = engine::reflect::Class<AdsManager>("AdsManager")
                             .Base<engine::Component>()
                             .Property("IsInAd", &AdsManager::IsInAd)
                             .Field("PelloranBannerLoaded", &AdsManager::PelloranBannerLoaded);
const auto BANNER_REFRESHER = engine::reflect::Class<BannerRefresher>("BannerRefresher")
                                  .Base<engine::Component>()
                                  .Field("HideOnEnable", &BannerRefresher::HideOnEnable)
                                  .Field("ShowOnDisable", &BannerRefresher::ShowOnDisable);
}  // namespace

}  // namespace farm
