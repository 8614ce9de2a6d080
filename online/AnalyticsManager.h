#pragma once
// The analytics facade: the one way the game's own code reports design events (a name and a number),
// hard-currency resource events (a flow, a reason, an amount, a placement) and attribution events (a name
// with optional arguments). Each call goes on unchanged to the publisher's SDK, whose stand-in logs it and
// appends it to its events file; nothing is returned or stored. A scene singleton that may be absent.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "platform/PublisherSdk.h"

namespace farm {

// The flow of a resource event: currency gained (Source) or spent (Sink).
enum class ResourceFlowType { Undefined = 0, Source = 1, Sink = 2 };

// Why hard currency moved; its name is what is sent.
enum class ResourceEventType {
    Unlock = 0,
    PiggyBank = 1,
    Purchase = 2,
    Compensation = 3,
    Gacha = 4,
    SC = 5,
    Trial = 6
};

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
    void TrackResourceEvent(ResourceFlowType flowType, ResourceEventType type, float amount,
                            const std::string& placement);
    void TrackAttributionEvent(const std::string& eventName,
                               const std::optional<platform::EventArguments>& arguments = std::nullopt);

    void Awake() override;
    void OnDestroy() override;

private:
    static AnalyticsManager* _instance;
};

}  // namespace farm
