/*
 * Turns keys into display text through one table of lower-cased keys, filled from XML resources in
 * Awake. A lookup goes through GetVal and then ResolveAndFix, which expands $key references by
 * calling back into LocalizeAt with a growing depth, and then applies the typographic fixes.
 * Plurals, formats and durations are built on top of that path. A key that is not in the table
 * comes back as its own text, so callers may pass plain words. The last functions are text helpers
 * that don't use the table.
 */
#include "framework/LocalizationManager.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <pugixml.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "engine/math/AsciiText.h"
#include "engine/services/Culture.h"
#include "engine/services/Files.h"
#include "engine/services/Format.h"
#include "engine/services/Log.h"
#include "engine/reflect/Builder.h"
#include "framework/ResourceText.h"

namespace farm {

using engine::Log;

LocalizationManager* LocalizationManager::_instance = nullptr;

namespace {

// Indexed by the numeric value of SupportedLanguage, so the order must follow that enum. The names
// also make up the resource names, so renaming one means renaming its file.
constexpr std::string_view LANGUAGE_NAMES[] = {
    "English",    "French",   "German",     "Italian",           "Spanish",
    "Spanish_MX", "Japanese", "Korean",     "Portuguese",        "Portuguese_BR",
    "Russian",    "Turkish",  "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Default"};

// Changes ASCII letters only; the bytes of accented letters pass through, so keys that differ in
// the case of such a letter stay different.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = engine::ToLowerAscii(c);
    return out;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text would match at every position and the loop would never end.
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Goes on behind the inserted text, so a replacement that contains the search text is not
        // replaced again.
        pos += to.size();
    }
}

std::string FormatWith(std::string_view format, std::span<const std::string> args) {
    std::vector<engine::FormatArg> fa;
    fa.reserve(args.size());
    for (auto& a : args) fa.emplace_back(a);
    return engine::FormatComposite(format, std::span<const engine::FormatArg>(fa), engine::CultureInfo::Current());
}

// Inner text of an element: its character data and that of its descendants, markup removed. Walked
// without recursion; false when elements nest deeper than MAX_ELEMENT_DEPTH inside it.
bool AppendInnerText(const pugi::xml_node& element, std::string& out) {
    // Counts how many elements the walk is inside. In "a<b>c</b>d" it is 1 at "c" and back to 0 at
    // "d", giving "acd".
    int depth = 0;
    pugi::xml_node node = element.first_child();
    while (node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            out += node.value();
        } else if (node.type() == pugi::node_element && node.first_child()) {
            if (++depth > LocalizationManager::MAX_ELEMENT_DEPTH) return false;
            node = node.first_child();
            continue;
        }
        // Next in document order, climbing back out of finished elements.
        while (!node.next_sibling() && node.parent() != element) {
            node = node.parent();
            --depth;
        }
        node = node.next_sibling();
    }
    return true;
}

bool IsSpaceOrNbsp(std::string_view s, size_t i, size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        len = 1;
        return true;
    }
    // The no-break space is two bytes in UTF-8, C2 A0, hence the length handed back to the caller.
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
        len = 2;
        return true;
    }
    return false;
}

