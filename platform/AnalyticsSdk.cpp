#include "platform/AnalyticsSdk.h"

#include <nlohmann/json.hpp>

#include "engine/services/Log.h"
#include "platform/EventFile.h"

namespace farm::platform {

namespace {

IAnalyticsSdk* g_sdk = nullptr;

void Append(const nlohmann::json& line) {
    static bool reported = false;
    AppendEventLine(FileAnalyticsSdk::EVENTS_FILE, line, "[Analytics]", reported);
}

const char* StatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "unknown";
}

}  // namespace

IAnalyticsSdk& AnalyticsSdk() {
    static FileAnalyticsSdk sdk;
    return g_sdk ? *g_sdk : sdk;
}
void SetAnalyticsSdk(IAnalyticsSdk* sdk) { g_sdk = sdk; }

void FileAnalyticsSdk::Initialize() { engine::Log::Message("[Analytics] Started"); }

void FileAnalyticsSdk::TrackProgression(ProgressionStatus status, const std::string& name) {
    Append({{"type", "progression"}, {"status", StatusName(status)}, {"name", name}});
}

void FileAnalyticsSdk::TrackResource(int flow, const std::string& currency, float amount, const std::string& itemType,
                                     const std::string& itemId) {
    Append({{"type", "resource"},
            {"flow", flow == 2 ? "sink" : "source"},
            {"currency", currency},
            {"amount", amount},
            {"itemType", itemType},
            {"itemId", itemId}});
}

void FileAnalyticsSdk::TrackDesign(const std::string& eventName, std::optional<float> value) {
    nlohmann::json line = {{"type", "design"}, {"name", eventName}};
    if (value) line["value"] = *value;
    Append(line);
}

}  // namespace farm::platform
