/*
 * Moves record texts between memory and the data directory, and fills records from them. Both
 * write paths go through TargetOf, which settles the path, the size limit and the backup name
 * before the disk is touched. ReadText and AssetText supply texts, and the two ReadRecord
 * overloads meet in ReadChecked, which holds the rule for the top value and the logging of skipped
 * ones. Refused names and failed writes are logged and returned as nothing or false, while
 * unreadable documents throw JsonError.
 */
#include "framework/JSONUtils.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/services/Files.h"
#include "framework/ResourceText.h"

namespace farm {

// The name is checked before it is joined to the directory, so a name with a path in it never
// becomes a path. Reading and writing both rely on this check.
std::optional<std::filesystem::path> JSONUtils::DataPath(std::string_view fileName) {
    const std::filesystem::path& dir = engine::Application::persistentDataPath();
    if (!engine::IsPlainFileName(fileName)) {
        engine::Log::Error("JSON> Refused file name \"" + std::string(fileName) +
                           "\": it must be a plain file name under " + dir.string());
        return std::nullopt;
    }
    return dir / std::string(fileName);
}

namespace {
// Where a document is written and its backup; nothing (logged) for a refused name or a text past the cap.
struct WriteTarget {
    std::filesystem::path path, backup;
};
std::optional<WriteTarget> TargetOf(std::string_view text, std::string_view filePath, bool keepBackup) {
    std::optional<std::filesystem::path> path = JSONUtils::DataPath(filePath);
    if (!path) return std::nullopt;
    if (text.size() > JSONUtils::MAX_DOCUMENT_BYTES) {
        engine::Log::Error("JSON> Could not write " + std::string(filePath) + ": " + JSONUtils::TooLarge(text.size()));
        return std::nullopt;
    }
    WriteTarget target{*path, {}};
    // The suffix is appended, not swapped for the extension: save.json gives save.json.bak.
    // Without keepBackup the backup path stays empty.
    if (keepBackup) target.backup = std::filesystem::path(*path) += ".bak";
    return target;
}
}  // namespace

bool JSONUtils::WriteText(std::string_view text, std::string_view filePath, bool keepBackup) {
    std::optional<WriteTarget> target = TargetOf(text, filePath, keepBackup);
    if (!target) return false;
    std::string error;
    if (!engine::ReplaceFile(target->path, text, target->backup, MAX_DOCUMENT_BYTES, &error)) {
        engine::Log::Error("JSON> Could not write " + target->path.string() + ": " + error);
        return false;
    }
    // An error text after a successful replace concerns the backup alone. The document itself is
    // written, so the result is still true.
    if (!error.empty()) engine::Log::Warning("JSON> Could not keep a backup of " + std::string(filePath) + ": " + error);
    return true;
}

// A bad name or an oversized text is known at once and returns false, without a call to onFailure.
// A disk failure comes after true was returned, and reaches the caller through onFailure only.
bool JSONUtils::WriteTextInBackground(std::string text, std::string_view filePath, bool keepBackup,
                                      engine::BackgroundWriter::FailureHandler onFailure) {
    // TargetOf has to look at the text before it is moved into the writer below.
    std::optional<WriteTarget> target = TargetOf(text, filePath, keepBackup);
    if (!target) return false;
    engine::BackgroundWriter::Write(
        target->path, std::move(text), target->backup, MAX_DOCUMENT_BYTES,
        [onFailure = std::move(onFailure)](const std::filesystem::path& written, const std::string& why) {
            engine::Log::Error("JSON> Could not write " + written.string() + ": " + why);
            if (onFailure) onFailure(written, why);
        });
    return true;
}

// A missing file is a normal result and gives nothing, as on a first run; a file that is there but
// cannot be read throws. Callers can therefore tell "no save" from "damaged save".
std::optional<std::string> JSONUtils::ReadText(std::string_view filePath) {
    engine::Log::Message("JSON> Loading " + std::string(filePath));
    std::optional<std::filesystem::path> path = DataPath(filePath);
    if (!path) return std::nullopt;
    // A write under way may be between its two renames, when the file is briefly not there.
    engine::BackgroundWriter::WaitFor(*path);
    std::error_code ec;
    // symlink_status looks at the link and not at its target, so a dangling link counts as present
    // and goes on to ReadDataFile instead of passing for a missing file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) {
        engine::Log::Message("JSON> File not found " + std::string(filePath));
        return std::nullopt;
    }
    // Opened as the game's own files are and read up to the cap on the open file: a link, a device or a
    // huge file is refused before it is held whole.
    std::string error;
    std::optional<std::string> text = engine::ReadDataFile(*path, MAX_DOCUMENT_BYTES, &error);
    if (!text) throw JsonError("", std::string(filePath) + ": " + error);
    return text;
}