std::string Trim(std::string_view s) {
    size_t len = 0;
    size_t b = 0;
    while (b < s.size() && IsSpaceOrNbsp(s, b, len)) b += len;
    size_t e = s.size();
    while (e > b) {
        // Going backwards, the length tells which case was met. In "a b" the byte two from the end
        // is a space of length 1, but "b" comes after it, so nothing may be cut; only a two-byte
        // space may be taken from there.
        if (IsSpaceOrNbsp(s, e - 1, len) && len == 1) {
            --e;
        } else if (e - b >= 2 && IsSpaceOrNbsp(s, e - 2, len) && len == 2) {
            e -= 2;
        } else {
            break;
        }
    }
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::string_view SupportedLanguageName(SupportedLanguage lang) {
    auto i = static_cast<size_t>(lang);
    return i < std::size(LANGUAGE_NAMES) ? LANGUAGE_NAMES[i] : std::string_view("Default");
}

// A reference is a dollar sign and the word characters after it, so in "$gold, please" the key is
// "gold".
LocalizationManager::LocalizationManager() : _regex("\\$[\\w]+", engine::RegexOptions::IgnoreCase) {}
// The copy gets the table but does not become Instance(); that happens in its own Awake.
LocalizationManager::LocalizationManager(const LocalizationManager& other)
    : engine::Component(other), _regex(other._regex), _localizer(other._localizer) {}
LocalizationManager::~LocalizationManager() {
    if (_instance == this) _instance = nullptr;
}

void LocalizationManager::Awake() {
    _instance = this;
    // A copied component arrives with the other's table, which would otherwise show through for
    // keys the new files lack.
    _localizer.clear();
    SupportedLanguage lang = DeviceLanguage();
    // English goes in first and the device's language over it, so a key without a translation
    // keeps its English text. The order must stay this way.
    LoadLocalizationFile(SupportedLanguage::English);
    LoadLocalizationFile(lang);
}

void LocalizationManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

SupportedLanguage LocalizationManager::DeviceLanguage() const {
    return LanguageForIdentifier(engine::DeviceLanguageTag());
}

// The language is matched at the start of the tag and the region anywhere in it, with case
// respected. The "es" of the language therefore doesn't count as the region "ES": es-ES gives
// Spanish, while es-MX and a bare es give Spanish_MX. Likewise a bare pt gives Portuguese_BR.
SupportedLanguage LocalizationManager::LanguageForIdentifier(std::string_view id) {
    Log::Message("Localization, ISO Language is " + std::string(id));
    auto starts = [&](std::string_view p) { return id.substr(0, p.size()) == p; };
    auto has = [&](std::string_view p) { return id.find(p) != std::string_view::npos; };
    if (starts("en")) return SupportedLanguage::English;
    if (starts("fr")) return SupportedLanguage::French;
    if (starts("de")) return SupportedLanguage::German;
    if (starts("it")) return SupportedLanguage::Italian;
    if (starts("es")) return has("ES") ? SupportedLanguage::Spanish : SupportedLanguage::Spanish_MX;
    if (starts("ja")) return SupportedLanguage::Japanese;
    if (starts("ko")) return SupportedLanguage::Korean;
    if (starts("pt")) return has("PT") ? SupportedLanguage::Portuguese : SupportedLanguage::Portuguese_BR;
    if (starts("ru")) return SupportedLanguage::Russian;
    if (starts("tr")) return SupportedLanguage::Turkish;
    if (starts("vi")) return SupportedLanguage::Vietnamese;
    // Hong Kong and Macau write the traditional script, as Taiwan does.
    if (starts("zh"))
        return has("TW") || has("HK") || has("MO") ? SupportedLanguage::ChineseTraditional
                                                   : SupportedLanguage::ChineseSimplified;
    Log::Message("No loc found, set to English");
    return SupportedLanguage::English;
}

// ChineseSimplified gives "Loc/loc_chinesesimplified".
std::string LocalizationManager::LocalizationFileName(SupportedLanguage lang) {
    return "Loc/loc_" + Lower(SupportedLanguageName(lang));
}

bool LocalizationManager::LoadLocalizationFile(SupportedLanguage lang) {
    std::string path = LocalizationFileName(lang);
    std::optional<std::string> text = LoadTextResource(path);
    if (!text) {
        Log::Error("Localization: resource " + path + " not found");
        return false;
    }
    return LoadLocalizationFile(*text, path);
}

// Adds to the table without clearing it, so files can be layered. Malformed XML is refused before
// an entry is stored, but when a single string is refused, those read before it stay in the table.
bool LocalizationManager::LoadLocalizationFile(std::string_view content, std::string_view sourceName) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(content.data(), content.size());
    if (!result) {
        Log::Error("Localization: " + std::string(sourceName) + " is not well-formed XML: " + result.description() +
                   " at offset " + std::to_string(result.offset));
        return false;
    }
    for (const pugi::xpath_node& x : doc.select_nodes("//resources/string")) {
        pugi::xml_node node = x.node();
        pugi::xml_attribute name = node.attribute("name");
        if (!name) {
            Log::Error("Localization: " + std::string(sourceName) + " has a string without a name");
            return false;
        }
        std::string text;
        if (!AppendInnerText(node, text)) {
            Log::Error("Localization: " + std::string(sourceName) + ": the string \"" + name.value() +
                       "\" nests elements deeper than " + std::to_string(MAX_ELEMENT_DEPTH));
            return false;
        }
        // Overwrites, so the last text wins, both for a name repeated in one file and for a
        // language loaded later.
        _localizer[Lower(name.value())] = std::move(text);
    }
    return true;
}

bool LocalizationManager::HasKey(std::string_view key) const { return _localizer.count(Lower(key)) != 0; }

std::string LocalizationManager::GetVal(std::string_view key) const {
    auto it = _localizer.find(Lower(key));
    return it == _localizer.end() ? std::string(key) : it->second;
}

std::string LocalizationManager::Localize(std::string_view text) const { return LocalizeAt(text, 0); }

std::string LocalizationManager::LocalizeAt(std::string_view text, int depth) const {
    return ResolveAndFix(GetVal(text), depth);
}

