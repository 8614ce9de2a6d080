#pragma once
// Tokens of the script language: type numbers, channels, and the token record the lexer hands out.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace script {

namespace tok {
// Token type numbers. NULL_ stands for the keyword "null" (symbolic name NULL), TOKEN_EOF for the end of input.
enum Type : int32_t {
    TOKEN_EOF = -1,
    BYTE_ORDER_MARK = 1,
    SINGLE_LINE_DOC_COMMENT,
    DELIMITED_DOC_COMMENT,
    SINGLE_LINE_COMMENT,
    DELIMITED_COMMENT,
    WHITESPACES,
    SHARP,
    ARGLIST,
    AS,
    BOOL,
    BREAK,
    BY,
    BYTE,
    CASE,
    CHAR,
    CONTINUE,
    DECIMAL,
    DEFAULT,
    DO,
    DOUBLE,
    ELSE,
    FALSE,
    FIXED,
    FLOAT,
    FOR,
    FOREACH,
    IF,
    IN,
    INT,
    IS,
    LONG,
    NEW,
    NULL_,
    OBJECT,
    OUT,
    REF,
    RETURN,
    SBYTE,
    SELECT,
    SHORT,
    STRING,
    SWITCH,
    TRUE,
    TYPEOF,
    UINT,
    ULONG,
    USHORT,
    USING,
    VAR,
    FUNCTION,
    VOID,
    WHEN,
    WHERE,
    WHILE,
    IDENTIFIER,
    LITERAL_ACCESS,
    INTEGER_LITERAL,
    HEX_INTEGER_LITERAL,
    REAL_LITERAL,
    HUGENUMBER_LITERAL,
    CHARACTER_LITERAL,
    REGULAR_STRING,
    VERBATIUM_STRING,
    OPEN_BRACE,
    CLOSE_BRACE,
    OPEN_BRACKET,
    CLOSE_BRACKET,
    OPEN_PARENS,
    CLOSE_PARENS,
    DOT,
    COMMA,
    COLON,
    SEMICOLON,
    PLUS,
    MINUS,
    STAR,
    DIV,
    PERCENT,
    AMP,
    BITWISE_OR,
    CARET,
    BANG,
    TILDE,
    ASSIGNMENT,
    LT,
    GT,
    INTERR,
    DOUBLE_COLON,
    OP_COALESCING,
    OP_INC,
    OP_DEC,
    OP_AND,
    OP_OR,
    OP_PTR,
    OP_EQ,
    OP_NE,
    OP_LE,
    OP_GE,
    OP_ADD_ASSIGNMENT,
    OP_SUB_ASSIGNMENT,
    OP_MULT_ASSIGNMENT,
    OP_DIV_ASSIGNMENT,
    OP_MOD_ASSIGNMENT,
    OP_AND_ASSIGNMENT,
    OP_OR_ASSIGNMENT,
    OP_XOR_ASSIGNMENT,
    OP_LEFT_SHIFT,
    OP_LEFT_SHIFT_ASSIGNMENT,
    // 109 to 117 are never produced.
    DIRECTIVE_WHITESPACES = 118,
    DIGITS,
    DEFINE,
    UNDEF,
    ELIF,
    ENDIF,
    LINE,
    ERROR,
    WARNING,
    REGION,
    ENDREGION,
    PRAGMA,
    DIRECTIVE_HIDDEN,
    CONDITIONAL_SYMBOL,
    DIRECTIVE_NEW_LINE,
    TEXT,
    // 134 is never produced either.
    MAX_TOKEN_TYPE = 134,
};
static_assert(WHILE == 54 && VERBATIUM_STRING == 63 && OP_LEFT_SHIFT_ASSIGNMENT == 108 && TEXT == 133);
}  // namespace tok

// Channel 0 is what the parser sees; the others hold blanks, comments and the rest of directive lines.
enum Channel : int32_t {
    DEFAULT_CHANNEL = 0,
    WHITESPACE_CHANNEL = 1,
    COMMENTS_CHANNEL = 2,
    DIRECTIVE_CHANNEL = 3,
};

struct Token;

// The text of a token, 8 bytes: the script text from the token's start to its stop, read through a pointer
// to its first character; or, for the end-of-input token and the tokens the parser makes up while repairing
// an error, a text of its own, through a pointer (tagged with the low bit) to a view of it. It reads the
// length from the token it belongs to, so it is only ever a token's member: read it as a string view.
class TokenText {
public:
    constexpr TokenText() = default;
    operator std::u16string_view() const { return View(); }
    std::u16string_view View() const;
    bool empty() const { return View().empty(); }
    size_t size() const { return View().size(); }

private:
    friend struct Token;
    TokenText(const TokenText&) = default;
    TokenText& operator=(const TokenText&) = default;

    uintptr_t _bits = 0;
};

// One token, 32 bytes (a parse tree keeps one for every token the parser sees). Its text is in the script
// text (or, for a token made up while repairing an error, in the parser's own storage; for the
// end-of-input token, static), so the text must outlive the token.
struct Token {
    TokenText text;  // first: the text finds its token at its own address
    int16_t type = tok::TOKEN_EOF;
    int16_t channel = DEFAULT_CHANNEL;
    int32_t line = 1;         // 1-based, advances on U+000A only
    int32_t column = 0;       // 0-based, in UTF-16 code units
    int32_t start = 0;        // index of the first code unit in the text
    int32_t stop = -1;        // index of the last code unit (start - 1 for the end-of-input token)
    int32_t tokenIndex = -1;  // position among all tokens, hidden ones included; -1 for made-up tokens

    // The text is the script's from `start` to `stop`, beginning at `first`.
    void SetText(const char16_t* first) { text._bits = reinterpret_cast<uintptr_t>(first); }
    // The text is `own`, which outlives the token.
    void SetOwnText(const std::u16string_view* own) { text._bits = reinterpret_cast<uintptr_t>(own) | 1; }
};
static_assert(sizeof(Token) == 32);
static_assert(std::is_standard_layout_v<Token> && offsetof(Token, text) == 0);
static_assert(alignof(std::u16string_view) > 1 && alignof(char16_t) > 1);

inline std::u16string_view TokenText::View() const {
    if (_bits & 1) return *reinterpret_cast<const std::u16string_view*>(_bits - 1);
    // The first member of its token, which it is pointer-interconvertible with.
    const Token& token = *reinterpret_cast<const Token*>(this);
    if (_bits == 0) return {};
    return {reinterpret_cast<const char16_t*>(_bits), static_cast<size_t>(token.stop - token.start + 1)};
}

}  // namespace script
