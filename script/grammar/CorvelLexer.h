#pragma once
// The script language's lexer: cuts a UTF-16 script text into tokens of every channel, one call at a time.
// It never fails: a character that no rule of the current mode takes is reported on the error output and
// dropped.

#include "script/grammar/Token.h"

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace script {

// The process's standard error stream, where the lexer and the parser report by default.
std::ostream* StandardError();

class CorvelLexer {
public:
    enum Mode : int32_t { DEFAULT_MODE = 0, DIRECTIVE_MODE = 1, DIRECTIVE_TEXT = 2 };

    // The text must outlive the lexer and its tokens. Diagnostics go to `errorOutput` (standard error by
    // default; null silences them).
    explicit CorvelLexer(std::u16string_view input, std::ostream* errorOutput = StandardError());

    // The next token of whatever channel; after the last character, the end-of-input token, again and again.
    Token NextToken();
    // The same, written into `t`.
    void Next(Token& t);
    // The next default-channel token (or the end-of-input token), written into `t`; the hidden tokens
    // before it are read and numbered, and not written anywhere.
    void NextVisible(Token& t);

    Mode CurrentMode() const { return _mode; }
    int32_t DroppedCharacters() const { return _dropped; }
    std::u16string_view Input() const { return _input; }

private:
    struct Match {
        int32_t length = 0;
        int32_t type = 0;
        int32_t channel = DEFAULT_CHANNEL;
        int32_t mode = -1;  // mode for the next token, -1 to stay
    };

    template <bool visibleOnly> void Read(Token& t);
    Match MatchDefault() const;
    Match MatchDirective() const;
    Match MatchDirectiveText() const;

    // Each returns the number of code units matched from `at`, 0 when the rule does not match there.
    int32_t IdentifierOrKeywordAt(size_t at) const;
    int32_t IdentifierStartAt(size_t at) const;
    int32_t IdentifierPartAt(size_t at) const;
    int32_t UnicodeEscapeAt(size_t at) const;
    int32_t EscapeAt(size_t at) const;
    int32_t IntegerSuffixAt(size_t at) const;
    int32_t ExponentAt(size_t at) const;
    int32_t DigitsAt(size_t at) const;
    int32_t NewLineAt(size_t at) const;
    Match NumberAt(size_t at) const;

    size_t FindCommentEnd(size_t from) const;
    char16_t At(size_t i) const { return i < _input.size() ? _input[i] : char16_t(0xFFFF); }
    bool Has(size_t i) const { return i < _input.size(); }
    void Advance(int32_t length);
    void ReportDropped();

    std::u16string_view _input;
    std::ostream* _errors;
    size_t _pos = 0;
    int32_t _line = 1;
    int32_t _column = 0;
    int32_t _tokenIndex = 0;
    int32_t _dropped = 0;
    Mode _mode = DEFAULT_MODE;
    // The last search for "*/": from `_searchFrom` the first one starts at `_searchFound` (npos: none), so
    // a text full of unclosed "/*" is searched once, not once per "/*".
    mutable size_t _searchFrom = std::u16string_view::npos;
    mutable size_t _searchFound = std::u16string_view::npos;
};

// Token type of a keyword spelled exactly as `word`, or 0.
int32_t KeywordType(std::u16string_view word);

}  // namespace script
