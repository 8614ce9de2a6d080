// The tracking dispatcher: start of the analytics service, the resume step, and the static route.
//
// Sections: life; the static route; names.
#include "online/TrackingManager.h"

#include <exception>
#include <vector>

#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericSaveBase.h"
#include "platform/AnalyticsSdk.h"
#include "platform/SocialSdk.h"

namespace farm {

TrackingManager* TrackingManager::_instance = nullptr;
bool TrackingManager::UseAnalytics = true;

namespace {

std::vector<std::pair<int, TrackingManager::LogAppEventDelegate>>& Hook() {
    static std::vector<std::pair<int, TrackingManager::LogAppEventDelegate>> handlers;
    return handlers;
}

bool Refused() {
    if (TrackingManager::UseAnalytics) return false;
    engine::Log::Message("No Event Data Sent, player chose to not use Analytics");
    return true;
}

void Progression(platform::ProgressionStatus status, int level) {
    if (Refused()) return;
    platform::AnalyticsSdk().TrackProgression(status, "Level_" + std::to_string(level));
}

}  // namespace

// ---- life ----

TrackingManager::~TrackingManager() {
    if (_instance == this) _instance = nullptr;
}

void TrackingManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void TrackingManager::Start() { engine::Routines::Start(this, WaitForGameInit()); }

engine::Routine TrackingManager::WaitForGameInit() {
    while (!GameManagerBase::IsGameInitialized()) co_await engine::WaitForEndOfFrame();
    OnGameManagerInitialized();
}

void TrackingManager::OnGameManagerInitialized() { Initialize(); }

void TrackingManager::Initialize() {
    if (!UseAnalytics) {
        engine::Log::Message("The player chose not to use Analytics");
        return;
    }
    engine::Log::Message("Analytics service started by hand");
    platform::AnalyticsSdk().Initialize();
    _initialized = true;
    if (GameManagerBase* manager = GameManagerBase::Instance()) manager->TrackPanel();
}

void TrackingManager::OnApplicationPause(bool paused) {
    if (!_initialized || paused) return;
    platform::ISocialSdk& social = platform::SocialSdk();
    if (social.IsInitialized())
        social.ActivateApp();
    else
        social.Init([] { platform::SocialSdk().ActivateApp(); });
}

// ---- the static route ----

int TrackingManager::SubscribeLogAppEvent(LogAppEventDelegate handler) {
    static int next = 0;
    Hook().emplace_back(++next, std::move(handler));
    return next;
}

void TrackingManager::UnsubscribeLogAppEvent(int id) {
    std::erase_if(Hook(), [id](const auto& entry) { return entry.first == id; });
}

void TrackingManager::TrackStartLevelProgression(int level) { Progression(platform::ProgressionStatus::Start, level); }
void TrackingManager::TrackCompleteLevelProgression(int level) {
    Progression(platform::ProgressionStatus::Complete, level);
}
void TrackingManager::TrackFailLevelProgression(int level) { Progression(platform::ProgressionStatus::Fail, level); }

void TrackingManager::TrackCoinResourceEvent(ResourceFlowType flow, CoinResourcePlacement placement, int amount) {
    if (Refused()) return;
    platform::AnalyticsSdk().TrackResource(static_cast<int>(flow), "Coins", static_cast<float>(amount),
                                           CoinResourcePlacementName(placement), "Coin");
}

void TrackingManager::LogAppEvent(const std::string& eventName, std::optional<float> value, Dimensions* dimensions,
                                  TrackingChannel tc) {
    if (Refused()) return;
    // The handlers as they stand now; one that fails does not stop the others.
    auto handlers = Hook();
    for (const auto& [id, handler] : handlers) {
        try {
            handler(eventName, value, dimensions, tc);
        } catch (const std::exception& e) {
            engine::Log::Exception(e, "TrackingManager.OnLogAppEvent");
        }
    }
    try {
        Dimensions own;
        Dimensions& dims = dimensions ? *dimensions : own;
        if (GameManagerBase* manager = GameManagerBase::Instance()) {
            if (GenericSaveBase* save = manager->GetSave()) dims["panel"] = save->ABTestPanel;
            if (std::optional<std::string> reported = manager->ReportedABTestPanel(); reported && !reported->empty())
                dims["RPanel"] = *reported;
        }
        std::string shortName = trim16(eventName);
        platform::ISocialSdk& social = platform::SocialSdk();
        if (social.IsInitialized() && HasChannel(tc, TrackingChannel::Social))
            social.LogAppEvent(eventName, value, ConvertToDicoStringString(dims));
        if (_instance && HasChannel(tc, TrackingChannel::Social)) {
            try {
                platform::AnalyticsSdk().TrackDesign(shortName, value);
            } catch (const std::exception& e) {
                engine::Log::Warning(e.what());
            }
        }
    } catch (const std::exception& e) {
        engine::Log::Exception(e, "TrackingManager.LogAppEvent");
    }
}

// ---- names ----

std::string TrackingManager::trim16(const std::string& eventName) {
    constexpr size_t N = 16;
    auto last16 = [](const std::string& s) { return s.size() > N ? s.substr(s.size() - N) : s; };
    if (eventName.size() <= N) return eventName;
    std::vector<std::string> pieces;
    for (size_t i = 0; i <= eventName.size();) {
        size_t end = eventName.find('-', i);
        if (end == std::string::npos) end = eventName.size();
        if (end > i) pieces.push_back(eventName.substr(i, end - i));
        i = end + 1;
    }
    // Hyphens only: no piece to take, so the name's end, as for a single piece.
    if (pieces.size() <= 1) return last16(eventName);
    return last16(pieces.back());
}

std::map<std::string, std::string> TrackingManager::ConvertToDicoStringString(const Dimensions& dimensions) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : dimensions) out[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return out;
}

const char* CoinResourcePlacementName(CoinResourcePlacement placement) {
    static const char* const NAMES[] = {"Offline",      "OfflineBonus",   "Shop",        "ChestRoom",    "BonusLevel",
                                        "Gameplay",     "GameplayBonus",  "DailyReward", "DailyMission", "Incremental1",
                                        "Incremental2", "CharacterSkins", "RampSkins"};
    int i = static_cast<int>(placement);
    return i >= 0 && i < 13 ? NAMES[i] : "Unknown";
}

namespace {
const auto TRACKING = engine::reflect::Class<TrackingManager>("TrackingManager").Base<engine::Component>();
}  // namespace

}  // namespace farm
