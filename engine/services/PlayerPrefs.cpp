/*
 * Keeps int, float and string preferences in a map in memory, filled from a JSON file and written
 * back only by Save. Reads and changes take the state's mutex and go through Ready, which loads
 * the file first if the data directory's path is not the one last loaded. Changes set a dirty flag
 * only when they alter the map, and Save writes nothing while it is clear. A file that is refused
 * or malformed leaves the map empty instead of failing the caller.
 */
#include "engine/services/PlayerPrefs.h"

#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/TextLimits.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct PrefsState {
    std::recursive_mutex mutex;
    // std::less<> lets find take a string_view without building a string for each lookup.
    std::map<std::string, Value, std::less<>> values;
    std::filesystem::path loadedFrom;  // empty: not loaded yet
    // Set by a change to the map, cleared by a load or a successful save.
    bool dirty = false;
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

// Call with the lock held. The state is reset before anything is read, so each early return leaves
// empty, unchanged preferences. The path is recorded even when reading fails, which keeps Ready
// from trying the same file again on every call.
void LoadLocked(PrefsState& s, const std::filesystem::path& file) {
    s.values.clear();
    s.dirty = false;
    s.loadedFrom = file;
    std::error_code ec;
    // A missing file is normal on a first run and is not logged. symlink_status looks at the link
    // itself, so a dangling link counts as present and goes on to the checks below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;

    // Read as the game's own data files are: no link followed, a regular file, within the save's cap.
    std::string problem;
    std::string readError;
    std::optional<std::string> text = ReadDataFile(file, MAX_DATA_FILE_BYTES, &readError);
    nlohmann::json doc;
    if (!text) {
        problem = "is refused (" + readError + ")";
    } else {
        try {
            // Nesting is checked before the parser sees the text. The throw lands in the catch
            // below, so it is handled like a syntax error.
            if (std::string deep = JsonDepthError(*text); !deep.empty()) throw std::runtime_error(deep);
            doc = nlohmann::json::parse(*text);
            if (!doc.is_object()) problem = "is not a JSON object";
        } catch (const std::exception& e) {
            problem = std::string("is not valid JSON (") + e.what() + ")";
        }
    }
    if (!problem.empty()) {
        // The first free name: a copy kept aside earlier is never replaced.
        std::optional<std::filesystem::path> aside = FreeAsideName(file);
        if (aside) std::filesystem::rename(file, *aside, ec);
        std::string kept = !aside ? "could not be kept aside: every name for it is taken"
                           : ec   ? "moving it aside as " + aside->filename().string() + " failed: " + ec.message()
                                  : "moved aside as " + aside->filename().string();
        Log::Error("PlayerPrefs: " + file.string() + " " + problem + "; " + kept + "; starting with empty preferences");
        return;
    }
    for (auto& [key, value] : doc.items()) {
        if (value.is_number_integer()) {
            auto v = value.get<int64_t>();
            // A whole number such as 3000000000 does not fit an int; it falls through to the
            // warning and is not wrapped.
            if (v >= INT32_MIN && v <= INT32_MAX) {
                s.values[key] = int(v);
                continue;
            }
        } else if (value.is_number_float()) {
            // Save writes the float 3 as 3.0, which parses as a floating-point number, so a whole
            // float keeps its type over a restart.
            s.values[key] = float(value.get<double>());
            continue;
        } else if (value.is_string()) {
            s.values[key] = value.get<std::string>();
            continue;
        }
        // A skipped key is not in the map, so it also disappears from the file at the next save
        // that writes.
        Log::Warning("PlayerPrefs: skipped the value of \"" + key + "\", which is not an int, float or string");
    }
}

// Loads on first use and whenever the data directory has changed since the last load.
PrefsState& Ready() {
    // Call with the lock held. When the directory has changed, loading drops changes not yet saved
    // for the old one.
    PrefsState& s = State();
    std::filesystem::path file = Application::persistentDataPath() / PlayerPrefs::FILE_NAME;
    if (s.loadedFrom != file) LoadLocked(s, file);
    return s;
}

template <typename T> T Get(std::string_view key, T defaultValue) {
    std::lock_guard lock(State().mutex);
    PrefsState& s = Ready();
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    // The stored type must match exactly and nothing is converted: an int 3 read with GetFloat
    // gives the default.
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;
}

// Variants of different types compare unequal, so replacing the int 1 with the float 1 is a change
// and gets saved.
void Set(std::string_view key, Value value) {
    std::lock_guard lock(State().mutex);
    PrefsState& s = Ready();
    auto it = s.values.find(key);
    if (it == s.values.end())
        s.values.emplace(std::string(key), std::move(value));
    else if (it->second == value)
        return;  // the same value again leaves nothing to save
    else
        it->second = std::move(value);
    s.dirty = true;
}

}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Get<int>(key, defaultValue); }
void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Get<float>(key, defaultValue); }

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity; such a value would come back as nothing after a restart.
    if (!std::isfinite(value)) {
        // A value stored earlier under the key stays as it was.
        Log::Error("PlayerPrefs: refused a non-finite float for \"" + std::string(key) + "\"");
        return;
    }
    Set(key, value);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Get<std::string>(key, std::string(defaultValue));
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

// True whatever the type, so a key can exist while GetInt still returns its default.
bool PlayerPrefs::HasKey(std::string_view key) {
    std::lock_guard lock(State().mutex);
    PrefsState& s = Ready();
    return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    std::lock_guard lock(State().mutex);
    PrefsState& s = Ready();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    std::lock_guard lock(State().mutex);
    PrefsState& s = Ready();
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::Save() {
    std::lock_guard lock(State().mutex);
    PrefsState& s = Ready();
    if (!s.dirty) return true;
    nlohmann::json doc = nlohmann::json::object();
    // Each value is stored under its own JSON type, which is how LoadLocked tells them apart. A
    // float widens to double without loss, so it comes back the same.
    for (const auto& [key, value] : s.values) std::visit([&](const auto& v) { doc[key] = v; }, value);
    std::string error;
    // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
    // would make dump throw.
    if (!WriteFileAtomic(s.loadedFrom, doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace), &error)) {
        Log::Error("PlayerPrefs: save failed: " + error);
        return false;
    }
    // Cleared only after the write succeeded, so a failed save is tried again by the next call.
    s.dirty = false;
    return true;
}

void PlayerPrefs::Load() {
    std::lock_guard lock(State().mutex);
    // Bypasses Ready, which would skip the reading when the path has not changed.
    LoadLocked(State(), Application::persistentDataPath() / FILE_NAME);
}

}  // namespace engine
