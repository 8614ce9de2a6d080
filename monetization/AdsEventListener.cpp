/*
 * Feeds what the SDK reports about ads into AdsManager, which owns the pending request and its
 * callback. Awake finds the facade and adds one handler per numbered event; Update then ticks the
 * SDK, and the handlers turn its reports into facade calls and tracking events. The (number, id)
 * pairs in _subscriptions are the shared state: Awake fills them and Unsubscribe uses them to take
 * the handlers off again. The numbering in Awake and the switch in Unsubscribe must therefore stay
 * in step.
 */
#include "monetization/AdsEventListener.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "monetization/AdsManager.h"
#include "platform/PublisherAds.h"

namespace farm {

using engine::Log;
using platform::AdAction;
using platform::AdKind;

// Covers a listener that goes without OnDestroy having run. After OnDestroy the list is empty, so
// this second call does nothing.
AdsEventListener::~AdsEventListener() { Unsubscribe(); }

void AdsEventListener::Awake() {
    // A reference that is already set is kept; otherwise the facade is looked up on the same
    // object.
    if (!_adsManager) _adsManager = engine::Ref<AdsManager>(GetComponent<AdsManager>());
    // Without a facade the component removes itself before subscribing, so the list stays empty
    // and Unsubscribe has nothing to remove.
    if (!_adsManager) {
        Log::Error("Missing reference to AdsManagerScript.  Please fix in the editor.");
        Destroy(this);
        return;
    }
    platform::PublisherAds& sdk = platform::Ads();
    // Each handler finds the facade through its reference: a handler that outlives it does nothing.
    auto ads = [this]() -> AdsManager* { return _adsManager.get(); };
    // Handlers hold copies of these lambdas, which capture this, so they must be removed before
    // the listener's memory goes.
    auto track = [this, ads](AdAction action, AdKind type, const std::string& placement) {
        platform::Ads().TrackAdEvent(action, type, AdNetwork, placement);
    };
    // Event numbers come from the order of the keep calls: the first gets 0, the last 18.
    // Inserting a handler in the middle shifts every later number, and the cases in Unsubscribe
    // must shift with it.
    int n = 0;
    auto keep = [this, &n](int id) { _subscriptions.emplace_back(n++, id); };
    keep(sdk.AdsInitialised.Add([] {}));
    // The placement is tracked before AdComplete because AdComplete clears it; the other way round
    // the event would carry "Undefined".
    keep(sdk.RewardedVideoRewarded.Add([ads, track](const std::string&) {
        Log::Message("RewardedVideoRewardUser");
        if (AdsManager* a = ads()) {
            track(AdAction::RewardReceived, AdKind::RewardedVideo, a->CurrentAdPlacement());
            a->AdComplete("rewarded");
        }
    }));
    keep(sdk.RewardedVideoClosed.Add([this](const std::string& text) {
        Log::Message("RewardedVideoClosed" + text);
        engine::Routines::Start(this, CloseAtEndOfFrame());
    }));
    // As with the reward, the event is tracked first: AdDismissed clears the pending placement.
    keep(sdk.RewardedVideoFailedToShow.Add([ads, track](const std::string&) {
        if (AdsManager* a = ads()) {
            track(AdAction::ShowFailed, AdKind::RewardedVideo, a->CurrentAdPlacement());
            a->AdDismissed("rewarded");
        }
    }));
    keep(sdk.RewardedVideoStarted.Add([](const std::string&) {}));
    keep(sdk.RewardedVideoClicked.Add([ads, track](const std::string&) {
        if (AdsManager* a = ads()) track(AdAction::Clicked, AdKind::RewardedVideo, a->CurrentAdPlacement());
    }));
    // Only the change to available is reported. The placement comes from the SDK, since no request
    // need be pending when a video loads.
    keep(sdk.RewardedVideoAvailabilityChanged.Add([track](bool available, const std::string& placement) {
        if (available) track(AdAction::Loaded, AdKind::RewardedVideo, placement);
    }));
    keep(sdk.InterstitialReady.Add([ads] {
        if (AdsManager* a = ads()) a->OnInterstitialAdReadyEvent();
    }));
    keep(sdk.InterstitialLoadFailed.Add([ads] {
        if (AdsManager* a = ads()) a->OnInterstitialAdLoadFailedEvent();
    }));
    // An interstitial has no separate reward, so its close counts as completion and the requester
    // is answered with true.
    keep(sdk.InterstitialClosed.Add([ads] {
        Log::Message("ADEVENTLISTENER EVENT > OnInterstitialAdClosedEvent > frame: " +
                     std::to_string(engine::Time::frameCount()));
        if (AdsManager* a = ads()) a->AdComplete("interstitial");
    }));
    keep(sdk.InterstitialShown.Add([](const std::string&) {
        Log::Message("ADEVENTLISTENER EVENT > OnInterstitialAdShownEvent > frame: " +
                     std::to_string(engine::Time::frameCount()));
    }));
    keep(sdk.InterstitialFailedToShow.Add([ads, track](const std::string&) {
        if (AdsManager* a = ads()) {
            track(AdAction::ShowFailed, AdKind::Interstitial, a->CurrentAdPlacement());
            a->AdDismissed("interstitial");
        }
    }));
    keep(sdk.InterstitialClicked.Add([ads, track](const std::string&) {
        if (AdsManager* a = ads()) {
            track(AdAction::Clicked, AdKind::Interstitial, a->CurrentAdPlacement());
            a->OnInterstitialAdClickedEvent();
        }
    }));
    // A second handler on InterstitialReady, with its own number (13) and id, so both must be
    // removed. Unlike number 7 it does not need the facade, and it sends "Undefined" because a
    // load belongs to no placement yet.
    keep(sdk.InterstitialReady.Add([track] { track(AdAction::Loaded, AdKind::Interstitial, "Undefined"); }));
    // The loaded flag is set before the refresh because RefreshBannerDisplay tests it. If the
    // banner is paused at that moment the flag stays set, and a later resume shows it.
    keep(sdk.BannerLoaded.Add([ads](const std::string&) {
        if (AdsManager* a = ads()) {
            a->TrackAdEvent("Banner:Loaded", 0);
            a->PelloranBannerLoaded = true;
            a->RefreshBannerDisplay();
        }
    }));
    keep(sdk.BannerFailedToLoad.Add([ads](const std::string&) {
        if (AdsManager* a = ads()) a->TrackAdEvent("Banner:LoadFailed", 0);
    }));
    keep(sdk.BannerClicked.Add([ads](const std::string&) {
        if (AdsManager* a = ads()) a->TrackAdEvent("Banner:Clicked", 0);
    }));
    keep(sdk.BannerScreenPresented.Add([ads](const std::string&) {
        if (AdsManager* a = ads()) a->TrackAdEvent("Banner:Expanded", 0);
    }));
    keep(sdk.BannerScreenDismissed.Add([ads] {
        if (AdsManager* a = ads()) a->TrackAdEvent("Banner:Collapsed", 0);
    }));
}

// Real time is passed because the facade sets the time scale to 0 during an ad; scaled time would
// stand still and hold up the SDK's clock.
void AdsEventListener::Update() { platform::Ads().Tick(engine::Time::realtimeSinceStartupAsDouble()); }

// If AdComplete ran earlier in the frame, the callback is already gone and AdClosed only clears
// the showing state. If not, AdClosed answers the requester with false.
engine::Routine AdsEventListener::CloseAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    if (AdsManager* a = _adsManager.get()) a->AdClosed();
}

