// The publisher SDK's ads stand-in. Sections: names; operations; the show's life; controls.
#include "platform/PublisherAds.h"

#include <algorithm>
#include <cctype>

#include "engine/services/Log.h"

namespace farm::platform {

using engine::Log;

// ---- names ----

const char* AdKindName(AdKind kind) { return kind == AdKind::RewardedVideo ? "rewarded video" : "interstitial"; }

const char* AdActionName(AdAction action) {
    switch (action) {
        case AdAction::Show: return "show";
        case AdAction::Clicked: return "clicked";
        case AdAction::ShowFailed: return "show failed";
        case AdAction::RewardReceived: return "reward received";
        case AdAction::Loaded: return "loaded";
    }
    return "?";
}

const char* AdOutcomeName(AdOutcome outcome) {
    switch (outcome) {
        case AdOutcome::Person: return "person";
        case AdOutcome::Completed: return "completed";
        case AdOutcome::Skipped: return "skipped";
        case AdOutcome::Failed: return "failed";
        case AdOutcome::NotLoaded: return "notloaded";
    }
    return "?";
}

// Drops spaces, underscores and hyphens and lowers the rest before comparing with AdOutcomeName,
// so "Not-Loaded" becomes "notloaded" and matches.
std::optional<AdOutcome> ParseAdOutcome(const std::string& text) {
    std::string lower;
    for (char c : text)
        if (c != ' ' && c != '_' && c != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (AdOutcome o : {AdOutcome::Person, AdOutcome::Completed, AdOutcome::Skipped, AdOutcome::Failed,
                        AdOutcome::NotLoaded})
        if (lower == AdOutcomeName(o)) return o;
    return std::nullopt;
}

// ---- operations ----

bool PublisherAds::IsRewardedVideoReady() const {
    // An ad of either kind on screen makes both kinds unready, since the two share _current.
    return !_current && Outcome(AdKind::RewardedVideo) != AdOutcome::NotLoaded;
}

bool PublisherAds::IsInterstitialReady() const {
    return !_current && Outcome(AdKind::Interstitial) != AdOutcome::NotLoaded;
}

void PublisherAds::ShowRewardedVideo(const std::string& placement) { Start(AdKind::RewardedVideo, placement); }

void PublisherAds::ShowInterstitial(const std::string& sdkPlacement) { Start(AdKind::Interstitial, sdkPlacement); }

void PublisherAds::LoadBanner() { _bannerLoadPending = true; }

void PublisherAds::TrackAdEvent(AdAction action, AdKind type, const std::string& adNetwork,
                                const std::string& placement) {
    Log::Message(std::string("[Publisher] Ad event ") + AdActionName(action) + " " + AdKindName(type) + " " +
                 adNetwork + " " + placement);
    AdEvents.push_back({action, type, adNetwork, placement});
}

// ---- the show's life ----

void PublisherAds::Start(AdKind kind, const std::string& placement) {
    // Recorded before the busy check, so refused and failing requests are listed in Shows too.
    Shows.emplace_back(kind, placement);
    AdOutcome outcome = Outcome(kind);
    if (_current) {
        // One ad at a time: a second show fails at once and leaves the first on screen.
        Log::Warning("[Publisher] an ad already shows; " + placement + " fails to show");
        if (kind == AdKind::RewardedVideo)
            RewardedVideoFailedToShow.Raise("another ad is showing");
        else
            InterstitialFailedToShow.Raise("another ad is showing");
        return;
    }
    Showing s;
    s.id = ++_nextId;
    s.kind = kind;
    s.placement = placement;
    s.outcome = outcome;
    // _now is the time of the last tick, not of this call: a scripted ad of 0.5 seconds started
    // after a tick at 10.0 ends at the first tick at or after 10.5.
    s.startedAt = _now;
    s.length = outcome == AdOutcome::Person ? PersonSeconds : ScriptedSeconds;
    _current = s;
    Log::Message(std::string("[Publisher] showing ") + AdKindName(kind) + " " + placement + " (" +
                 AdOutcomeName(outcome) + ")");
    // An ad that is not loaded, or fails, reports it at the next tick: the caller has finished its request.
    _failPending = outcome == AdOutcome::NotLoaded || outcome == AdOutcome::Failed;
    // A failing show stays current until that tick, so it blocks other shows meanwhile, and it
    // raises no start event.
    if (_failPending) return;
    if (kind == AdKind::RewardedVideo)
        RewardedVideoStarted.Raise(placement);
    else
        InterstitialShown.Raise(placement);
}

double PublisherAds::SecondsLeft() const {
    if (!_current) return 0;
    // Started at 10 with length 5: 3 at time 12, and 0 rather than -1 at 16.
    return std::max(0.0, _current->startedAt + _current->length - _now);
}

void PublisherAds::Tick(double now) {
    // The clock never runs backwards; an earlier time leaves it where it was.
    _now = std::max(_now, now);
    if (_bannerLoadPending) {
        // Cleared before the event, so a handler that calls LoadBanner again queues a load for the
        // next tick.
        _bannerLoadPending = false;
        if (BannerLoads)
            BannerLoaded.Raise("standard");
        else
            BannerFailedToLoad.Raise("no fill");
    }
    if (!_current) return;
    if (_failPending) {
        _failPending = false;
        AdKind kind = _current->kind;
        std::string why = _current->outcome == AdOutcome::NotLoaded ? "not loaded" : "failed";
        // Kind and reason are copied first because the reset destroys them; the reset comes before
        // the event so that a handler can start the next show at once.
        _current.reset();
        if (kind == AdKind::RewardedVideo)
            RewardedVideoFailedToShow.Raise(why);
        else
            InterstitialFailedToShow.Raise(why);
        return;
    }
    double elapsed = _now - _current->startedAt;
    switch (_current->outcome) {
        case AdOutcome::Person:
            // Counted from the start of the ad, countdown included. Reaching it counts as
            // unwatched even if the countdown ended long before (5 against 120 seconds by
            // default).
            if (elapsed >= WatchdogSeconds) {
                Log::Warning("[Publisher] nobody closed the ad " + _current->placement + "; it closes unwatched");
                Finish(false);
            }
            break;
        case AdOutcome::Completed:
            if (elapsed >= _current->length) Finish(true);
            break;
        case AdOutcome::Skipped:
            if (elapsed >= _current->length) Finish(false);
            break;
        // Failed and NotLoaded never get here: the _failPending branch above has ended them.
        default: break;
    }
}

void PublisherAds::PersonClose() {
    if (!_current || _failPending) return;
    // Judged by the last tick's clock: with a 5 second countdown started at 10, closing after a
    // tick at 14.9 is a skip, after one at 15 a watch.
    Finish(SecondsLeft() <= 0);
}

void PublisherAds::PersonClick() {
    if (!_current || _failPending) return;
    if (_current->kind == AdKind::RewardedVideo)
        RewardedVideoClicked.Raise(_current->placement);
    else
        InterstitialClicked.Raise(_current->placement);
}

// The one terminal event of the show: the reward and the close of a watched rewarded video, the close
// alone of a skipped one, the close of an interstitial (watched or not, an interstitial has no reward).
void PublisherAds::Finish(bool watched) {
    // Callers make sure an ad is current. The copy keeps its placement past the reset, and
    // resetting before the events lets a handler start another show and lets the readiness checks
    // below see the screen free.
    Showing s = *_current;
    _current.reset();
    if (s.kind == AdKind::RewardedVideo) {
        if (watched) RewardedVideoRewarded.Raise("reward");
        RewardedVideoClosed.Raise(watched ? "watched" : "skipped");
        RewardedVideoAvailabilityChanged.Raise(IsRewardedVideoReady(), s.placement);
    } else {
        InterstitialClosed.Raise();
        // Checked after the close handlers ran, so nothing is announced if one of them started
        // another ad or the outcome is NotLoaded.
        if (IsInterstitialReady()) InterstitialReady.Raise();
    }
}

// ---- controls ----

void PublisherAds::SetOutcome(AdKind kind, AdOutcome outcome) { _outcomes[kind] = outcome; }

// A set outcome stays in force for its kind until replaced; Interactive decides only when none was
// set.
AdOutcome PublisherAds::Outcome(AdKind kind) const {
    auto it = _outcomes.find(kind);
    if (it != _outcomes.end()) return it->second;
    return Interactive ? AdOutcome::Person : AdOutcome::Completed;
}

namespace {
PublisherAds* g_ads = nullptr;
PublisherAds& DefaultAds() {
    static PublisherAds ads;
    return ads;
}
}  // namespace

PublisherAds& Ads() { return g_ads ? *g_ads : DefaultAds(); }
// Null brings the default back; an installed object must stay alive until then.
void SetAds(PublisherAds* ads) { g_ads = ads; }
// Acts on the default object even while another is installed, and leaves that other one unchanged.
void SetAdsInteractive(bool interactive) { DefaultAds().Interactive = interactive; }

}  // namespace farm::platform
