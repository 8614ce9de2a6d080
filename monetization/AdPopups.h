// What stands between the player and a rewarded video or an interstitial:
//   AdButton        a CustomButton whose action runs only after its ad (clickable while one is ready)
//   PopUpAd         the full-screen offer: watch an ad for a bonus (passing animals, bonus items)
//   RVLoadingButton a button that waits a few seconds, counting down, for a rewarded video to be ready
//   PopupRain       the rain popup: its message, the gems of the rain, the grow button and free rain's offer
//   AdOverlay       the publisher stand-in's ad on screen (countdown, close button) and the banner strip
// BuildAdScreens makes the two popups and the overlay under the UI root.
//
// Sections of AdPopups.cpp: AdButton; PopUpAd; RVLoadingButton; PopupRain; AdOverlay; building.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/PopUp.h"
#include "platform/Store.h"
#include "ui/CustomButton.h"

namespace farm {

class AdButton : public CustomButton {
public:
    ENGINE_COMPONENT(AdButton)
    bool RequireAd = true;
    bool ShowIV = false;
    std::string AdName = "rewardedVideo";
    bool active = true;
    engine::Ref<engine::Image> AdImage;
    // Colours that replace the button's own when it starts.
    bool OverrideDefaultColor = false, OverrideDefaultUnactiveColor = false;
    engine::Color OverridenColor = engine::Color::white(), OverridenUnactiveColor = engine::Color::white();
    engine::Event<> OnAdTriggered;

    void Init(const std::string& label, const std::string& adId);
    void OnClick() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    // Recomputes clickability and sends ":Proposed" once per showing.
    void RefreshAd();

private:
    bool _proposed = false;
    bool _triggered = false;
    float lastLogTime = std::numeric_limits<float>::lowest();
};

class PopUpAd : public PopUp {
public:
    ENGINE_COMPONENT(PopUpAd)
    using AdCompleteCallback = std::function<void(bool success)>;
    static PopUpAd* Instance() { return _instance; }

    engine::Ref<engine::Text> Message, HCGainText;
    engine::Ref<engine::Image> Picto;
    std::shared_ptr<engine::Sprite> CoinSprite, SuperFarmerSprite;
    engine::Ref<CustomButton> CollectButton, LeaveItButton;
    engine::Ref<engine::Image> ButtonImage;
    std::shared_ptr<engine::Sprite> ActiveSprite, InactiveSprite;

    void Init(bool coinVersion, const std::string& message, const std::string& placement, AdCompleteCallback callback);
    void OnSucess();
    void OnDismiss();
    void CloseWithBackButton() override { OnDismiss(); }
    // The requester's end of the offer: the screen goes.
    void Hide();
    bool IsClickable() const { return _isClickable; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static inline PopUpAd* _instance = nullptr;
    AdCompleteCallback _callback;
    std::string _currentPlacement;
    bool _isClickable = false;
    bool _requested = false;  // the ad was asked for; a second tap opens nothing more
};

class RVLoadingButton : public engine::Component {
public:
    ENGINE_COMPONENT(RVLoadingButton)
    float Duration = 5;
    std::string Placement = "Rewarded";
    engine::Ref<engine::Image> ButtonImage;
    engine::Ref<engine::GameObject> PlayImage, RVLoader;
    engine::Ref<engine::Text> RVLoaderText;
    engine::Event<> OnButtonClickedInstant;
    engine::Event<bool> OnButtonClicked;

    void OnClick();
    void StopTimer();
    bool IsWaiting() const { return _adRequested; }
    float Remaining() const { return _remaining; }

    void Awake() override;
    void OnEnable() override { StopTimer(); }
    void OnDisable() override { StopTimer(); }
    void Update() override;

private:
    float _remaining = 0;
    bool _adRequested = false;
};

class PopupRain : public PopUp {
public:
    ENGINE_COMPONENT(PopupRain)
    static PopupRain* Instance() { return _instance; }

    static constexpr const char* FREE_RAIN_SKU = "com.quorvane.orchavell.freerain";

    engine::Ref<engine::Text> Message, HCGainText, PriceText;
    engine::Ref<engine::GameObject> IAPButtonRoot;
    // The store's button of the free-rain product: its price shows in PriceText.
    std::shared_ptr<platform::ProductButton> PBHelper;

    void Open();
    void OnLetsGrowButtonClicked();
    // The purchase button: buys free rain (the goods come with the store's report).
    void OnBuyButtonClicked();
    void CloseWithBackButton() override { OnLetsGrowButtonClicked(); }
    // Closes without letting the rain end (the rain was cut short).
    void Dismiss() { Close(); }
    bool IsClickable() const { return _clickable; }
    bool IsFree() const { return _free; }

    void Awake() override;
    void OnDestroy() override;

private:
    static inline PopupRain* _instance = nullptr;
    bool _clickable = false;
    bool _free = false;
    engine::Tween _clickableDelay;
};

// The stand-in publisher's ad as a person sees it in the window, and the banner strip.
class AdOverlay : public engine::Component {
public:
    ENGINE_COMPONENT(AdOverlay)
    engine::Ref<engine::GameObject> Screen, Banner, CloseButton;
    engine::Ref<engine::Text> Title, Countdown, CloseLabel;

    void Update() override;
    // The person's tap on the close (or skip) button.
    void OnClose();
};

// The rewarded-ad offer, the rain popup and the ad overlay, under the UI root's canvas.
void BuildAdScreens(engine::GameObject* canvas, engine::Transform* popupRoot);

}  // namespace farm