// Expands references from left to right, then applies the fixes. With cost = "{0} coins", the
// value "Buy $cost{5}" matches at 4, finds "{" at 9 and "}" at 11, and becomes "Buy 5 coins".
std::string LocalizationManager::ResolveAndFix(std::string value, int depth) const {
    // Ends texts that refer to themselves or to each other in a circle: at the limit a reference
    // stays as written, and only the fixes below still run.
    if (depth < MAX_REFERENCE_DEPTH) {
        size_t pos = 0;
        // A reference starts with '$': a text without one has nothing to resolve.
        while (pos < value.size() && value.find('$', pos) != std::string::npos) {
            engine::RegexMatch m = _regex.Match(value, pos);
            if (!m.success) break;
            std::string key = m.value.substr(1);
            size_t end = m.index + m.length;
            std::string replacement;
            if (end < value.size() && value[end] == '{') {
                size_t close = value.find('}', end + 1);
                // A view into value, so value must not change before the arguments are copied out.
                // With no closing brace, the list runs to the end of the text.
                std::string_view list = std::string_view(value).substr(
                    end + 1, close == std::string::npos ? std::string::npos : close - end - 1);
                std::vector<std::string> args;
                std::string current;
                for (char c : list) {
                    if (c == ',' || c == ';') {
                        args.push_back(std::move(current));
                        current.clear();
                    } else {
                        current += c;
                    }
                }
                // A trailing separator adds no argument, so "5," gives one, but an empty place in
                // the middle is kept: "a,,b" gives three. Spaces are not trimmed.
                if (!current.empty()) args.push_back(std::move(current));
                // The arguments go in as written; unlike in Format, they are not looked up as
                // keys.
                replacement = FormatWith(LocalizeAt(key, depth + 1), args);
                end = close == std::string::npos ? value.size() : close + 1;
            } else {
                replacement = LocalizeAt(key, depth + 1);
            }
            value.replace(m.index, end - m.index, replacement);
            // The replacement was already resolved one level deeper, so the search goes on behind
            // it. This also keeps a reference left over at the depth limit from being tried again.
            pos = m.index + replacement.size();
        }
    }
    // Resource files hold a backslash and an "n" as two characters, which become a real line break
    // here.
    ReplaceAll(value, "\\n", "\n");
    // A no-break space keeps the mark on the same line as the word before it, as French spacing
    // needs.
    ReplaceAll(value, " ?", std::string(NO_BREAK_SPACE) + "?");
    ReplaceAll(value, " !", std::string(NO_BREAK_SPACE) + "!");
    ReplaceAll(value, " :", std::string(NO_BREAK_SPACE) + ":");
    // XML itself defines no such entity, so it can still be literal text at this point.
    ReplaceAll(value, "&nbsp;", NO_BREAK_SPACE);
    return value;
}

std::vector<std::string> LocalizationManager::Localize(std::span<const std::string> texts) const {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (auto& t : texts) out.push_back(Localize(t));
    return out;
}

// Zero and negative amounts take the singular form, as 1 does.
std::string LocalizationManager::Localize(std::string_view text, int64_t amount) const {
    return amount <= 1 ? Localize(text) : LocalizePlural(text);
}

std::string LocalizationManager::LocalizePlural(std::string_view key) const {
    auto it = _localizer.find(Lower(key) + "_plural");
    // Plural texts get the same references and typographic fixes as singular ones.
    if (it != _localizer.end()) return ResolveAndFix(it->second, 0);
    // With no plural entry an "s" is added to the singular, so a coin entry reading "Coin" gives
    // "Coins". Languages with other plurals need the "_plural" entry.
    return Localize(key) + "s";
}

// An argument that is itself a key is translated first, while one such as "12" goes in unchanged.
// The format's references are resolved before the arguments are inserted, so a "$" in a plain
// argument is not taken for a reference.
std::string LocalizationManager::Format(std::string_view key, std::span<const std::string> args) const {
    std::vector<std::string> values;
    values.reserve(args.size());
    for (auto& a : args) values.push_back(HasKey(a) ? Localize(a) : a);
    return FormatWith(Localize(key), values);
}

