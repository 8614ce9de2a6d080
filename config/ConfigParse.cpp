// The configuration document: comment removal, the line directives, panel and config tags, versions and
// line errors. The whole document is read into a new state that replaces the one in effect only at the
// end, so a document that fails to parse leaves nothing of itself behind.
//
// Sections: text helpers; comments; versions and tags; the parse.
#include "config/ConfigManager.h"

#include <cctype>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "config/ReflectionPatcher.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"

namespace farm {

namespace {

// ---- text helpers ----

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsWordSeparator(char c) { return c == ' ' || c == '\t'; }

// White space off both ends, then blanks, tabs, colons and semicolons off the end.
std::string TrimLine(const std::string& line) {
    size_t b = 0, e = line.size();
    while (b < e && IsSpace(line[b])) ++b;
    while (e > b && IsSpace(line[e - 1])) --e;
    while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t' || line[e - 1] == ':' || line[e - 1] == ';')) --e;
    return line.substr(b, e - b);
}

std::vector<std::string> Words(const std::string& trimmed) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < trimmed.size()) {
        while (i < trimmed.size() && IsWordSeparator(trimmed[i])) ++i;
        size_t start = i;
        while (i < trimmed.size() && !IsWordSeparator(trimmed[i])) ++i;
        if (i > start) words.push_back(trimmed.substr(start, i - start));
    }
    return words;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

// A float in the invariant form: sign, digits with an optional decimal point, optional exponent,
// surrounding white space.
bool ReadFloat(const std::string& text, float& out) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    if (b < e && text[b] == '+') ++b;
    std::string_view s(text.data() + b, e - b);
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '.')) return false;
    double value = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(value)) return false;
    out = static_cast<float>(value);
    return true;
}

// ---- comments ----

// One pass over the text, trying at each position, in this order: a block comment "/* ... */" (shortest;
// removed), a line comment "//" up to its line feed (shortest; replaced by the line feed, so that a
// comment on a last line without one stays), a string literal (kept whole) and a verbatim string "@"
// followed by quoted groups (kept whole). A scanner rather than a regular expression, so that a large
// document is read in one linear pass.
//
// A string literal is a double quote, items each a backslash with any character but a line feed or a
// character that is neither a double quote nor a line feed, and a double quote. Where the line ends
// first, the latest escaped quote closes it (the items are tried backslash-pair first); a string that
// does not close at all is no literal, and its characters are read on as plain text.

// The end (one past the closing quote) of the string literal opening at `i`, or npos.
size_t StringEnd(const std::string& t, size_t i) {
    size_t lastEscapedQuote = std::string::npos;
    size_t j = i + 1;
    while (j < t.size()) {
        char c = t[j];
        if (c == '\\' && j + 1 < t.size() && t[j + 1] != '\n') {
            if (t[j + 1] == '"') lastEscapedQuote = j + 1;
            j += 2;
        } else if (c == '"') {
            return j + 1;
        } else if (c == '\n') {
            break;
        } else {
            ++j;
        }
    }
    return lastEscapedQuote == std::string::npos ? std::string::npos : lastEscapedQuote + 1;
}

// The end of the verbatim string opening at `i` ("@" then one or more quoted groups), or npos.
size_t VerbatimEnd(const std::string& t, size_t i) {
    size_t end = std::string::npos;
    size_t j = i + 1;
    while (j < t.size() && t[j] == '"') {
        size_t close = t.find('"', j + 1);
        if (close == std::string::npos) break;
        end = j = close + 1;
    }
    return end;
}

}  // namespace

