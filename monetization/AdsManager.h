// The ads facade over the publisher SDK: rewarded videos, interstitials and the banner. The framework
// asks it whether an advertisement is showing (through AdActivity), to mute the sound and hold the
// notification refresh meanwhile.
#pragma once

#include "engine/core/Component.h"

namespace farm {

class AdsManager : public engine::Component {
public:
    ENGINE_COMPONENT(AdsManager)
    AdsManager() = default;
    AdsManager(const AdsManager& other) : engine::Component(other) {}
    ~AdsManager() override;

    // The scene's facade; may be absent.
    static AdsManager* Instance() { return _instance; }

    // True while a rewarded video or an interstitial shows.
    bool IsInAd() const { return _isShowingRewarded || _isShowingInterstitial; }

    // The SDK's show and close events of each kind of ad.
    void OnRewardedShown() { _isShowingRewarded = true; }
    void OnRewardedClosed() { _isShowingRewarded = false; }
    void OnInterstitialShown() { _isShowingInterstitial = true; }
    void OnInterstitialClosed() { _isShowingInterstitial = false; }

    // Brings the bottom banner up to date with the game manager's UseBanners (and the save's ShowAds).
    void RefreshBannerDisplay();
    // Takes the banner down; changes no setting.
    void StopBanner() { _bannerShown = false; }
    bool IsBannerShown() const { return _bannerShown; }

    void Awake() override;
    void OnDestroy() override;

private:
    static AdsManager* _instance;
    bool _isShowingRewarded = false;
    bool _isShowingInterstitial = false;
    bool _bannerShown = false;
};

}  // namespace farm