void AdsEventListener::OnDestroy() { Unsubscribe(); }

// The SDK outlives the scene: the handlers go with the listener.
void AdsEventListener::Unsubscribe() {
    if (_subscriptions.empty()) return;
    platform::PublisherAds& sdk = platform::Ads();
    // An id is only meaningful to the event that issued it, so the number picks the event to
    // remove it from.
    for (auto [event, id] : _subscriptions) {
        switch (event) {
            case 0: sdk.AdsInitialised.Remove(id); break;
            case 1: sdk.RewardedVideoRewarded.Remove(id); break;
            case 2: sdk.RewardedVideoClosed.Remove(id); break;
            case 3: sdk.RewardedVideoFailedToShow.Remove(id); break;
            case 4: sdk.RewardedVideoStarted.Remove(id); break;
            case 5: sdk.RewardedVideoClicked.Remove(id); break;
            case 6: sdk.RewardedVideoAvailabilityChanged.Remove(id); break;
            case 7: sdk.InterstitialReady.Remove(id); break;
            case 8: sdk.InterstitialLoadFailed.Remove(id); break;
            case 9: sdk.InterstitialClosed.Remove(id); break;
            case 10: sdk.InterstitialShown.Remove(id); break;
            case 11: sdk.InterstitialFailedToShow.Remove(id); break;
            case 12: sdk.InterstitialClicked.Remove(id); break;
            case 13: sdk.InterstitialReady.Remove(id); break;
            case 14: sdk.BannerLoaded.Remove(id); break;
            case 15: sdk.BannerFailedToLoad.Remove(id); break;
            case 16: sdk.BannerClicked.Remove(id); break;
            case 17: sdk.BannerScreenPresented.Remove(id); break;
            case 18: sdk.BannerScreenDismissed.Remove(id); break;
        }
    }
    // Emptying the list lets OnDestroy and the destructor both call this without removing an id
    // twice.
    _subscriptions.clear();
}

namespace {
const auto ADS_EVENT_LISTENER = engine::reflect::Class<AdsEventListener>("AdsEventListener")
                                    .Base<engine::Component>()
                                    .Field("_adsManager", &AdsEventListener::_adsManager)
                                    .Field("AdNetwork", &AdsEventListener::AdNetwork);
}  // namespace

}  // namespace farm
