#include "config/ReflectionPatcher.h"

#include <cctype>
#include <memory>
#include <optional>

#include "engine/services/Regex.h"

namespace farm {

namespace {

ReflectionPatcher::Table _aliasses;
std::optional<engine::Regex> AliasRegexp;

const engine::Regex& RegexHugeNumbers() {
    static const engine::Regex regex("[0-9]+(.[0-9]+)?#[0-9]+");
    return regex;
}

const std::string* Find(const std::string& alias) {
    for (const auto& [name, substitute] : _aliasses)
        if (name == alias) return &substitute;
    return nullptr;
}

// An alias stands where it is neither behind a word character or "." nor followed by a word character.
const engine::Regex& Pattern() {
    if (!AliasRegexp) {
        std::string pattern;
        for (const auto& [alias, substitute] : _aliasses) {
            if (!pattern.empty()) pattern += "|";
            pattern += "(?<![\\w.])" + engine::Regex::Escape(alias) + "(?!\\w)";
        }
        AliasRegexp.emplace(pattern);
    }
    return *AliasRegexp;
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) & 0x80);
}

// Whether the match at `at` is a later segment of a scene path ("@World/Farm"): the path is one name
// of the script language, and a substitute that holds a path ending in its own alias must not grow.
bool InsideScenePath(const std::string& text, size_t at) {
    if (at == 0 || text[at - 1] != '/') return false;
    size_t i = at - 1;
    while (i > 0 && (IsWordChar(text[i - 1]) || text[i - 1] == '/')) --i;
    return i > 0 && text[i - 1] == '@';
}

// Replaces the matches that stand outside string literals (an even number of double quotes before them,
// counted on the text as it is). `changed` tells whether anything was replaced.
template <class Replacement>
std::string ReplaceOutsideStrings(const std::string& text, const engine::Regex& regex, Replacement replacement,
                                  bool& changed, bool skipScenePaths = false) {
    std::string out;
    size_t copied = 0;
    size_t quotes = 0;
    size_t counted = 0;
    for (const engine::RegexMatch& m : regex.Matches(text)) {
        for (; counted < m.index; ++counted)
            if (text[counted] == '"') ++quotes;
        if (quotes % 2 != 0 || (skipScenePaths && InsideScenePath(text, m.index))) continue;
        out.append(text, copied, m.index - copied);
        out += replacement(m.value);
        copied = m.index + m.length;
        changed = true;
    }
    if (!changed) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

void ReflectionPatcher::AddAlias(const std::string& alias, std::string substitutes) {
    if (substitutes.starts_with("/")) substitutes = "@" + substitutes.substr(1);
    bool found = false;
    for (auto& [name, substitute] : _aliasses)
        if (name == alias) {
            substitute = substitutes;
            found = true;
        }
    if (!found) _aliasses.emplace_back(alias, std::move(substitutes));
    AliasRegexp.reset();
}

std::string ReflectionPatcher::SubstitutesAliases(const std::string& str, bool hugeNumbersToCode) {
    std::string text = str;
    if (!_aliasses.empty()) {
        const engine::Regex& regex = Pattern();
        for (int pass = 0; pass < MAX_PASSES; ++pass) {
            bool changed = false;
            text = ReplaceOutsideStrings(
                text, regex, [](const std::string& m) { return *Find(m); }, changed, true);
            if (!changed) break;
        }
    }
    // Literals inside string literals are text, not numbers: they stay as written.
    if (hugeNumbersToCode) {
        bool changed = false;
        text = ReplaceOutsideStrings(
            text, RegexHugeNumbers(), [](const std::string& m) { return "HugeNumber.FromString(\"" + m + "\")"; },
            changed);
    }
    return text;
}

void ReflectionPatcher::ClearAliases() {
    _aliasses.clear();
    AliasRegexp.reset();
}

ReflectionPatcher::Table ReflectionPatcher::Aliases() { return _aliasses; }

void ReflectionPatcher::RestoreAliases(Table table) {
    _aliasses = std::move(table);
    AliasRegexp.reset();
}

}  // namespace farm
