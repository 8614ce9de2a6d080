/*
 * Passes three kinds of event to the publisher's SDK, turning a resource event's flow into a
 * number and its reason into text on the way. Awake makes the component reachable through
 * Instance(), and OnDestroy or the destructor withdraws it, so callers test that pointer before
 * tracking. The tracking methods share no state. The constants at the end register the class and
 * its two enums with reflection during static initialisation.
 */
#include "online/AnalyticsManager.h"

#include "engine/reflect/Builder.h"
#include "platform/PublisherSdk.h"

namespace farm {

AnalyticsManager* AnalyticsManager::_instance = nullptr;

const char* ResourceEventTypeName(ResourceEventType type) {
    switch (type) {
        case ResourceEventType::Unlock: return "Unlock";
        case ResourceEventType::PiggyBank: return "PiggyBank";
        case ResourceEventType::Purchase: return "Purchase";
        case ResourceEventType::Compensation: return "Compensation";
        case ResourceEventType::Gacha: return "Gacha";
        case ResourceEventType::SC: return "SC";
        case ResourceEventType::Trial: return "Trial";
    }
    // Reached only by a number cast to the enum without a matching case.
    return "Unknown";
}

AnalyticsManager::~AnalyticsManager() {
    // The comparison keeps an older component from clearing the pointer after a newer one has
    // taken it in Awake.
    if (_instance == this) _instance = nullptr;
}

void AnalyticsManager::Awake() { _instance = this; }

void AnalyticsManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void AnalyticsManager::TrackDesignEvent(const std::string& eventName, float eventValue) {
    platform::PublisherSdk().TrackDesignEvent(eventName, eventValue);
}

void AnalyticsManager::TrackResourceEvent(ResourceFlowType flowType, ResourceEventType type, float amount,
                                          const std::string& placement) {
    // A Sink of 50 for Gacha goes out as 2, "HC", 50, "Gacha" and the placement.
    platform::PublisherSdk().TrackResourceEvent(static_cast<int>(flowType), "HC", amount, ResourceEventTypeName(type),
                                                placement);
}

void AnalyticsManager::TrackAttributionEvent(const std::string& eventName,
                                             const std::optional<platform::EventArguments>& arguments) {
    platform::PublisherSdk().TrackAttributionEvent(eventName, arguments);
}

namespace {
using namespace engine::reflect;
const auto FLOW = Enum<ResourceFlowType>("ResourceFlowType")
                      .Value("Undefined", ResourceFlowType::Undefined)
                      .Value("Source", ResourceFlowType::Source)
                      .Value("Sink", ResourceFlowType::Sink);
// These names repeat the strings of ResourceEventTypeName, so a new reason has to be added in both
// places.
const auto REASON = Enum<ResourceEventType>("ResourceEventType")
                        .Value("Unlock", ResourceEventType::Unlock)
                        .Value("PiggyBank", ResourceEventType::PiggyBank)
                        .Value("Purchase", ResourceEventType::Purchase)
                        .Value("Compensation", ResourceEventType::Compensation)
                        .Value("Gacha", ResourceEventType::Gacha)
                        .Value("SC", ResourceEventType::SC)
                        .Value("Trial", ResourceEventType::Trial);
const auto ANALYTICS = Class<AnalyticsManager>("AnalyticsManager").Base<engine::Component>();
}  // namespace

}  // namespace farm
