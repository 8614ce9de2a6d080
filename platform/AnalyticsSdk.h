// Stand-in for the analytics service's SDK: started once, then progression, resource and design events.
// The default implementation logs each event and appends it as a JSON line to "analytics_events.jsonl"
// in the data directory; the recording fake is for tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace farm::platform {

enum class ProgressionStatus { Start = 1, Complete = 2, Fail = 3 };

class IAnalyticsSdk {
public:
    virtual ~IAnalyticsSdk() = default;
    virtual void Initialize() = 0;
    virtual void TrackProgression(ProgressionStatus status, const std::string& name) = 0;
    // flow: 1 source, 2 sink.
    virtual void TrackResource(int flow, const std::string& currency, float amount, const std::string& itemType,
                               const std::string& itemId) = 0;
    virtual void TrackDesign(const std::string& eventName, std::optional<float> value) = 0;
};

class FileAnalyticsSdk : public IAnalyticsSdk {
public:
    static constexpr const char* EVENTS_FILE = "analytics_events.jsonl";
    void Initialize() override;
    void TrackProgression(ProgressionStatus status, const std::string& name) override;
    void TrackResource(int flow, const std::string& currency, float amount, const std::string& itemType,
                       const std::string& itemId) override;
    void TrackDesign(const std::string& eventName, std::optional<float> value) override;
};

class RecordingAnalyticsSdk : public IAnalyticsSdk {
public:
    void Initialize() override { ++initializations; }
    void TrackProgression(ProgressionStatus status, const std::string& name) override {
        progressions.emplace_back(status, name);
    }
    void TrackResource(int flow, const std::string& currency, float amount, const std::string& itemType,
                       const std::string& itemId) override {
        resources.push_back({flow, currency, amount, itemType, itemId});
    }
    void TrackDesign(const std::string& eventName, std::optional<float> value) override {
        designs.emplace_back(eventName, value);
    }

    struct Resource {
        int flow;
        std::string currency;
        float amount;
        std::string itemType, itemId;
    };
    int initializations = 0;
    std::vector<std::pair<ProgressionStatus, std::string>> progressions;
    std::vector<Resource> resources;
    std::vector<std::pair<std::string, std::optional<float>>> designs;
};

// The SDK the game talks to: the file stand-in unless a test installs another (not owned).
IAnalyticsSdk& AnalyticsSdk();
void SetAnalyticsSdk(IAnalyticsSdk* sdk);

}  // namespace farm::platform
