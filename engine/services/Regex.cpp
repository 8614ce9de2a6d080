// Wraps PCRE2's 8-bit interface behind the Regex class; the code unit width has to be defined
// before pcre2.h is included, because that header picks its function names by it. Compile turns a
// pattern into a shared Code, retrying once with split lookbehinds if PCRE2 refuses their length.
// Find runs one search and copies the result into a RegexMatch, and FindAll repeats it across a
// text. Matches, Replace and Split build on FindAll, while IsMatch and Match call Find once.
// Matching errors are logged in Find and reach callers of the public methods as "nothing found" or
// an unchanged text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/services/Regex.h"

#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/services/Log.h"

namespace engine {

// Owns the compiled pattern and what Find needs to fill a match. Copies of a Regex share one Code
// through the shared pointer, so it is freed with the last of them.
struct Regex::Code {
    pcre2_code* code = nullptr;
    uint32_t captureCount = 0;
    std::vector<std::pair<std::string, size_t>> names;
    // pcre2_code_free accepts null, so a Code that never received a pattern is destroyed without a
    // special case.
    ~Code() { pcre2_code_free(code); }
};

namespace {

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative result means PCRE2 has no complete message to give, so the bare number is
    // reported instead.
    return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<char*>(buffer), size_t(n));
}

// Offset of the character after the one at offset (UTF-8 aware, tolerant of bad bytes).
size_t NextCharacter(std::string_view text, size_t offset) {
    // Steps over the lead byte, then over continuation bytes (10xxxxxx). For "é", stored as C3 A9,
    // offset 0 becomes 2. At the end of the text the result is size + 1, which is what ends the
    // loop in FindAll.
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    return offset;
}

// Group returns references, so the "no such group" answer needs an object that outlives the call.
const RegexGroup& EmptyGroup() {
    static const RegexGroup empty;
    return empty;
}

// PCRE2 wants every top-level branch of a lookbehind to have a fixed length, so the game's pattern
// "(?<=([^\w.]|^))" (one group whose branches differ in length) is refused as written. It is rewritten as
// "(?|(?<=([^\w.]))|(?<=(^)))": one lookbehind per branch, and the branch reset keeps the group's number.
// Only lookbehinds made of exactly one capturing group of plain branches (no nested groups) are rewritten.
std::optional<std::string> SplitLookbehinds(std::string_view pattern) {
    std::string out;
    bool changed = false;
    size_t i = 0;
    while (i < pattern.size()) {
        // An escape is copied as a pair, so an escaped parenthesis is never taken for the start of
        // a lookbehind.
        if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            out.append(pattern.substr(i, 2));
            i += 2;
            continue;
        }
        if (pattern.substr(i, 5) != "(?<=(") {
            out.push_back(pattern[i++]);
            continue;
        }
        // Scan the group's branches up to its closing parenthesis.
        std::vector<std::string> branches(1);
        size_t j = i + 5;
        bool inClass = false, ok = false;
        while (j < pattern.size()) {
            char c = pattern[j];
            if (c == '\\' && j + 1 < pattern.size()) {
                branches.back().append(pattern.substr(j, 2));
                j += 2;
                continue;
            }
            // Inside a character class, bars and parentheses are ordinary characters and must not
            // split or end a branch.
            if (inClass) {
                if (c == ']') inClass = false;
                branches.back().push_back(c);
            } else if (c == '[') {
                inClass = true;
                branches.back().push_back(c);
                if (j + 1 < pattern.size() && pattern[j + 1] == ']') branches.back().push_back(pattern[++j]);
                if (j + 2 < pattern.size() && pattern[j + 1] == '^' && pattern[j + 2] == ']') {
                    branches.back().append("^]");
                    j += 2;
                }
            } else if (c == '(') {
                break;  // nested group: leave the pattern as it is
            } else if (c == '|') {
                branches.emplace_back();
            } else if (c == ')') {
                // The lookbehind has to close right after the group. "(?<=(a|bc)d)" has more to
                // match after it, so it is left alone.
                ok = j + 1 < pattern.size() && pattern[j + 1] == ')';
                break;
            } else {
                branches.back().push_back(c);
            }
            ++j;
        }
        // With a single branch there is nothing to split. Only the opening parenthesis is copied,
        // so the scan goes on inside this lookbehind and can still rewrite a later one.
        if (!ok || branches.size() < 2) {
            out.push_back(pattern[i++]);
            continue;
        }
        out += "(?|";
        // Example: "(?<=(a|bc))x" gives the branches "a" and "bc" and becomes
        // "(?|(?<=(a))|(?<=(bc)))x".
        for (size_t b = 0; b < branches.size(); ++b) out += (b ? "|(?<=(" : "(?<=(") + branches[b] + "))";
        out += ")";
        // j stands on the group's closing parenthesis and j + 1 on the lookbehind's, so copying
        // resumes after both.
        i = j + 2;
        changed = true;
    }
    if (!changed) return std::nullopt;
    return out;
}

}  // namespace

