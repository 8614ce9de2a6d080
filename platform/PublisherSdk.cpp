/*
 * Logs publisher events and appends them to a file, and answers typed reads of remote variables. A
 * read goes from a getter in the base class to the virtual RemoteValue of the file or recording
 * class; the getter checks the JSON kind, falls back to the default and stores the result as a
 * preference. The file class loads its variables at the first read and keeps them, so later edits
 * to the file go unseen by that object.
 */
#include "platform/PublisherSdk.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/TextLimits.h"
#include "platform/EventFile.h"

namespace farm::platform {

namespace {

IPublisherSdk* g_sdk = nullptr;

IPublisherSdk& DefaultSdk() {
    static FilePublisherSdk sdk;
    return sdk;
}

// Gets the default as well as a remote value, so the preference holds what the caller got. It
// saves on each read, with the recording fake too.
void Remember(std::string_view key, const std::string& text) {
    engine::PlayerPrefs::SetString(IPublisherSdk::PreferenceKey(key), text);
    engine::PlayerPrefs::Save();
}

// Gives the shortest text that reads back as the same double, whatever the locale. A float is
// widened first, so 0.1f prints as 0.10000000149011612.
std::string NumberText(double v) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end);
}

}  // namespace

IPublisherSdk& PublisherSdk() { return g_sdk ? *g_sdk : DefaultSdk(); }
void SetPublisherSdk(IPublisherSdk* sdk) { g_sdk = sdk; }

// Keys that differ only in case share a preference: "maxAds" and "MAXADS" both give "DV_MAXADS".
std::string IPublisherSdk::PreferenceKey(std::string_view key) {
    std::string name = "DV_";
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool IPublisherSdk::GetBool(std::string_view key, bool defaultValue) {
    std::optional<nlohmann::json> v = RemoteValue(key);
    bool value = v && v->is_boolean() ? v->get<bool>() : defaultValue;
    Remember(key, value ? "true" : "false");
    return value;
}

int64_t IPublisherSdk::GetInt64(std::string_view key, int64_t defaultValue) {
    std::optional<nlohmann::json> v = RemoteValue(key);
    int64_t value = defaultValue;
    // The parser keeps non-negative integers unsigned, so 9223372036854775808 would turn negative
    // in the conversion; it gives the default instead, as does 3.0, a floating-point value.
    if (v && v->is_number_integer() && !(v->is_number_unsigned() && v->get<uint64_t>() > INT64_MAX))
        value = v->get<int64_t>();
    Remember(key, std::to_string(value));
    return value;
}

double IPublisherSdk::GetDouble(std::string_view key, double defaultValue) {
    std::optional<nlohmann::json> v = RemoteValue(key);
    // Integers are accepted here, so 3 gives 3.0; infinity and NaN give the default.
    double value = v && v->is_number() && std::isfinite(v->get<double>()) ? v->get<double>() : defaultValue;
    Remember(key, NumberText(value));
    return value;
}

std::string IPublisherSdk::GetString(std::string_view key, std::string_view defaultValue) {
    std::optional<nlohmann::json> v = RemoteValue(key);
    std::string value = v && v->is_string() ? v->get<std::string>() : std::string(defaultValue);
    Remember(key, value);
    return value;
}

void FilePublisherSdk::TrackDesignEvent(const std::string& eventName, float eventValue) {
    engine::Log::Message("[Publisher] Design event " + eventName + " (" + NumberText(eventValue) + ")");
    Append({{"type", "design"}, {"name", eventName}, {"value", eventValue}});
}

void FilePublisherSdk::TrackResourceEvent(int flow, const std::string& currency, float amount,
                                          const std::string& itemType, const std::string& itemId) {
    // Any flow other than 2 is written as a source, here and in the file.
    engine::Log::Message("[Publisher] Resource event " + std::string(flow == 2 ? "sink" : "source") + " " +
                         NumberText(amount) + " " + currency + " " + itemType + " " + itemId);
    Append({{"type", "resource"},
            {"flow", flow == 2 ? "sink" : "source"},
            {"currency", currency},
            {"amount", amount},
            {"itemType", itemType},
            {"itemId", itemId}});
}

void FilePublisherSdk::TrackAttributionEvent(const std::string& eventName,
                                             const std::optional<EventArguments>& arguments) {
    engine::Log::Message("[Publisher] Attribution event " + eventName);
    nlohmann::json line = {{"type", "attribution"}, {"name", eventName}};
    // An empty map still writes an empty object, which keeps it apart from absent arguments.
    if (arguments) line["arguments"] = nlohmann::json(*arguments);
    Append(line);
}

void FilePublisherSdk::Append(const nlohmann::json& line) {
    static bool reported = false;
    AppendEventLine(EVENTS_FILE, line, "[Publisher]", reported);
}

std::optional<nlohmann::json> FilePublisherSdk::RemoteValue(std::string_view key) {
    if (!_variables) {
        // Set to an empty object before anything can fail, so a missing or bad file is not read
        // again and the lookup below has an object to search.
        _variables = nlohmann::json::object();
        auto path = engine::Application::persistentDataPath() / VARIABLES_FILE;
        std::string error;
        std::error_code ec;
        std::optional<std::string> text = engine::ReadDataFile(path, engine::MAX_DATA_FILE_BYTES, &error);
        // A missing file stays silent. symlink_status looks at the link itself, so a dangling link
        // is still reported.
        if (!text && std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            engine::Log::Warning(std::string("[Publisher] ") + VARIABLES_FILE + " is refused (" + error +
                                 "); using defaults");
        if (text) {
            // A depth error skips the parse and gives null; a syntax error gives a discarded
            // value, as the false turns exceptions off. Neither is an object, so both end in the
            // warning below with the set left empty.
            nlohmann::json parsed =
                engine::JsonDepthError(*text).empty() ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
            if (parsed.is_object())
                _variables = std::move(parsed);
            else
                engine::Log::Warning(std::string("[Publisher] ") + VARIABLES_FILE +
                                     " is not a JSON object; using defaults");
        }
    }
    auto it = _variables->find(key);
    if (it == _variables->end()) return std::nullopt;
    return *it;
}

int RecordingPublisherSdk::Count(std::string_view eventName) const {
    int n = 0;
    for (const auto& [name, value] : designEvents) n += name == eventName;
    return n;
}

std::optional<nlohmann::json> RecordingPublisherSdk::RemoteValue(std::string_view key) {
    // Recorded before the lookup, so reads of keys without a value are listed too.
    reads.emplace_back(key);
    auto it = remoteValues.find(key);
    if (it == remoteValues.end()) return std::nullopt;
    return it->second;
}

}  // namespace farm::platform
