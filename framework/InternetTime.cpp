/*
 * Keeps a tick offset between the device clock and the "date" header of web answers, and adds it
 * to the clock on request. Start and each return from the background call RefreshTime, which runs
 * the Measure routine when a network is reachable and otherwise leaves a delayed retry. Measure
 * leaves the same retry when its tries run out, so the cycle goes on until _synched is set.
 * GetInternetTime gives nothing before that, unless UseMachineTime is on.
 */
#include "framework/InternetTime.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/services/Http.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/time/Clock.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericSaveBase.h"

namespace farm {

using namespace engine;

InternetTime* InternetTime::_instance = nullptr;

std::vector<std::string> InternetTime::DefaultSites() {
    return {
        "https://www.google.com",    "https://www.bing.com",
        "https://www.youtube.com",   "https://www.facebook.com",
        "https://www.instagram.com", "https://www.yahoo.com",
        "https://www.twitter.com",   "https://www.google-analytics.com",
        "https://www.google.com",
    };
}

std::vector<std::string> InternetTime::reputableSites = InternetTime::DefaultSites();

InternetTime::~InternetTime() {
    if (_instance == this) _instance = nullptr;
}

void InternetTime::Awake() { _instance = this; }

void InternetTime::Start() { RefreshTime(); }

void InternetTime::OnDestroy() {
    retryTween.Kill();
    if (_instance == this) _instance = nullptr;
}

// Going to the background drops _synched, because RefreshTime returns at once while it is true;
// the return then measures afresh.
void InternetTime::OnApplicationPause(bool paused) {
    if (paused) {
        _loading = true;
        _synched = false;
    } else {
        RefreshTime();
    }
}

void InternetTime::RefreshTime() {
    if (_synched) return;
    // One measurement at a time: a quick background and return must not start a second one.
    if (_measuring.IsRunning()) return;
    // A pending retry is dropped, as this call either measures now or schedules a new one.
    retryTween.Kill();
    if (Application::internetReachability() != Application::NetworkReachability::NotReachable) {
        _loading = true;
        _measuring = Routines::Start(this, Measure());
    } else {
        _loading = false;
        _synched = false;
        TryAgainLater();
    }
}

void InternetTime::TryAgainLater() {
    retryTween.Kill();
    retryTween = Tweens::DelayedCall(
        RETRY_DELAY_SECONDS, [this] { RefreshTime(); }, true);
    // The lambda holds a bare this, so the tween must not outlive the component; OnDestroy kills
    // it as well.
    retryTween.SetLink(gameObject());
}

namespace {
// The offset measured from one answer, or nothing when the answer carries no usable date.
std::optional<int64_t> OffsetFrom(const HttpResponse& r) {
    // Redirects count as answers, since only the header matters: 301 passes, 404 does not.
    if (r.status < 200 || r.status >= 400 || r.timedOut || r.aborted) return std::nullopt;
    auto header = r.Header("date");
    if (!header) return std::nullopt;
    auto date = DateTime::ParseRfc1123(*header);
    if (!date) return std::nullopt;
    try {
        // Both sides are local time, so the zone cancels out. A header 10 seconds ahead of the
        // device gives 100,000,000 ticks.
        return date->ToLocalTime().Ticks() - Clock::Now().Ticks();
    } catch (const std::exception&) {
        return std::nullopt;  // a date the clock cannot hold counts as a failed try
    }
}
}  // namespace

Routine InternetTime::Measure() {
    // Copied because the routine is suspended between tries, while the static list can be changed.
    const std::vector<std::string> sites = reputableSites;
    const int count = static_cast<int>(sites.size());
    const int start = count > 0 ? Random::Range(0, count) : 0;
    int tries = 0;
    while (count > 0 && !_synched && tries < TRIES_PER_MEASUREMENT) {
        // Shared with the callback, so an answer that comes after the routine has ended still has
        // somewhere to be written.
        auto answer = std::make_shared<std::optional<HttpResponse>>();
        HttpRequest request;
        request.method = HttpMethod::Head;
        // The modulo wraps round the list: with 9 sites and a start of 7, the tries ask 7, 8, 0
        // and 1.
        request.url = sites[(start + tries) % count];
        request.timeoutSeconds = REQUEST_TIMEOUT_SECONDS;
        HttpClient::Instance().Send(std::move(request), [answer](const HttpResponse& r) { *answer = r; });
        // Named awaiter: the compiler mishandles temporaries captured in a co_await inside a loop.
        RoutineAwait wait = WaitUntil([answer] { return answer->has_value(); });
        co_await wait;
        if (auto offset = OffsetFrom(**answer)) {
            _ticksOffset = *offset;
            _synched = true;
        }
        ++tries;
    }
    _loading = false;
    if (!_synched) TryAgainLater();
}

std::optional<DateTime> InternetTime::GetInternetTime() {
    if (UseMachineTime) return Clock::Now();
    if (!_synched) return std::nullopt;
    DateTime now;
    try {
        now = Clock::Now().AddTicks(_ticksOffset);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
    // The stamp is made on a read, so nothing is recorded until a caller asks for the time. The
    // UseMachineTime path returns earlier and never stamps.
    StampInstallTime(now);
    return now;
}

void InternetTime::StampInstallTime(const DateTime& time) {
    if (!GameManagerBase::IsGameInitialized()) return;
    GenericSaveBase* save = GameManagerBase::Instance()->GetSave();
    // MinValue means "not stamped yet"; a later call leaves the first value alone.
    if (save && save->InstalledInternetTime == DateTime::MinValue()) save->InstalledInternetTime = time;
}

namespace {
const auto INTERNET_TIME = reflect::Class<InternetTime>("InternetTime")
                               .Base<Component>()
                               .Scriptable()
                               .Field("UseMachineTime", &InternetTime::UseMachineTime);
}  // namespace

}  // namespace farm
