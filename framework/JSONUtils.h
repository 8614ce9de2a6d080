#pragma once
// The single door between records and JSON: texts, and files under the application's data directory.
// Records are types registered with the type registry (engine/reflect) and converted by its JSON rules
// (engine::json); see framework/README.md.
//
// Reading keeps going past bad values: a value of the wrong type in one key keeps that key's default and
// is logged as a warning naming its JSON pointer; only a text that is not JSON, is not an object at the top
// or is larger than MAX_DOCUMENT_BYTES is refused whole.
//
// Sections: names and limits; writing; reading; the untyped steps.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/reflect/Json.h"
#include "engine/services/Application.h"
#include "engine/services/BackgroundWriter.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/time/DateTime.h"

namespace farm {

// A text or file that cannot be read as the record asked for; its pointer says where ("" for the whole).
using JsonError = engine::json::JsonError;

class JSONUtils {
public:
    // ---- Names and limits ----

    // The largest text written or read as a record. The whole document is rewritten after single player
    // actions, so a real save stays far below this; a file above it is refused before it is read.
    static constexpr size_t MAX_DOCUMENT_BYTES = size_t{16} << 20;  // 16 MiB

    // The full path of a plain file name in the data directory; nothing (logged) for any other name, so
    // that names from commands, settings or data never leave that folder.
    static std::optional<std::filesystem::path> DataPath(std::string_view fileName);

    // ---- Writing ----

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

    // SaveJson whose text is made here and written by the background writer (engine::BackgroundWriter):
    // true once it is handed over. A write that fails later is logged and told to `onFailure` on the main
    // thread; the previous file becomes the backup by a rename when the new one lands.
    template <class T>
    static bool SaveJsonInBackground(const T& obj, std::string_view filePath, bool keepBackup,
                                     engine::BackgroundWriter::FailureHandler onFailure) {
        // Made in the storage of a text already written, so that a save allocates nothing large here.
        std::string text = engine::BackgroundWriter::RecycledText();
        try {
            engine::json::WriteTo(text, RecordType<T>(), &obj);  // a text past the cap is refused below
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("JSON> Could not write ") + std::string(filePath) + ": " + e.what());
            return false;
        }
        return WriteTextInBackground(std::move(text), filePath, keepBackup, std::move(onFailure));
    }

    // Compact text. Throws JsonError for a type that is not registered or a text above the limit.
    template <class T> static std::string ToJson(const T& obj) {
        const engine::reflect::Type* type = RecordType<T>();
        std::string text = engine::json::Write(type, &obj);
        if (text.size() > MAX_DOCUMENT_BYTES) throw JsonError("", TooLarge(text.size()));
        return text;
    }

    // ---- Reading ----

    // Logs "JSON> Loading <file>". Nothing when the file is not there ("JSON> File not found <file>") or
    // the name is refused. Throws JsonError for a file that cannot be read, is above the limit, is not JSON
    // or is not an object at the top. Bad values inside are skipped (see above); `badValues`, when given,
    // gets their count.
    template <class T> static std::optional<T> LoadJson(std::string_view filePath, size_t* badValues = nullptr) {
        std::optional<std::string> text = ReadText(filePath);
        if (!text) return std::nullopt;
        try {
            return Parse<T>(*text, filePath, badValues);
        } catch (const JsonError& e) {
            throw JsonError(e.pointer(), std::string(filePath) + ": " + e.message());
        }
    }

    // A packaged text asset ("Data/Defaults") read as a T; nothing (logged) when it is missing or refused.
    template <class T> static std::optional<T> LoadJsonAsset(std::string_view resourcePath) {
        std::optional<std::string> text = AssetText(resourcePath);
        if (!text) return std::nullopt;
        return FromJson<T>(*text);
    }

    // Nothing, with the warning "Failed parsing json : <message>", when the text is refused whole.
    template <class T> static std::optional<T> FromJson(std::string_view json, size_t* badValues = nullptr) {
        try {
            return Parse<T>(json, "text", badValues);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("Failed parsing json : ") + e.what());
            return std::nullopt;
        }
    }

    // ---- The untyped steps ----

    static bool WriteText(std::string_view text, std::string_view filePath, bool keepBackup);
    static bool WriteTextInBackground(std::string text, std::string_view filePath, bool keepBackup,
                                      engine::BackgroundWriter::FailureHandler onFailure);
    // Throws JsonError for a file that cannot be read or is above the limit.
    static std::optional<std::string> ReadText(std::string_view filePath);
    static std::optional<std::string> AssetText(std::string_view resourcePath);
    // Reads `text` into `instance` of `type`, skipping bad values (each logged with `source` and its
    // pointer); the count of those skipped. Throws JsonError when the text is refused whole. The text is
    // read without a document tree (engine::json::FlatDocument), with the same results as the overload below.
    static size_t ReadRecord(std::string_view text, const engine::reflect::Type* type, void* instance,
                             std::string_view source);
    // The same from a parsed text.
    static size_t ReadRecord(const nlohmann::json& j, const engine::reflect::Type* type, void* instance,
                             std::string_view source);
    // The text parsed; throws JsonError when it is above the limit or not JSON.
    static nlohmann::json ParseText(std::string_view text) {
        if (text.size() > MAX_DOCUMENT_BYTES) throw JsonError("", TooLarge(text.size()));
        try {
            return nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            throw JsonError("", e.what());
        }
    }

public:
    // The message for a text of `bytes` past MAX_DOCUMENT_BYTES.
    static std::string TooLarge(size_t bytes);

private:
    // The top's shape checked, then `read` run while bad values are skipped; those logged and counted.
    static size_t ReadChecked(bool topIsObject, const char* topTypeName, const engine::reflect::Type* type,
                              std::string_view source, const std::function<void()>& read);
    [[noreturn]] static void NotRegistered(const engine::reflect::Type* type);

    // The registered type of T: a save document registers itself (and its game record's place) on first
    // use through DocumentType().
    template <class T> static const engine::reflect::Type* RecordType() {
        const engine::reflect::Type* type;
        if constexpr (requires { T::DocumentType(); })
            type = T::DocumentType();
        else
            type = engine::reflect::TypeOf<T>();
        if (!type->registered()) NotRegistered(type);
        return type;
    }

    template <class T> static T Parse(std::string_view json, std::string_view source, size_t* badValues) {
        const engine::reflect::Type* type = RecordType<T>();
        T value{};
        size_t bad = ReadRecord(json, type, &value, source);
        if (badValues) *badValues = bad;
        return value;
    }
};

}  // namespace farm