// Shows the largest unit and at most the one below it: 1 day, 2 hours and 3 minutes gives days and
// hours, and the minutes are dropped. A zero smaller unit is left out, so exactly 2 hours shows
// hours alone.
std::string LocalizationManager::LocalizeTime(engine::TimeSpan span, bool shortTime, bool lowPrecision) const {
    const int64_t days = static_cast<int64_t>(std::floor(span.TotalDays()));
    const int hours = span.Hours(), minutes = span.Minutes(), seconds = span.Seconds();

    auto unit = [&](const char* shortKey, const char* oneKey, const char* manyKey, int64_t count) {
        // The short form has one key for every count; the long form uses the singular key for 0 as
        // well as 1.
        const char* key = shortTime ? shortKey : (count > 1 ? manyKey : oneKey);
        return FormatWith(Localize(key), std::vector<std::string>{std::to_string(count)});
    };
    auto dayPart = [&] { return unit("short_time_day", "long_time_day", "long_time_days", days); };
    auto hourPart = [&] { return unit("short_time_hour", "long_time_hour", "long_time_hours", hours); };
    auto minPart = [&] { return unit("short_time_min", "long_time_min", "long_time_mins", minutes); };
    auto secPart = [&] { return unit("short_time_sec", "long_time_sec", "long_time_secs", seconds); };

    std::string frame, part1, part2;
    if (days > 0) {
        frame = "time_dh";
        part1 = dayPart();
        if (hours > 0) part2 = hourPart();
    } else if (hours > 0) {
        frame = "time_hm";
        part1 = hourPart();
        if (minutes > 0) part2 = minPart();
    } else {
        frame = "time_ms";
        if (minutes > 0) {
            part1 = minPart();
            // lowPrecision drops seconds only beside minutes: 90 seconds becomes 1 minute, but 30
            // seconds is still shown as 30, and an empty span as 0.
            if (seconds > 0 && !lowPrecision) part2 = secPart();
        } else if (seconds >= 0) {
            part1 = secPart();
        }
    }
    // An empty second part leaves the frame's separating space at the end. Trim removes it, also
    // when it is a no-break space.
    return Trim(FormatWith(Localize(frame), std::vector<std::string>{part1, part2}));
}

// Raises the first letter of each word and never lowers one: "well-done jOB" becomes "Well-Done
// JOB", as punctuation starts a new word too.
std::string LocalizationManager::AutoCaps(std::string_view input) {
    if (input.empty()) return {};
    std::string out;
    out.reserve(input.size());
    const auto* s = reinterpret_cast<const uint8_t*>(input.data());
    int32_t length = static_cast<int32_t>(input.size());
    int32_t i = 0;
    bool boundary = true;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        // Moves i past the whole character and gives a negative value for malformed UTF-8.
        U8_NEXT(s, i, length, c);
        if (c < 0) {  // a broken byte stays as it is
            out.append(input.substr(start, i - start));
            boundary = false;
            continue;
        }
        // This mapping is one character to one, so a letter without a single capital, such as "ß",
        // stays as it is.
        UChar32 written = boundary && u_islower(c) ? u_toupper(c) : c;
        if (written == c) {
            out.append(input.substr(start, i - start));
        } else {
            // Four bytes hold any UTF-8 character. A capital may differ in length from its small
            // letter, which is why the result is built apart from the input.
            char buf[4];
            int32_t n = 0;
            UBool error = false;
            U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, written, error);
            if (error) {
                out.append(input.substr(start, i - start));
            } else {
                out.append(buf, n);
            }
        }
        int8_t type = u_charType(c);
        boundary = u_isUWhiteSpace(c) || u_ispunct(c) || type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR ||
                   type == U_PARAGRAPH_SEPARATOR;
    }
    return out;
}

// Handles an ASCII first letter only: "école" comes back unchanged, and so does a text of one
// byte, such as "a".
std::string LocalizationManager::capitalize(std::string_view str) {
    if (str.size() < 2) return std::string(str);
    char c = str[0];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) return std::string(str);
    std::string out(str);
    if (c >= 'a' && c <= 'z') out[0] = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Replaces a match only when no word character touches it: "or" to "gold" turns "or, bord" into
// "gold, bord". Case must match.
std::string LocalizationManager::ReplaceFullWords(std::string_view text, std::string_view search,
                                                  std::string_view replaceBy) {
    if (search.empty()) return std::string(text);
    auto isWordChar = [](char c) {
        // Bytes from 0x80 up belong to non-ASCII characters and count as letters, so "caf" is not
        // taken for a word inside "café". An underscore does not count, so it ends a word.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (static_cast<unsigned char>(c) >= 0x80);
    };
    std::string out(text);
    size_t pos = 0;
    while ((pos = out.find(search, pos)) != std::string::npos) {
        bool before = pos > 0 && isWordChar(out[pos - 1]);
        size_t after = pos + search.size();
        bool behind = after < out.size() && isWordChar(out[after]);
        if (!before && !behind) {
            out.replace(pos, search.size(), replaceBy);
            pos += replaceBy.size();
        } else {
            pos += search.size();
        }
    }
    return out;
}

namespace {
// No field is registered, as the table is rebuilt from the resources in Awake.
const auto LOCALIZATION_MANAGER =
    engine::reflect::Class<LocalizationManager>("LocalizationManager").Base<engine::Component>();
}  // namespace

}  // namespace farm