const RegexGroup& RegexMatch::Group(size_t number) const {
    return number < groups.size() ? groups[number] : EmptyGroup();
}

// Several groups may share a name, so the first pass looks for one that took part in the match.
// The second pass runs when none did and returns the first group of that name, which is then
// unsuccessful.
const RegexGroup& RegexMatch::Group(std::string_view name) const {
    for (const auto& [groupName, number] : names)
        if (groupName == name && number < groups.size() && groups[number].success) return groups[number];
    for (const auto& [groupName, number] : names)
        if (groupName == name) return Group(number);
    return EmptyGroup();
}

Regex::Regex(std::string_view pattern, RegexOptions options) {
    std::string error;
    if (!Compile(pattern, options, &error)) throw std::invalid_argument(error);
}

std::optional<Regex> Regex::TryCreate(std::string_view pattern, RegexOptions options, std::string* error) {
    // The half-built object stays local, so a failed compilation never hands out a Regex without
    // code.
    Regex regex;
    std::string message;
    if (!regex.Compile(pattern, options, &message)) {
        if (error) *error = std::move(message);
        return std::nullopt;
    }
    return regex;
}

bool Regex::Compile(std::string_view pattern, RegexOptions options, std::string* error) {
    // UCP makes classes such as \w and \d follow Unicode properties. MATCH_INVALID_UTF lets a text
    // with broken bytes be searched instead of failing the call; the pattern itself must still be
    // valid UTF-8.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (HasOption(options, RegexOptions::IgnoreCase)) flags |= PCRE2_CASELESS;
    if (HasOption(options, RegexOptions::Singleline)) flags |= PCRE2_DOTALL;
    if (HasOption(options, RegexOptions::Multiline)) flags |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &errorCode,
                                     &errorOffset, nullptr);
    if (!code && errorCode == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH) {
        // If the rewritten pattern fails too, its error is dropped: the message below quotes the
        // pattern as the caller wrote it, and only the first offset fits that text.
        if (std::optional<std::string> split = SplitLookbehinds(pattern)) {
            int retryCode = 0;
            PCRE2_SIZE retryOffset = 0;
            code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(split->data()), split->size(), flags, &retryCode,
                                 &retryOffset, nullptr);
        }
    }
    if (!code) {
        *error = "invalid regular expression \"" + std::string(pattern) + "\" at offset " +
                 std::to_string(errorOffset) + ": " + ErrorText(errorCode);
        return false;
    }
    auto compiled = std::make_shared<Code>();
    compiled->code = code;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &compiled->captureCount);
    uint32_t nameCount = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount; ++i) {
        PCRE2_SPTR entry = table + size_t(i) * entrySize;
        // Each name table entry holds the group number in two bytes, high byte first, then the
        // zero-terminated name. Bytes 0 and 3 followed by "year" give group 3 named "year".
        size_t number = (size_t(entry[0]) << 8) | entry[1];
        compiled->names.emplace_back(reinterpret_cast<const char*>(entry + 2), number);
    }
    // The members are set only after everything succeeded, so a failure leaves the object as it
    // was.
    _pattern = std::string(pattern);
    _code = std::move(compiled);
    return true;
}

