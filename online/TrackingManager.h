#pragma once
// Starts the analytics service's SDK once the game has finished its start-up, activates the app in the
// social SDK on every return to the foreground, and offers a second, static reporting route: level
// progression events, coin resource events and app events by channel, with dimensions and shortened
// names. No game feature reports through the static route; the game's own events go through
// AnalyticsManager. Every reporter here honours UseAnalytics.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "online/AnalyticsManager.h"

namespace farm {

// Where an app event goes (bit flags); only Social selects anything here.
enum class TrackingChannel : int { Social = 1, Backend = 2, Attribution = 4, Default = 3 };
constexpr bool HasChannel(TrackingChannel set, TrackingChannel flag) { return (int(set) & int(flag)) != 0; }

enum class CoinResourcePlacement {
    Offline = 0,
    OfflineBonus = 1,
    Shop = 2,
    ChestRoom = 3,
    BonusLevel = 4,
    Gameplay = 5,
    GameplayBonus = 6,
    DailyReward = 7,
    DailyMission = 8,
    Incremental1 = 9,
    Incremental2 = 10,
    CharacterSkins = 11,
    RampSkins = 12,
};
const char* CoinResourcePlacementName(CoinResourcePlacement placement);

class TrackingManager : public engine::Component {
public:
    ENGINE_COMPONENT(TrackingManager)
    TrackingManager() = default;
    TrackingManager(const TrackingManager& other) : engine::Component(other) {}
    ~TrackingManager() override;

    // Dimensions of an app event: names to values of any kind.
    using Dimensions = std::map<std::string, nlohmann::json>;
    // Event name, optional value, the dimensions (absent when the caller gave none), the channel.
    using LogAppEventDelegate =
        std::function<void(const std::string&, std::optional<float>, Dimensions*, TrackingChannel)>;

    static TrackingManager* Instance() { return _instance; }
    static bool UseAnalytics;
    bool IsInitialized() const { return _initialized; }

    // The hook: subscribing gives an id to unsubscribe with.
    static int SubscribeLogAppEvent(LogAppEventDelegate handler);
    static void UnsubscribeLogAppEvent(int id);

    static void TrackStartLevelProgression(int level);
    static void TrackCompleteLevelProgression(int level);
    static void TrackFailLevelProgression(int level);
    // Currency "Coins"; the item type is the placement's name, the item id "Coin".
    static void TrackCoinResourceEvent(ResourceFlowType flow, CoinResourcePlacement placement, int amount);
    // The caller's dimensions receive "panel" (the save's A/B panel) and, when the game reports one,
    // "RPanel".
    static void LogAppEvent(const std::string& eventName, std::optional<float> value = std::nullopt,
                            Dimensions* dimensions = nullptr, TrackingChannel tc = TrackingChannel::Default);
    // The name shortened to 16 characters for the analytics service.
    static std::string trim16(const std::string& eventName);
    static std::map<std::string, std::string> ConvertToDicoStringString(const Dimensions& dimensions);

    void Awake() override { _instance = this; }
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    engine::Routine WaitForGameInit();
    void OnGameManagerInitialized();
    void Initialize();

    static TrackingManager* _instance;
    bool _initialized = false;
};

}  // namespace farm
