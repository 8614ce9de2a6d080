#include "framework/JSONUtils.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "engine/math/AsciiText.h"
#include "framework/ResourceText.h"

namespace farm {

std::optional<std::filesystem::path> JSONUtils::DataPath(std::string_view fileName) {
    const std::filesystem::path& dir = engine::Application::persistentDataPath();
    if (!engine::IsPlainFileName(fileName)) {
        engine::Log::Error("JSON> Refused file name \"" + std::string(fileName) + "\": it must be a plain file name under " +
                           dir.string());
        return std::nullopt;
    }
    return dir / std::string(fileName);
}

bool JSONUtils::WriteText(std::string_view text, std::string_view filePath, bool keepBackup) {
    std::optional<std::filesystem::path> path = DataPath(filePath);
    if (!path) return false;
    std::string error;
    if (keepBackup) {
        if (std::optional<std::string> previous = engine::ReadFile(*path)) {
            std::filesystem::path backup = *path;
            backup += ".bak";
            if (!engine::WriteFileAtomic(backup, *previous, &error))
                engine::Log::Warning("JSON> Could not keep a backup of " + std::string(filePath) + ": " + error);
        }
    }
    if (!engine::WriteFileAtomic(*path, text, &error)) {
        engine::Log::Error("JSON> Could not write " + path->string() + ": " + error);
        return false;
    }
    return true;
}

std::optional<std::string> JSONUtils::ReadText(std::string_view filePath) {
    engine::Log::Message("JSON> Loading " + std::string(filePath));
    std::optional<std::filesystem::path> path = DataPath(filePath);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(*path, ec)) {
        engine::Log::Message("JSON> File not found " + std::string(filePath));
        return std::nullopt;
    }
    std::optional<std::string> text = engine::ReadFile(*path);
    if (!text) throw JsonError(std::string(filePath) + ": the file cannot be read");
    return text;
}

std::optional<std::string> JSONUtils::AssetText(std::string_view resourcePath) {
    std::optional<std::string> text = LoadTextResource(resourcePath);
    if (!text) engine::Log::Warning("JSON> No text asset " + std::string(resourcePath));
    return text;
}

namespace json_read {

const nlohmann::json* Find(const nlohmann::json& j, std::string_view key, bool ignoreCase) {
    auto it = j.find(key);
    if (it != j.end()) return &*it;
    if (!ignoreCase) return nullptr;
    for (auto i = j.begin(); i != j.end(); ++i)
        if (engine::EqualsIgnoreCase(i.key(), key)) return &*i;
    return nullptr;
}

void RequireObject(const nlohmann::json& j, std::string_view what) {
    if (!j.is_object()) throw JsonError(std::string(what) + " must be a JSON object, not " + j.type_name());
}

namespace {
[[noreturn]] void Mismatch(const char* expected, const nlohmann::json& j) {
    throw JsonError(std::string("expected ") + expected + ", not " + j.type_name());
}
}  // namespace

void Value(const nlohmann::json& j, bool& out) {
    if (!j.is_boolean()) Mismatch("true or false", j);
    out = j.get<bool>();
}

void Value(const nlohmann::json& j, int64_t& out) {
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) throw JsonError("integer out of range");
        out = static_cast<int64_t>(u);
    } else if (j.is_number_integer()) {
        out = j.get<int64_t>();
    } else if (j.is_number_float() && std::nearbyint(j.get<double>()) == j.get<double>() &&
               std::fabs(j.get<double>()) < 9.2e18) {
        out = static_cast<int64_t>(j.get<double>());  // 3.0 written by another tool is still 3
    } else {
        Mismatch("an integer", j);
    }
}

void Value(const nlohmann::json& j, int32_t& out) {
    int64_t v = 0;
    Value(j, v);
    if (v < INT32_MIN || v > INT32_MAX) throw JsonError("integer out of range");
    out = static_cast<int32_t>(v);
}

void Value(const nlohmann::json& j, double& out) {
    if (!j.is_number()) Mismatch("a number", j);
    out = j.get<double>();
}

void Value(const nlohmann::json& j, float& out) {
    if (!j.is_number()) Mismatch("a number", j);
    out = j.get<float>();
}

void Value(const nlohmann::json& j, std::string& out) {
    if (!j.is_string()) Mismatch("a text", j);
    out = j.get<std::string>();
}

void Value(const nlohmann::json& j, std::optional<std::string>& out) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    if (!j.is_string()) Mismatch("a text", j);
    out = j.get<std::string>();
}

void Value(const nlohmann::json& j, engine::DateTime& out) {
    if (!j.is_string()) Mismatch("a date-time text", j);
    std::optional<engine::DateTime> v = engine::DateTime::ParseIso(j.get_ref<const std::string&>());
    if (!v) throw JsonError("\"" + j.get<std::string>() + "\" is not an ISO 8601 date-time");
    out = *v;
}

}  // namespace json_read

}  // namespace farm
