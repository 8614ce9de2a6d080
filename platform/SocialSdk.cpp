/*
 * Writes social events to a file and stands in for the login, which asks the account picker and
 * keeps a token according to the outcome. The service in use is an installed one, else a built-in
 * default.
 */
#include "platform/SocialSdk.h"

#include <nlohmann/json.hpp>

#include "engine/services/Log.h"
#include "platform/CloudServices.h"
#include "platform/EventFile.h"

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
    // Set first, because completion runs before Init returns.
    _initialized = true;
    engine::Log::Message("[Social] Initialised");
    if (completion) completion();
}

void FileSocialSdk::ActivateApp() { engine::Log::Message("[Social] App activated"); }

void FileSocialSdk::LogAppEvent(const std::string& eventName, std::optional<float> value,
                                const std::map<std::string, std::string>& parameters) {
    nlohmann::json line = {{"type", "app"}, {"name", eventName}, {"parameters", parameters}};
    if (value) line["value"] = *value;
    static bool reported = false;
    AppendEventLine(EVENTS_FILE, line, "[Social]", reported);
}

}  // namespace farm::platform

namespace farm::platform {

void ISocialSdk::LogInWithReadPermissions(const std::vector<std::string>&, std::function<void()> completion) {
    // The permissions are ignored. The callback captures this, so the object must outlive the
    // pick. Any outcome but SignedIn clears an earlier token, and completion runs either way.
    AccountPicker().Pick("Facebook", [this, completion = std::move(completion)](PickedAccount picked) {
        _accessToken = picked.outcome == PickedAccount::Outcome::SignedIn ? StandInToken(picked) : std::string();
        if (completion) completion();
    });
}

}  // namespace farm::platform
