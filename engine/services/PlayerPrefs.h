#pragma once
// Key-value preferences kept in "prefs.json" in the data directory. Loaded on first use (and again when
// the data directory changes), written atomically by Save().

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    // A key holding another type reads as the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes the file when something changed since the last load or save; false (logged) on failure.
    static bool Save();
    // Reads the file again, dropping unsaved changes. A file that cannot be read is logged and moved
    // aside as "prefs.json.corrupt"; the preferences then start empty.
    static void Load();

    static constexpr const char* FILE_NAME = "prefs.json";
};

}  // namespace engine