// Searches from start but passes PCRE2 the whole text, so lookbehinds and "^" still see what comes
// before start. Needs a successful Compile, since _code is used unchecked. out is written only
// when a match is found.
int Regex::Find(std::string_view text, size_t start, uint32_t flags, RegexMatch& out) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(_code->code, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    if (!data || !context) {
        // Either of the two may be the one that failed; both free functions accept null.
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        Log::Error("Regex: out of memory");
        return -1;
    }
    // The limit applies to one search, so FindAll gets a fresh allowance for each step.
    pcre2_set_match_limit(context, _matchLimit);
    int rc =
        pcre2_match(_code->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, flags, data, context);
    int result = 0;
    // The match data was sized from the pattern, so there is room for every group's pair of
    // offsets.
    if (rc >= 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        out = RegexMatch{};
        out.success = true;
        out.groups.resize(size_t(_code->captureCount) + 1);
        for (size_t g = 0; g < out.groups.size(); ++g) {
            PCRE2_SIZE from = ovector[2 * g], to = ovector[2 * g + 1];
            // A skipped group keeps its defaults: success false and an empty value.
            if (from == PCRE2_UNSET || to < from) continue;  // to < from: \K in a lookaround
            out.groups[g] = RegexGroup{true, from, to - from, std::string(text.substr(from, to - from))};
        }
        out.index = out.groups[0].index;
        out.length = out.groups[0].length;
        out.value = out.groups[0].value;
        out.names = _code->names;
        result = 1;
    } else if (rc != PCRE2_ERROR_NOMATCH) {
        Log::Error("Regex: matching \"" + _pattern + "\" failed: " + ErrorText(rc));
        result = -1;
    }
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
    return result;
}

bool Regex::FindAll(std::string_view text, std::vector<RegexMatch>& out) const {
    size_t start = 0;
    uint32_t flags = 0;
    // The end of the text is included because an empty match is possible there. Example: "a*" on
    // "baac" gives "" at 0, "aa" at 1, "" at 3 and "" at 4.
    while (start <= text.size()) {
        RegexMatch match;
        int rc = Find(text, start, flags, match);
        // out keeps the matches found before the error; the callers discard them rather than act
        // on a partial result.
        if (rc < 0) return false;
        if (rc == 0) {
            if (flags == 0) break;
            // No non-empty match where the empty one was: move on by one character.
            start = NextCharacter(text, start);
            flags = 0;
            continue;
        }
        start = match.index + match.length;
        // After an empty match the next search starts at the same place, so it must be anchored
        // there and not empty; otherwise the same match would return forever.
        flags = match.length == 0 ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        out.push_back(std::move(match));
    }
    return true;
}

bool Regex::IsMatch(std::string_view text) const {
    RegexMatch match;
    return Find(text, 0, 0, match) == 1;
}

RegexMatch Regex::Match(std::string_view text, size_t start) const {
    RegexMatch match;
    // A start beyond the text is answered here, as PCRE2 would report it as an error and Find
    // would log it.
    if (start > text.size() || Find(text, start, 0, match) != 1) return RegexMatch{};
    return match;
}

