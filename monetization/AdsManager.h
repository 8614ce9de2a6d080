// The ads facade over the publisher SDK: rewarded videos (one completion callback per request),
// interstitials paced by time, the bottom banner, the ad design events and the rewarded-ads counters of
// the save. While an ad is on screen the game's time scale is 0. The framework asks it whether an
// advertisement is showing (through AdActivity), to mute the sound and hold the notification refresh.
//
// Sections of AdsManager.cpp: life and console commands; rewarded videos; interstitials and pacing;
// the SDK's ends of an ad; the banner; design events. BannerRefresher is at its end.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/time/DateTime.h"
#include "engine/tween/Tween.h"

namespace farm {

class AdsManager : public engine::Component {
public:
    ENGINE_COMPONENT(AdsManager)
    // success: the rewarded video was watched to its reward, or the interstitial shown and closed.
    using AdCompleteCallback = std::function<void(bool success)>;

    AdsManager();
    AdsManager(const AdsManager& other);
    ~AdsManager() override;

    // The scene's facade; may be absent.
    static AdsManager* Instance() { return _instance; }
    static bool IsInitialized() { return _instance != nullptr; }

    // True while a rewarded video or an interstitial shows.
    bool IsInAd() const { return _isShowingRewarded || _isShowingInterstitial; }

    // The SDK's show and close events of each kind of ad (the flags alone).
    void OnRewardedShown() { _isShowingRewarded = true; }
    void OnRewardedClosed() { _isShowingRewarded = false; }
    void OnInterstitialShown() { _isShowingInterstitial = true; }
    void OnInterstitialClosed() { _isShowingInterstitial = false; }

    // ---- requests ----
    // A rewarded video; the callback is called once, except for a request made while one shows, which is
    // dropped.
    void ShowRewarded(const std::string& placement, AdCompleteCallback callback);
    // An interstitial when the pacing allows it or `force` is set (overrideDelay replaces the spacing).
    void ShowInterstitial(const std::string& placement, AdCompleteCallback callback, bool force,
                          std::optional<float> overrideDelay);
    // Whether an interstitial moment has come (ignoreAvailabality: the time rule alone decides).
    bool IsInterstitialCooldownElapsed(const std::string& placement, bool ignoreAvailabality) const;
    // Restarts the pacing: true, the first interstitial's delay; false, the spacing from now.
    void ResetInterstitialCoolDown(bool startOrResume);
    bool IsRewardedAdAvailable() const;
    bool IsInterstitialAdAvailable() const;
    // The placement of the ad being shown; "Undefined" when none.
    std::string CurrentAdPlacement() const;
    engine::DateTime LastAdSeenDateTime() const { return _lastAdSeen; }
    // A design event straight to the publisher, with the game manager's tracking suffix.
    void TrackAdEvent(const std::string& eventName, float eventValue);

    // ---- banner ----
    // Shows the banner once it is loaded and nothing pauses it, ads and banners being on.
    void RefreshBannerDisplay();
    // Takes the banner down; changes no setting.
    void StopBanner();
    bool IsBannerShown() const { return _bannerShown; }
    void PauseBanner();
    void ResumeBanner();
    int BannerPauseCount() const { return _bannerPauseCpt; }
    // The SDK reported the banner loaded.
    bool PelloranBannerLoaded = false;

    // ---- the listener's entry points ----
    void AdComplete(const std::string& adUnitId);
    void AdClosed();
    void AdDismissed(const std::string& adUnitId);
    void OnInterstitialAdClickedEvent();
    void OnInterstitialAdLoadFailedEvent();
    void OnInterstitialAdReadyEvent();
    void OnBannerAdLoadedEvent() { RefreshBannerDisplay(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Debug commands.
    void DumpPlacementIds() {}
    void TestRewarded();
    void TestInterstitial();
    void TestBanner();
    // The stand-in's outcome of the next ads of a kind ("rewarded" or "interstitial"): person,
    // completed, skipped, failed or notloaded.
    void SetAdOutcome(const std::string& kind, const std::string& outcome);

private:
    void ClearPending();
    int LevelForAds() const;

    static AdsManager* _instance;
    static inline bool _bannerShown = false;  // shared by every instance
    bool _isShowingRewarded = false;
    bool _isShowingInterstitial = false;
    AdCompleteCallback _currentAdCallback;
    std::string _currentAdPlacement;
    engine::DateTime _lastAdSeen;  // local
    int _lastAdLevel = 0;
    int _bannerPauseCpt = 0;
    engine::Tween _adsCompleteTween;
    bool _started = false;  // the banner was asked for once the game was initialised
};

// A panel that must not show the banner: pauses it while enabled.
class BannerRefresher : public engine::Component {
public:
    ENGINE_COMPONENT(BannerRefresher)
    bool HideOnEnable = true;
    bool ShowOnDisable = true;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool _paused = false;
};

}  // namespace farm