std::optional<std::string> JSONUtils::AssetText(std::string_view resourcePath) {
    std::optional<std::string> text = LoadTextResource(resourcePath);
    if (!text) engine::Log::Warning("JSON> No text asset " + std::string(resourcePath));
    return text;
}

size_t JSONUtils::ReadRecord(std::string_view text, const engine::reflect::Type* type, void* instance,
                             std::string_view source) {
    if (text.size() > MAX_DOCUMENT_BYTES) throw JsonError("", TooLarge(text.size()));
    // The flat reader takes every text a save holds; the few it leaves (not JSON, numbers beyond a double,
    // deep nesting) go through the parsed document, which reports them as it always has.
    engine::json::FlatDocument flat;
    // Nothing has been written to the instance yet, so the slower path starts from the same state.
    // ParseText throws here if the text is not JSON.
    if (!flat.Parse(text)) return ReadRecord(ParseText(text), type, instance, source);
    return ReadChecked(flat.TopIsObject(), flat.TopTypeName(), type, source, [&] { flat.ReadInto(type, instance); });
}

size_t JSONUtils::ReadRecord(const nlohmann::json& j, const engine::reflect::Type* type, void* instance,
                             std::string_view source) {
    return ReadChecked(j.is_object(), j.type_name(), type, source,
                       [&] { engine::json::ReadValue(j, type, instance, ""); });
}

// The caller passes the top's shape and a function that does the reading, so the flat and the
// parsed document obey the same rules.
size_t JSONUtils::ReadChecked(bool topIsObject, const char* topTypeName, const engine::reflect::Type* type,
                              std::string_view source, const std::function<void()>& read) {
    using engine::reflect::Kind;
    Kind kind = type->kind();
    bool record = kind == Kind::Class || kind == Kind::Struct || kind == Kind::Interface || kind == Kind::Map;
    // For a class or a map, the text [1, 2] is refused here before a field is touched. Other
    // kinds, such as lists, may have another top value, and so may types that are written as text.
    if (record && !topIsObject && !type->jsonAsText())
        throw JsonError("", std::string("expected an object at the top, got ") + topTypeName);
    // Has to exist before read() runs and until the loop below is done, as it gathers the values
    // that were skipped.
    engine::json::ScopedSkipBadValues skipping;
    read();
    for (const JsonError& bad : skipping.skipped())
        engine::Log::Warning("JSON> " + std::string(source) + ": the value at " + bad.pointer() + " is skipped (" +
                             bad.message() + "); the default is kept");
    return skipping.skipped().size();
}

std::string JSONUtils::TooLarge(size_t bytes) {
    return "the text is " + std::to_string(bytes) + " bytes, above the " + std::to_string(MAX_DOCUMENT_BYTES) +
           " bytes a document may hold";
}

// RecordType calls this before it returns a type, so an unregistered record fails before
// conversion starts.
void JSONUtils::NotRegistered(const engine::reflect::Type* type) {
    throw JsonError("", "the type " + (type->fullName().empty() ? std::string("(unnamed)") : type->fullName()) +
                            " is not registered with the type registry");
}

}  // namespace farm