std::vector<RegexMatch> Regex::Matches(std::string_view text) const {
    std::vector<RegexMatch> matches;
    if (!FindAll(text, matches)) matches.clear();
    return matches;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Expands a replacement template for one match.
void AppendReplacement(std::string& out, std::string_view replacement, const RegexMatch& match) {
    const size_t groupCount = match.groups.size();
    for (size_t i = 0; i < replacement.size(); ++i) {
        char c = replacement[i];
        if (c != '$' || i + 1 == replacement.size()) {
            out.push_back(c);
            continue;
        }
        char next = replacement[i + 1];
        if (next == '$') {
            out.push_back('$');
            ++i;
        } else if (next == '&') {
            out.append(match.value);
            ++i;
        } else if (IsDigit(next)) {
            // The longest number (up to two digits) that names a group; else the dollar is plain text.
            size_t number = size_t(next - '0');
            size_t used = 1;
            if (i + 2 < replacement.size() && IsDigit(replacement[i + 2])) {
                size_t two = number * 10 + size_t(replacement[i + 2] - '0');
                // With groups 0 to 2, "$12" fails this test, so group 1 is inserted and the "2"
                // follows as plain text.
                if (two < groupCount) {
                    number = two;
                    used = 2;
                }
            }
            if (number < groupCount) {
                out.append(match.groups[number].value);
                i += used;
            } else {
                // Only the dollar is written and i stays on it, so the following characters are
                // copied as ordinary text by the next rounds.
                out.push_back('$');
            }
        } else if (next == '{') {
            size_t close = replacement.find('}', i + 2);
            if (close == std::string_view::npos) {
                out.push_back('$');
                continue;
            }
            std::string_view name = replacement.substr(i + 2, close - i - 2);
            // At most three digits are read as a number, which keeps std::stoul from overflowing.
            // Longer digit strings go through the name lookup.
            bool numeric = !name.empty() && name.size() <= 3 &&
                           std::all_of(name.begin(), name.end(), [](char d) { return IsDigit(d); });
            const RegexGroup* group = nullptr;
            if (numeric) {
                size_t number = std::stoul(std::string(name));
                if (number < groupCount) group = &match.groups[number];
            } else {
                for (const auto& [groupName, number] : match.names)
                    if (groupName == name) group = &match.Group(name);
            }
            // A group that exists but took no part inserts nothing, whereas an unknown one such as
            // "${}" stays in the output as written.
            if (group) {
                out.append(group->value);
                i = close;
            } else {
                out.push_back('$');
            }
        } else {
            out.push_back('$');
        }
    }
}

}  // namespace

// The template is expanded per match through the evaluator overload. Inserted text is not scanned
// again, so a dollar sign in a captured value stays plain.
std::string Regex::Replace(std::string_view text, std::string_view replacement) const {
    return Replace(text, [&](const RegexMatch& match) {
        std::string out;
        AppendReplacement(out, replacement, match);
        return out;
    });
}

std::string Regex::Replace(std::string_view text,
                           const std::function<std::string(const RegexMatch&)>& evaluator) const {
    std::vector<RegexMatch> matches;
    if (!FindAll(text, matches)) return std::string(text);  // the error is logged; the text stays whole
    std::string out;
    size_t last = 0;
    for (const RegexMatch& match : matches) {
        out.append(text.substr(last, match.index - last));
        out.append(evaluator(match));
        last = match.index + match.length;
    }
    out.append(text.substr(last));
    return out;
}

// Example: splitting "a,b," on "," gives "a", "b" and ""; on "(,)" it gives "a", ",", "b", "," and
// "". Without a match, or after a matching error, the whole text is the only piece.
std::vector<std::string> Regex::Split(std::string_view text) const {
    std::vector<RegexMatch> matches;
    if (!FindAll(text, matches) || matches.empty()) return {std::string(text)};
    std::vector<std::string> pieces;
    size_t last = 0;
    for (const RegexMatch& match : matches) {
        pieces.emplace_back(text.substr(last, match.index - last));
        for (size_t g = 1; g < match.groups.size(); ++g)
            if (match.groups[g].success) pieces.push_back(match.groups[g].value);
        last = match.index + match.length;
    }
    pieces.emplace_back(text.substr(last));
    return pieces;
}

std::string Regex::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Letters and digits must stay bare, since a backslash could give them a meaning, as in
        // \d. Bytes from 0x80 up belong to multi-byte characters and are copied unchanged.
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || u >= 0x80) {
            out.push_back(c);
        } else if (u < 0x20 || u == 0x7F) {
            char buffer[8];
            // A line feed becomes \x{0a}: six characters and the terminator, which fit the buffer.
            std::snprintf(buffer, sizeof buffer, "\\x{%02x}", u);
            out.append(buffer);
        } else {
            // A backslash before any other ASCII character always stands for that character.
            out.push_back('\\');
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace engine
