// Stand-in for the social SDK: initialised with a completion, told when the app is activated, and sent
// app events with a value and dimensions. The default implementation initialises at once, logs each call
// and appends app events as JSON lines to "social_events.jsonl" in the data directory; the recording fake
// is for tests.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace farm::platform {

class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    // The completion runs on the main thread once the SDK is initialised.
    virtual void Init(std::function<void()> completion) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& eventName, std::optional<float> value,
                             const std::map<std::string, std::string>& parameters) = 0;
    // Facebook log-in: the completion runs on the main thread once the player has chosen; then
    // IsLoggedIn and CurrentAccessTokenText tell the outcome. The stand-in asks the account picker.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> completion);
    virtual bool IsLoggedIn() const { return !_accessToken.empty(); }
    virtual std::string CurrentAccessTokenText() const { return _accessToken; }

protected:
    std::string _accessToken;
};

class FileSocialSdk : public ISocialSdk {
public:
    static constexpr const char* EVENTS_FILE = "social_events.jsonl";
    bool IsInitialized() const override { return _initialized; }
    void Init(std::function<void()> completion) override;
    void ActivateApp() override;
    void LogAppEvent(const std::string& eventName, std::optional<float> value,
                     const std::map<std::string, std::string>& parameters) override;

private:
    bool _initialized = false;
};

class RecordingSocialSdk : public ISocialSdk {
public:
    bool IsInitialized() const override { return initialized; }
    void Init(std::function<void()> completion) override {
        ++inits;
        initialized = true;
        if (completion) completion();
    }
    void ActivateApp() override { ++activations; }
    void LogAppEvent(const std::string& eventName, std::optional<float> value,
                     const std::map<std::string, std::string>& parameters) override {
        events.push_back({eventName, value, parameters});
    }

    struct Event {
        std::string name;
        std::optional<float> value;
        std::map<std::string, std::string> parameters;
    };
    bool initialized = false;
    int inits = 0;
    int activations = 0;
    std::vector<Event> events;
};

ISocialSdk& SocialSdk();
void SetSocialSdk(ISocialSdk* sdk);

}  // namespace farm::platform
