#pragma once
// Regular expressions (PCRE2, UTF-8, Unicode classes) compiled once and matched under a step limit, so a
// pattern from data cannot hang the game. Positions and lengths are byte offsets into the UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RegexOptions : uint32_t {
    None = 0,
    IgnoreCase = 1,
    Singleline = 2,  // "." also matches a line break
    Multiline = 4,   // "^" and "$" also match at line breaks
};

constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) { return RegexOptions(uint32_t(a) | uint32_t(b)); }
constexpr bool HasOption(RegexOptions set, RegexOptions option) { return (uint32_t(set) & uint32_t(option)) != 0; }

struct RegexGroup {
    bool success = false;  // false for a group that took no part in the match
    size_t index = 0;
    size_t length = 0;
    std::string value;
};

struct RegexMatch {
    bool success = false;
    size_t index = 0;
    size_t length = 0;
    std::string value;
    std::vector<RegexGroup> groups;                     // groups[0] is the whole match
    std::vector<std::pair<std::string, size_t>> names;  // group name -> number

    // An unsuccessful empty group for a number or name that does not exist.
    const RegexGroup& Group(size_t number) const;
    const RegexGroup& Group(std::string_view name) const;
};

class Regex {
public:
    static constexpr uint32_t DEFAULT_MATCH_LIMIT = 1'000'000;

    // Throws std::invalid_argument with PCRE2's message for an invalid pattern.
    explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::None);
    // nullopt and the message in *error for an invalid pattern.
    static std::optional<Regex> TryCreate(std::string_view pattern, RegexOptions options = RegexOptions::None,
                                          std::string* error = nullptr);

    const std::string& Pattern() const { return _pattern; }
    // Steps a single search may take; a search that needs more logs an error and finds nothing.
    void SetMatchLimit(uint32_t limit) { _matchLimit = limit; }

    bool IsMatch(std::string_view text) const;
    // The first match at or after start.
    RegexMatch Match(std::string_view text, size_t start = 0) const;
    std::vector<RegexMatch> Matches(std::string_view text) const;
    // Replaces every match. The replacement may use $0 to $99, ${number}, ${name}, $& and $$; other
    // dollar signs stand for themselves.
    std::string Replace(std::string_view text, std::string_view replacement) const;
    std::string Replace(std::string_view text, const std::function<std::string(const RegexMatch&)>& evaluator) const;
    // The pieces between matches, with the text of the capture groups of each match in between.
    std::vector<std::string> Split(std::string_view text) const;

    // The text with every pattern character escaped, to be matched literally.
    static std::string Escape(std::string_view text);

private:
    struct Code;
    Regex() = default;
    bool Compile(std::string_view pattern, RegexOptions options, std::string* error);
    // Every match from the start; false (logged) when the match limit or another matching error struck.
    bool FindAll(std::string_view text, std::vector<RegexMatch>& out) const;
    // 1: found, 0: none, -1: error (logged).
    int Find(std::string_view text, size_t start, uint32_t flags, RegexMatch& out) const;

    std::string _pattern;
    std::shared_ptr<Code> _code;
    uint32_t _matchLimit = DEFAULT_MATCH_LIMIT;
};

}  // namespace engine
