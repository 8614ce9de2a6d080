#include "platform/SocialSdk.h"

#include <nlohmann/json.hpp>

#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace farm::platform {

namespace {
ISocialSdk* g_sdk = nullptr;
}  // namespace

ISocialSdk& SocialSdk() {
    static FileSocialSdk sdk;
    return g_sdk ? *g_sdk : sdk;
}
void SetSocialSdk(ISocialSdk* sdk) { g_sdk = sdk; }

void FileSocialSdk::Init(std::function<void()> completion) {
    _initialized = true;
    engine::Log::Message("[Social] Initialised");
    if (completion) completion();
}

void FileSocialSdk::ActivateApp() { engine::Log::Message("[Social] App activated"); }

void FileSocialSdk::LogAppEvent(const std::string& eventName, std::optional<float> value,
                                const std::map<std::string, std::string>& parameters) {
    nlohmann::json line = {{"type", "app"}, {"name", eventName}, {"parameters", parameters}};
    if (value) line["value"] = *value;
    std::string error;
    static bool reported = false;
    if (!engine::AppendToDataFile(engine::Application::persistentDataPath() / EVENTS_FILE, line.dump() + '\n',
                                  &error) &&
        !reported) {
        reported = true;
        engine::Log::Error("[Social] cannot record events: " + error + "; going on without the events file");
    }
}

}  // namespace farm::platform
