// Stand-in for the publisher SDK's ads: rewarded videos, interstitials and the bottom banner, with the
// SDK's ad events. It loads its ads by itself (they are ready unless an outcome says "not loaded").
//
// A show ends with exactly one terminal event (rewarded: the reward then the close, the close alone, or
// "failed to show"; interstitial: the close or "failed to show"), raised on real time (the engine's
// unscaled clock, which runs while the game's time scale is 0) from Tick, which the ad listener calls
// once a frame, so that every event is delivered at one point of the frame on the main thread.
//
// Outcomes: in the window a person watches (Person: a countdown, then the close button; skipping before
// the end gives no reward); headless, and whenever a test or the console sets one, a scripted outcome
// (Completed, Skipped, Failed, NotLoaded) ends the ad after ScriptedSeconds.
//
// Sections of PublisherAds.cpp: events; operations; the show's life; the stand-in's controls.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace farm::platform {

// A multicast event; handlers run in the order they were added.
template <class... Args>
class AdSignal {
public:
    int Add(std::function<void(Args...)> handler) {
        _handlers.emplace_back(++_next, std::move(handler));
        return _next;
    }
    void Remove(int id) {
        std::erase_if(_handlers, [id](const auto& h) { return h.first == id; });
    }
    void Raise(Args... args) {
        auto handlers = _handlers;  // a handler may add or remove handlers
        for (auto& [id, h] : handlers)
            if (h) h(args...);
    }
    size_t Count() const { return _handlers.size(); }

private:
    std::vector<std::pair<int, std::function<void(Args...)>>> _handlers;
    int _next = 0;
};

enum class AdKind { RewardedVideo, Interstitial };
enum class AdAction { Show, Clicked, ShowFailed, RewardReceived, Loaded };
enum class AdOutcome { Person, Completed, Skipped, Failed, NotLoaded };

const char* AdKindName(AdKind kind);
const char* AdActionName(AdAction action);
const char* AdOutcomeName(AdOutcome outcome);
// "person", "completed", "skipped", "failed", "notloaded" (any case); none for another text.
std::optional<AdOutcome> ParseAdOutcome(const std::string& text);

class PublisherAds {
public:
    // ---- events (the listener subscribes once) ----
    AdSignal<> AdsInitialised;
    AdSignal<std::string> RewardedVideoRewarded;  // the reward's name
    AdSignal<std::string> RewardedVideoClosed;
    AdSignal<std::string> RewardedVideoFailedToShow;
    AdSignal<std::string> RewardedVideoStarted;
    AdSignal<std::string> RewardedVideoClicked;
    AdSignal<bool, std::string> RewardedVideoAvailabilityChanged;
    AdSignal<> InterstitialReady;
    AdSignal<> InterstitialLoadFailed;
    AdSignal<> InterstitialClosed;
    AdSignal<std::string> InterstitialShown;
    AdSignal<std::string> InterstitialFailedToShow;
    AdSignal<std::string> InterstitialClicked;
    AdSignal<std::string> BannerLoaded;
    AdSignal<std::string> BannerFailedToLoad;
    AdSignal<std::string> BannerClicked;
    AdSignal<std::string> BannerScreenPresented;
    AdSignal<> BannerScreenDismissed;

    // ---- operations ----
    bool IsRewardedVideoReady() const;
    void ShowRewardedVideo(const std::string& placement);
    bool IsInterstitialReady() const;
    void ShowInterstitial(const std::string& sdkPlacement);
    // The banner loads on the next tick (or fails to, with BannerLoads false).
    void LoadBanner();
    void ShowBanner() { _bannerShown = true; }
    void HideBanner() { _bannerShown = false; }
    bool IsBannerShown() const { return _bannerShown; }
    // The SDK's own ad analytics (logged and recorded).
    void TrackAdEvent(AdAction action, AdKind type, const std::string& adNetwork, const std::string& placement);

    // ---- the show's life ----
    struct Showing {
        int id = 0;
        AdKind kind = AdKind::RewardedVideo;
        std::string placement;
        AdOutcome outcome = AdOutcome::Completed;
        double startedAt = 0;  // real seconds
        double length = 0;     // seconds until the close button (Person) or the scripted end
    };
    // The ad on screen; none between shows.
    const std::optional<Showing>& Current() const { return _current; }
    // Seconds left of the current ad's countdown (0 without one or once it is over).
    double SecondsLeft() const;
    // Delivers what is due at real time `now`: a loaded banner, the end of a scripted ad, the watchdog.
    void Tick(double now);
    // The person in front of the window: closes the ad (after the countdown: watched; before: skipped).
    void PersonClose();
    // The person taps the ad itself.
    void PersonClick();

    // ---- the stand-in's controls (tests, the console) ----
    // The outcome of the next shows of that kind; Person (the window's default) waits for the person.
    void SetOutcome(AdKind kind, AdOutcome outcome);
    AdOutcome Outcome(AdKind kind) const;
    // Without a set outcome: Person when interactive (the window), else Completed.
    bool Interactive = false;
    bool BannerLoads = true;
    // Length of a watched ad in the window, and of a scripted ad.
    double PersonSeconds = 5;
    double ScriptedSeconds = 0.5;
    // A person's ad that nobody closes is closed (as skipped) after this many seconds.
    double WatchdogSeconds = 120;
    // Everything shown, as (kind, placement).
    std::vector<std::pair<AdKind, std::string>> Shows;
    struct AdEventRecord {
        AdAction action;
        AdKind type;
        std::string network, placement;
    };
    std::vector<AdEventRecord> AdEvents;
    // Real time of the last tick (the clock the shows start on).
    double Now() const { return _now; }

private:
    void Start(AdKind kind, const std::string& placement);
    void Finish(bool watched);

    std::map<AdKind, AdOutcome> _outcomes;
    std::optional<Showing> _current;
    int _nextId = 0;
    double _now = 0;
    bool _bannerShown = false;
    bool _bannerLoadPending = false;
    bool _failPending = false;  // the current show fails at the next tick
};

// The ads the game talks to: a process-wide stand-in unless a test installs another (not owned).
PublisherAds& Ads();
void SetAds(PublisherAds* ads);
// Whether the default stand-in waits for a person (the window) or runs scripted outcomes (headless, the
// default); set once by the executable.
void SetAdsInteractive(bool interactive);

}  // namespace farm::platform
