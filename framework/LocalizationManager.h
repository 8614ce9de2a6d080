// Every text the player reads: a table of texts by case-insensitive key, loaded from one XML resource per
// language, with references between texts ($key, $key{a,b}), composite arguments, plurals, duration
// texts and typographic fixes applied on the way out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/services/Regex.h"
#include "engine/time/DateTime.h"

namespace farm {

enum class SupportedLanguage : int32_t {
    English = 0,
    French = 1,
    German = 2,
    Italian = 3,
    Spanish = 4,
    Spanish_MX = 5,
    Japanese = 6,
    Korean = 7,
    Portuguese = 8,
    Portuguese_BR = 9,
    Russian = 10,
    Turkish = 11,
    Vietnamese = 12,
    ChineseSimplified = 13,
    ChineseTraditional = 14,
    Default = 15,
};

// The value's name as declared ("Spanish_MX").
std::string_view SupportedLanguageName(SupportedLanguage lang);

class LocalizationManager : public engine::Component {
public:
    ENGINE_COMPONENT(LocalizationManager)
    LocalizationManager();
    LocalizationManager(const LocalizationManager& other);
    ~LocalizationManager() override;

    static LocalizationManager* Instance() { return _instance; }

    // Stores the instance, then loads English and the device language over it.
    void Awake() override;
    void OnDestroy() override;

    // The device's language by the mapping of LanguageForIdentifier (logs the identifier).
    SupportedLanguage DeviceLanguage() const;
    // Maps a language identifier "ll-RR" to a supported language, logging it; English when none fits.
    static SupportedLanguage LanguageForIdentifier(std::string_view identifier);

    static std::string LocalizationFileName(SupportedLanguage lang);
    // Loads a language's resource file over the table; false (logged) when it is missing or malformed,
    // the entries read before the fault staying.
    bool LoadLocalizationFile(SupportedLanguage lang);
    // Parses a text of the file format into the table; same failure rule.
    bool LoadLocalizationFile(std::string_view content, std::string_view sourceName = "text");

    std::string Localize(std::string_view text) const;
    std::vector<std::string> Localize(std::span<const std::string> texts) const;
    // The singular text for amounts of 1 or less, else the plural.
    std::string Localize(std::string_view text, int64_t amount) const;
    // The "_plural" entry of the key, else the singular text followed by "s".
    std::string LocalizePlural(std::string_view key) const;
    // Composite formatting of the key's text; an argument that is a known key is localized, any other
    // argument is shown as given.
    std::string Format(std::string_view key, std::span<const std::string> args) const;
    std::string Format(std::string_view key, std::initializer_list<std::string> args) const {
        return Format(key, std::span<const std::string>(args.begin(), args.size()));
    }
    std::string LocalizeTime(engine::TimeSpan span, bool shortTime = false, bool lowPrecision = false) const;

    // Upper-cases every lower-case letter that starts the text or follows a space, punctuation or
    // separator character.
    static std::string AutoCaps(std::string_view input);

    bool HasKey(std::string_view key) const;
    size_t EntryCount() const { return _localizer.size(); }

    // References nest at most this deep; a deeper (or cyclic) reference is left as written.
    static constexpr int MAX_REFERENCE_DEPTH = 8;
    // Markup inside one text nests at most this deep; a deeper text stops the file's loading (logged,
    // naming the file), as any malformed entry does.
    static constexpr int MAX_ELEMENT_DEPTH = 32;
    static constexpr const char* NO_BREAK_SPACE = "\xC2\xA0";

private:
    std::string GetVal(std::string_view key) const;
    std::string LocalizeAt(std::string_view text, int depth) const;
    std::string ResolveAndFix(std::string value, int depth) const;
    static std::string capitalize(std::string_view str);
    static std::string ReplaceFullWords(std::string_view text, std::string_view search, std::string_view replaceBy);

    static LocalizationManager* _instance;
    engine::Regex _regex;
    std::unordered_map<std::string, std::string> _localizer;
};

}  // namespace farm
