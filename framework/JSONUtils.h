#pragma once
// The single door between records and JSON: texts, and files under the application's data directory.
// A record is converted by the nlohmann to_json/from_json functions found next to it; reading starts from
// the record's defaults, keeps them for absent keys and ignores unknown keys.

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/time/DateTime.h"

namespace farm {

// A file that exists but cannot be read as the record asked for.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JSONUtils {
public:
    // The full path of a plain file name in the data directory; nothing (logged) for any other name, so
    // that names from commands, settings or data never leave that folder.
    static std::optional<std::filesystem::path> DataPath(std::string_view fileName);

    // Writes atomically (a crash leaves the old or the new file). With keepBackup the file's previous
    // content is kept as "<file>.bak". False, with the error logged, on failure; nothing is thrown.
    template <class T> static bool SaveJson(const T& obj, std::string_view filePath, bool keepBackup = false) {
        std::string text;
        try {
            text = ToJson(obj);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("JSON> Could not write ") + std::string(filePath) + ": " + e.what());
            return false;
        }
        return WriteText(text, filePath, keepBackup);
    }

    // Compact text. Throws what the record's converter throws.
    template <class T> static std::string ToJson(const T& obj) { return nlohmann::json(obj).dump(); }

    // Logs "JSON> Loading <file>". Nothing when the file is not there ("JSON> File not found <file>") or
    // the name is refused; a file that cannot be read or parsed as a T throws JsonError.
    template <class T> static std::optional<T> LoadJson(std::string_view filePath) {
        std::optional<std::string> text = ReadText(filePath);
        if (!text) return std::nullopt;
        try {
            return Parse<T>(*text);
        } catch (const std::exception& e) {
            throw JsonError(std::string(filePath) + ": " + e.what());
        }
    }

    // A packaged text asset ("Data/Defaults") read as a T; nothing (logged) when it is missing or does not
    // parse.
    template <class T> static std::optional<T> LoadJsonAsset(std::string_view resourcePath) {
        std::optional<std::string> text = AssetText(resourcePath);
        if (!text) return std::nullopt;
        return FromJson<T>(*text);
    }

    // Nothing, with the warning "Failed parsing json : <message>", on any error.
    template <class T> static std::optional<T> FromJson(std::string_view json) {
        try {
            return Parse<T>(json);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("Failed parsing json : ") + e.what());
            return std::nullopt;
        }
    }

    // The untyped steps of the above.
    static bool WriteText(std::string_view text, std::string_view filePath, bool keepBackup);
    static std::optional<std::string> ReadText(std::string_view filePath);
    static std::optional<std::string> AssetText(std::string_view resourcePath);

private:
    template <class T> static T Parse(std::string_view json) {
        nlohmann::json j = nlohmann::json::parse(json);
        T value{};
        from_json(j, value);
        return value;
    }
};

// Helpers for records' from_json. Reading is strict about types (a text never becomes a number, a
// fraction never becomes an integer) so that a file of the wrong shape is refused whole instead of
// loading half; absent keys and nulls keep the member's default.
namespace json_read {

const nlohmann::json* Find(const nlohmann::json& j, std::string_view key, bool ignoreCase = false);
void RequireObject(const nlohmann::json& j, std::string_view what);

void Value(const nlohmann::json& j, bool& out);
void Value(const nlohmann::json& j, int32_t& out);
void Value(const nlohmann::json& j, int64_t& out);
void Value(const nlohmann::json& j, double& out);
void Value(const nlohmann::json& j, float& out);
void Value(const nlohmann::json& j, std::string& out);
void Value(const nlohmann::json& j, std::optional<std::string>& out);
void Value(const nlohmann::json& j, engine::DateTime& out);
// Records and other types with their own from_json.
template <class V> void Value(const nlohmann::json& j, V& out) { from_json(j, out); }
template <class V> void Value(const nlohmann::json& j, std::vector<V>& out);
template <class V> void Value(const nlohmann::json& j, std::map<std::string, V, std::less<>>& out);
// Lists replace their default content.
template <class V> void Value(const nlohmann::json& j, std::vector<V>& out) {
    if (!j.is_array()) throw JsonError(std::string("expected an array, not ") + j.type_name());
    std::vector<V> items;
    items.reserve(j.size());
    for (const nlohmann::json& item : j) {
        V v{};
        Value(item, v);
        items.push_back(std::move(v));
    }
    out = std::move(items);
}
template <class V> void Value(const nlohmann::json& j, std::map<std::string, V, std::less<>>& out) {
    if (!j.is_object()) throw JsonError(std::string("expected an object, not ") + j.type_name());
    std::map<std::string, V, std::less<>> items;
    for (auto it = j.begin(); it != j.end(); ++it) {
        V v{};
        Value(*it, v);
        items.emplace(it.key(), std::move(v));
    }
    out = std::move(items);
}

template <class V> void Read(const nlohmann::json& j, std::string_view key, V& member) {
    const nlohmann::json* v = Find(j, key);
    if (!v) return;
    if (v->is_null()) {
        if constexpr (std::is_same_v<V, std::optional<std::string>>) member.reset();
        return;
    }
    try {
        Value(*v, member);
    } catch (const std::exception& e) {
        throw JsonError(std::string("\"") + std::string(key) + "\": " + e.what());
    }
}

}  // namespace json_read

}  // namespace farm

// Writers for the member types records use.
namespace nlohmann {
template <> struct adl_serializer<std::optional<std::string>> {
    static void to_json(json& j, const std::optional<std::string>& v) {
        if (v)
            j = *v;
        else
            j = nullptr;
    }
};
// ISO 8601 text whose zone designator follows the value's clock.
template <> struct adl_serializer<engine::DateTime> {
    static void to_json(json& j, const engine::DateTime& v) { j = v.ToIsoString(); }
};
}  // namespace nlohmann
