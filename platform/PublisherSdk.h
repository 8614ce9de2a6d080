// Stand-in for the publisher's SDK as the framework calls it: design, resource and attribution events
// sent straight to the publisher, and its remote variables read by key with a default. The default implementation logs each
// event and appends it as a JSON line to "publisher_events.jsonl" in the data directory, and reads remote
// variables from "remote_variables.json" there; the recording fake is for tests. Every remote-variable
// read also stores the value as the preference "DV_" + the key in upper case, where the configuration's
// mapping finds it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace farm::platform {

// Arguments of an attribution event: names to values of any JSON kind.
using EventArguments = std::map<std::string, nlohmann::json, std::less<>>;

class IPublisherSdk {
public:
    virtual ~IPublisherSdk() = default;
    virtual void TrackDesignEvent(const std::string& eventName, float eventValue) = 0;
    // flow: 1 source (currency gained), 2 sink (currency spent).
    virtual void TrackResourceEvent(int flow, const std::string& currency, float amount, const std::string& itemType,
                                    const std::string& itemId) = 0;
    // No arguments when absent.
    virtual void TrackAttributionEvent(const std::string& eventName,
                                       const std::optional<EventArguments>& arguments) = 0;

    // The variable's value when the publisher has one of that kind, else the default.
    bool GetBool(std::string_view key, bool defaultValue);
    int64_t GetInt64(std::string_view key, int64_t defaultValue);
    double GetDouble(std::string_view key, double defaultValue);
    std::string GetString(std::string_view key, std::string_view defaultValue);

    static std::string PreferenceKey(std::string_view key);  // "DV_" + upper(key)

protected:
    // The publisher's raw value for a key, if it has one.
    virtual std::optional<nlohmann::json> RemoteValue(std::string_view key) = 0;
};

// Default: events logged and appended to a file; remote variables from a file, read once.
class FilePublisherSdk : public IPublisherSdk {
public:
    static constexpr const char* EVENTS_FILE = "publisher_events.jsonl";
    static constexpr const char* VARIABLES_FILE = "remote_variables.json";

    void TrackDesignEvent(const std::string& eventName, float eventValue) override;
    void TrackResourceEvent(int flow, const std::string& currency, float amount, const std::string& itemType,
                            const std::string& itemId) override;
    void TrackAttributionEvent(const std::string& eventName, const std::optional<EventArguments>& arguments) override;

protected:
    std::optional<nlohmann::json> RemoteValue(std::string_view key) override;

private:
    void Append(const nlohmann::json& line);

    std::optional<nlohmann::json> _variables;  // the file's object, read at the first request
};

// Test fake: events and reads are recorded; remote values are set by the test.
class RecordingPublisherSdk : public IPublisherSdk {
public:
    void TrackDesignEvent(const std::string& eventName, float eventValue) override {
        designEvents.emplace_back(eventName, eventValue);
    }
    void TrackResourceEvent(int flow, const std::string& currency, float amount, const std::string& itemType,
                            const std::string& itemId) override {
        resourceEvents.push_back({flow, currency, amount, itemType, itemId});
    }
    void TrackAttributionEvent(const std::string& eventName, const std::optional<EventArguments>& arguments) override {
        attributionEvents.emplace_back(eventName, arguments);
    }
    // How often an event was sent.
    int Count(std::string_view eventName) const;

    struct ResourceEvent {
        int flow;
        std::string currency;
        float amount;
        std::string itemType, itemId;
    };
    std::vector<std::pair<std::string, float>> designEvents;
    std::vector<ResourceEvent> resourceEvents;
    std::vector<std::pair<std::string, std::optional<EventArguments>>> attributionEvents;
    std::map<std::string, nlohmann::json, std::less<>> remoteValues;
    std::vector<std::string> reads;

protected:
    std::optional<nlohmann::json> RemoteValue(std::string_view key) override;
};

// The SDK the game talks to: the file stand-in unless a test installs another (not owned).
IPublisherSdk& PublisherSdk();
void SetPublisherSdk(IPublisherSdk* sdk);

}  // namespace farm::platform