std::string ConfigManager::RemoveComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t close = text.find("*/", i + 2);
            if (close != std::string::npos) {
                i = close + 2;
                continue;
            }
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            size_t lineEnd = text.find('\n', i + 2);
            if (lineEnd != std::string::npos) {
                out += '\n';
                i = lineEnd + 1;
                continue;
            }
        } else if (c == '"') {
            if (size_t end = StringEnd(text, i); end != std::string::npos) {
                out.append(text, i, end - i);
                i = end;
                continue;
            }
        } else if (c == '@' && i + 1 < n && text[i + 1] == '"') {
            if (size_t end = VerbatimEnd(text, i); end != std::string::npos) {
                out.append(text, i, end - i);
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// ---- versions and tags ----

double ConfigManager::ParseVersion(const std::string& v) {
    double value = 0;
    double scale = 1;
    size_t i = 0;
    while (i <= v.size()) {
        size_t end = v.find_first_of(".,", i);
        if (end == std::string::npos) end = v.size();
        std::string piece = v.substr(i, end - i);
        i = end + 1;
        if (piece.empty()) continue;
        std::string trimmed = TrimLine(piece);
        std::string_view digits = trimmed;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        int32_t n = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size())
            throw std::invalid_argument("The version \"" + v + "\" is not made of whole numbers");
        value += std::min(n, 99) * scale;
        scale *= 0.01;
    }
    return value;
}

namespace {
// Line errors of the parse under way.
thread_local int g_lineErrors = 0;

// Whether the text reads as a document at all: well-formed UTF-8 without NUL or other control
// characters than tabs and line ends.
bool IsText(const std::string& t) {
    for (size_t i = 0; i < t.size();) {
        auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            if (c == 0x7F || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')) return false;
            ++i;
            continue;
        }
        int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
        if (extra < 0 || i + extra >= t.size()) return false;
        uint32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(t[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = cp << 6 | (next & 0x3F);
        }
        bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += extra + 1;
    }
    return true;
}
}  // namespace

void ConfigManager::ParseError(const std::string& msg, const std::string& line, int lineIdx) {
    ++g_lineErrors;
    engine::Log::Error("CFG> Line " + std::to_string(lineIdx + 1) + " : " + msg + "\n" + line);
}

namespace {

// The platform flag of a tag: whether the tag names this (Android-like) platform.
bool PlatformFlag(const std::string& tag) { return Lower(tag).find("android") != std::string::npos; }

}  // namespace

// ---- the parse ----

void ConfigManager::ParseConfig(const std::string& config, bool refuseMostlyErrors) {
    // A download or a cache that is not text, or whose lines are mostly errors, is no configuration: taking
    // its few readable lines would replace a good one.
    if (refuseMostlyErrors && !IsText(config))
        throw std::runtime_error("The configuration is not text (binary bytes or malformed UTF-8)");
    g_lineErrors = 0;
    int statements = 0;
    // The state being read; it replaces the one in effect only once the whole document has been read.
    auto globalSet = std::make_shared<ConfigSet>("global");
    std::vector<ConfigPanel> panels;
    std::map<std::string, std::shared_ptr<ConfigSet>> configSets;
    ReflectionPatcher::Table previousAliases = ReflectionPatcher::Aliases();
    ReflectionPatcher::ClearAliases();

    ConfigPanel* currentPanel = nullptr;
    std::shared_ptr<ConfigSet> currentSet;
    bool inScript = false;
    std::string scriptBody, scriptName;
    int scriptLine = 0;

    auto addConfig = [&](std::shared_ptr<ConfigItem> item) {
        if (currentPanel)
            currentPanel->Patches.push_back(std::move(item));
        else if (currentSet)
            currentSet->Patches.push_back(std::move(item));
        else
            globalSet->Patches.push_back(std::move(item));
    };

    try {
        std::string text = RemoveComments(config);
        std::erase(text, '\r');
        double appVersion = -1;
        auto appVer = [&] {
            if (appVersion < 0) appVersion = ParseVersion(engine::Application::version());
            return appVersion;
        };

        int lineIdx = 0;
        for (size_t pos = 0; pos <= text.size(); ++lineIdx) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;

            std::string trimmed = TrimLine(line);
            if (trimmed.empty() || trimmed.starts_with("//")) continue;
            if (!inScript) ++statements;
            size_t blank = trimmed.find_first_of(" \t");
            std::string keyword = blank == std::string::npos ? trimmed : Lower(trimmed.substr(0, blank));

            if (inScript) {
                if (keyword == "#endscript") {
                    inScript = false;
                    std::string body = ReflectionPatcher::SubstitutesAliases(scriptBody, true);
                    addConfig(std::make_shared<ConfigScript>(std::move(body), scriptName));
                } else {
                    scriptBody += line + "\n";
                }
                continue;
            }

            std::vector<std::string> words = Words(trimmed);
            if (keyword == "#script") {
                inScript = true;
                scriptBody.clear();
                scriptName = words.size() > 1 ? words[1] : std::string();
                scriptLine = lineIdx;
            } else if (keyword == "run") {
                if (words.size() < 2)
                    ParseError("Missing script name", line, lineIdx);
                else
                    addConfig(std::make_shared<ConfigScriptRun>(words[1]));
            } else if (keyword == "#alias") {
                if (words.size() != 3)
                    ParseError("Syntax error", line, lineIdx);
                else
                    ReflectionPatcher::AddAlias(words[1], words[2]);
            } else if (keyword == "set") {
                if (words.size() != 2) {
                    ParseError("Syntax error", line, lineIdx);
                    continue;
                }
                auto it = configSets.find(words[1]);
                if (it == configSets.end()) ParseError("Invalid Config Set [" + words[1] + "]", line, lineIdx);
                // Applying a set that stands inside itself would never end.
                else if (!currentPanel && currentSet && it->second->Includes(currentSet.get()))
                    ParseError("Config Set [" + words[1] + "] would include itself", line, lineIdx);
                else
                    addConfig(it->second);
            } else if (keyword == "panel") {
                if (words.size() < 2) {
                    ParseError("Syntax error", line, lineIdx);
                    continue;
                }
                ConfigPanel panel(words[1], 100);
                bool platform = true, version = true;
                for (size_t i = 2; i < words.size(); ++i) {
                    const std::string& tag = words[i];
                    float odds = 0;
                    if (ReadFloat(tag, odds))
                        panel.Odds = odds;
                    else if (StartsWithNoCase(tag, "platform-"))
                        platform = PlatformFlag(tag);
                    else if (StartsWithNoCase(tag, "minversion-"))
                        version = version && ParseVersion(tag.substr(11)) <= appVer();
                    else if (StartsWithNoCase(tag, "maxversion-"))
                        version = version && ParseVersion(tag.substr(11)) >= appVer();
                    else
                        engine::Log::Warning("CFG> Unknown tag " + tag);
                }
                if (!platform || !version) panel.Odds = 0;
                panels.push_back(std::move(panel));
                currentPanel = &panels.back();
                currentSet = nullptr;
            } else if (keyword == "config") {
                if (words.size() < 2) {
                    ParseError("Syntax error", line, lineIdx);
                    continue;
                }
                bool platform = true;
                for (size_t i = 2; i < words.size(); ++i) {
                    if (StartsWithNoCase(words[i], "platform-"))
                        platform = PlatformFlag(words[i]);
                    else
                        engine::Log::Warning("CFG> Unknown tag " + words[i]);
                }
                currentSet = std::make_shared<ConfigSet>(words[1]);
                currentPanel = nullptr;
                if (platform) {
                    if (configSets.contains(words[1]))
                        engine::Log::Warning("CFG> Duplicate config definition " + words[1]);
                    configSets[words[1]] = currentSet;
                }
            } else if (trimmed.find('=') != std::string::npos) {
                addConfig(std::make_shared<ConfigPatch>(trimmed));
            } else {
                ParseError("Unrecognized sequence", line, lineIdx);
            }
        }
        // The rest of the document would vanish without a word otherwise.
        if (inScript)
            engine::Log::Warning("CFG> Line " + std::to_string(scriptLine + 1) +
                                 " : the script opened here has no #endscript line; it is dropped");
        if (refuseMostlyErrors && g_lineErrors > 0 && 2 * g_lineErrors > statements)
            throw std::runtime_error("The configuration is mostly errors (" + std::to_string(g_lineErrors) + " of " +
                                     std::to_string(statements) + " lines); it is refused whole");
    } catch (...) {
        ReflectionPatcher::RestoreAliases(std::move(previousAliases));
        throw;
    }

    _globalSet = std::move(globalSet);
    _panels = std::move(panels);
    _configSets = std::move(configSets);
}

}  // namespace farm
