#pragma once
// The analytics facade: design events and hard-currency resource events of the game, forwarded to the
// analytics services (here the publisher SDK's stand-in, which logs them and appends them to its events
// file). A scene singleton that may be absent.

#include <string>

#include "engine/core/Component.h"

namespace farm {

// The flow of a resource event.
enum class ResourceFlowType { Undefined = 0, Source = 1, Sink = 2 };

// Why hard currency moved.
enum class ResourceEventType { Unlock = 0, PiggyBank = 1, Purchase = 2, Compensation = 3, Gacha = 4, SC = 5, Trial = 6 };

const char* ResourceEventTypeName(ResourceEventType type);

class AnalyticsManager : public engine::Component {
public:
    ENGINE_COMPONENT(AnalyticsManager)
    AnalyticsManager() = default;
    AnalyticsManager(const AnalyticsManager& other) : engine::Component(other) {}
    ~AnalyticsManager() override;

    static AnalyticsManager* Instance() { return _instance; }

    void TrackDesignEvent(const std::string& eventName, float eventValue);
    // Currency "HC"; the item type is the name of `type`, the item id the placement.
    void TrackResourceEvent(ResourceFlowType flowType, ResourceEventType type, float amount, const std::string& placement);

    void Awake() override;
    void OnDestroy() override;

private:
    static AnalyticsManager* _instance;
};

}  // namespace farm
