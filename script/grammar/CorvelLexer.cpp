/*
 * Cuts UTF-16 script text into tokens by hand-written longest-match rules, one call at a time.
 * Read drives it: it takes runs of blanks itself, otherwise asks the matcher of the current mode
 * for a length, type, channel and next mode, then writes the token and moves the position, line
 * and column. The matchers and the "...At" helpers are const and only measure, so a rule can be
 * tried and given up without undoing anything. A length of 0 means that no rule applies, and Read
 * then reports and drops one code unit. A '#' switches to the directive modes, and a line end
 * switches back.
 */
#include "script/grammar/CorvelLexer.h"

#include "script/grammar/UnicodeClasses.h"
#include "script/grammar/Utf.h"

#include <cstdio>
#include <iostream>

namespace script {

// Lets the header use the stream as a default argument while it includes only <iosfwd>.
std::ostream* StandardError() { return &std::cerr; }

namespace {

bool IsHex(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

struct Keyword {
    std::u16string_view word;
    int32_t type;
};

// Each word must start with '_' or 'a' to 'z', since KeywordIndex files it under that letter.
// KeywordType also refuses words outside 2 to 9 characters, the lengths of "as" and "__arglist",
// so a longer keyword needs that limit raised too.
constexpr Keyword KEYWORDS[] = {{u"__arglist", tok::ARGLIST}, {u"as", tok::AS},           {u"bool", tok::BOOL},
                                {u"break", tok::BREAK},       {u"by", tok::BY},           {u"byte", tok::BYTE},
                                {u"case", tok::CASE},         {u"char", tok::CHAR},       {u"continue", tok::CONTINUE},
                                {u"decimal", tok::DECIMAL},   {u"default", tok::DEFAULT}, {u"do", tok::DO},
                                {u"double", tok::DOUBLE},     {u"else", tok::ELSE},       {u"false", tok::FALSE},
                                {u"fixed", tok::FIXED},       {u"float", tok::FLOAT},     {u"for", tok::FOR},
                                {u"foreach", tok::FOREACH},   {u"if", tok::IF},           {u"in", tok::IN},
                                {u"int", tok::INT},           {u"is", tok::IS},           {u"long", tok::LONG},
                                {u"new", tok::NEW},           {u"null", tok::NULL_},      {u"object", tok::OBJECT},
                                {u"out", tok::OUT},           {u"ref", tok::REF},         {u"return", tok::RETURN},
                                {u"sbyte", tok::SBYTE},       {u"select", tok::SELECT},   {u"short", tok::SHORT},
                                {u"string", tok::STRING},     {u"switch", tok::SWITCH},   {u"true", tok::TRUE},
                                {u"typeof", tok::TYPEOF},     {u"uint", tok::UINT},       {u"ulong", tok::ULONG},
                                {u"ushort", tok::USHORT},     {u"using", tok::USING},     {u"var", tok::VAR},
                                {u"function", tok::FUNCTION}, {u"void", tok::VOID},       {u"when", tok::WHEN},
                                {u"where", tok::WHERE},       {u"while", tok::WHILE}};

// The keywords by first letter ('_' and 'a' to 'z'), each letter's in table order.
struct KeywordIndex {
    // MOST bounds how many keywords may share a first letter; 'f' has the most now, with six. The
    // index is built during compilation, so a ninth word under one letter would write past its row
    // and stop the build rather than corrupt memory.
    static constexpr int LETTERS = 27, MOST = 8;
    uint8_t count[LETTERS] = {};
    uint8_t entries[LETTERS][MOST] = {};
    // '_' maps to 0, 'a' to 1 and 'z' to 26. Any other character gives an index outside the rows,
    // so callers test the range first.
    static constexpr int Letter(char16_t c) { return c == '_' ? 0 : c - 'a' + 1; }
    constexpr KeywordIndex() {
        for (size_t i = 0; i < sizeof KEYWORDS / sizeof KEYWORDS[0]; ++i) {
            int l = Letter(KEYWORDS[i].word[0]);
            // Entries are positions in KEYWORDS held in one byte, which limits the table to 256
            // words.
            entries[l][count[l]++] = static_cast<uint8_t>(i);
        }
    }
};
constexpr KeywordIndex KEYWORD_INDEX;

}  // namespace

int32_t KeywordType(std::u16string_view word) {
    // Most ordinary names end here or at an empty or short letter row, before a string comparison
    // is made. The match is case-sensitive, and 0 for "not a keyword" relies on no keyword having
    // token type 0.
    if (word.size() < 2 || word.size() > 9) return 0;
    char16_t first = word[0];
    if (!((first >= 'a' && first <= 'z') || first == '_')) return 0;
    int letter = KeywordIndex::Letter(first);
    for (int i = 0; i < KEYWORD_INDEX.count[letter]; ++i) {
        const Keyword& k = KEYWORDS[KEYWORD_INDEX.entries[letter][i]];
        if (k.word == word) return k.type;
    }
    return 0;
}

CorvelLexer::CorvelLexer(std::u16string_view input, std::ostream* errorOutput) : _input(input), _errors(errorOutput) {}

int32_t CorvelLexer::NewLineAt(size_t at) const {
    char16_t c = At(at);
    // "\r\n" is tested first so that the pair counts as one line end; otherwise a directive would
    // end at '\r' and leave '\n' behind as a separate blank.
    if (c == '\r' && At(at + 1) == '\n') return 2;
    // At gives 0xFFFF past the end, a value that the text itself may also contain, so Has decides
    // whether there is a character here at all.
    return Has(at) && unicode::IsNewLine(c) ? 1 : 0;
}

int32_t CorvelLexer::UnicodeEscapeAt(size_t at) const {
    if (At(at) != '\\') return 0;
    char16_t kind = At(at + 1);
    // 'u' needs exactly four hex digits and 'U' exactly eight, so a match is 6 or 10 units long.
    // The digits need no bounds check, because the 0xFFFF that At gives past the end is not a hex
    // digit.
    int digits = kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
    if (digits == 0) return 0;
    for (int i = 0; i < digits; ++i)
        if (!IsHex(At(at + 2 + i))) return 0;
    return 2 + digits;
}

// SimpleEscapeSequence | HexEscapeSequence | UnicodeEscapeSequence, at a backslash.
int32_t CorvelLexer::EscapeAt(size_t at) const {
    if (At(at) != '\\') return 0;
    switch (At(at + 1)) {
        case '\'':
        case '"':
        case '\\':
        case '0':
        case 'a':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case 'v': return 2;
        case 'x': {
            // Takes one to four digits and leaves the rest as ordinary text: "\x41g" matches 4
            // units, and "\x" with no digit after it matches nothing.
            int32_t n = 0;
            while (n < 4 && IsHex(At(at + 2 + n))) ++n;
            return n > 0 ? 2 + n : 0;
        }
        default: return UnicodeEscapeAt(at);
    }
}

int32_t CorvelLexer::IdentifierStartAt(size_t at) const {
    if (!Has(at)) return 0;
    char16_t c = _input[at];
    // An escape is accepted by its form alone; the character it spells is not decoded here.
    if (c == '\\') return UnicodeEscapeAt(at);
    return unicode::IsIdentifierStart(c) ? 1 : 0;
}

int32_t CorvelLexer::IdentifierPartAt(size_t at) const {
    if (!Has(at)) return 0;
    char16_t c = _input[at];
    if (c == '\\') return UnicodeEscapeAt(at);
    return unicode::IsIdentifierPart(c) ? 1 : 0;
}

int32_t CorvelLexer::IdentifierOrKeywordAt(size_t at) const {
    int32_t n = IdentifierStartAt(at);
    if (n == 0) return 0;
    size_t p = at + n;
    // Plain ASCII parts take the fast path; anything else goes through the class tests.
    while (p < _input.size()) {
        char16_t c = _input[p];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/') {
            ++p;
            continue;
        }
        int32_t part = IdentifierPartAt(p);
        if (part == 0) break;
        // A part can be more than one unit long, since a Unicode escape adds 6 or 10 at once.
        p += part;
    }
    return static_cast<int32_t>(p - at);
}

int32_t CorvelLexer::IntegerSuffixAt(size_t at) const {
    char16_t a = At(at), b = At(at + 1);
    bool aL = a == 'l' || a == 'L', aU = a == 'u' || a == 'U';
    bool bL = b == 'l' || b == 'L', bU = b == 'u' || b == 'U';
    // One L and one U combine in either order and either case. The same letter twice does not: in
    // "10LL" only the first L is suffix, and the second starts the next token.
    if ((aL && bU) || (aU && bL)) return 2;
    return aL || aU ? 1 : 0;
}

int32_t CorvelLexer::DigitsAt(size_t at) const {
    size_t p = at;
    while (p < _input.size() && IsDigit(_input[p])) ++p;
    return static_cast<int32_t>(p - at);
}

int32_t CorvelLexer::ExponentAt(size_t at) const {
    char16_t e = At(at);
    if (e != 'e' && e != 'E') return 0;
    size_t p = at + 1;
    if (At(p) == '+' || At(p) == '-') ++p;
    int32_t d = DigitsAt(p);
    // A letter or sign with no digit after it is no exponent, so "e+" gives 0 and stays for the
    // next token, while "e+5" gives 3.
    return d > 0 ? static_cast<int32_t>(p + d - at) : 0;
}

// Number rules that start with a digit (or, for REAL_LITERAL, a dot); longest match, rule order on ties:
// LITERAL_ACCESS, INTEGER_LITERAL, HEX_INTEGER_LITERAL, REAL_LITERAL, HUGENUMBER_LITERAL.
CorvelLexer::Match CorvelLexer::NumberAt(size_t at) const {
    Match best;
    // Only a strictly longer match replaces the best one, so on equal length the rule offered
    // first wins. The order of the offer calls below is therefore the rule priority.
    auto offer = [&best](int32_t length, int32_t type) {
        if (length > best.length) {
            best.length = length;
            best.type = type;
        }
    };
    auto isRealSuffix = [](char16_t c) { return c == 'f' || c == 'F' || c == 'd' || c == 'D' || c == 'm' || c == 'M'; };
    int32_t d = DigitsAt(at);
    if (d > 0) {
        int32_t suffix = IntegerSuffixAt(at + d);
        size_t dot = at + d + suffix;
        // Member access on a number is a single token: "10.ToString" is 11 units of
        // LITERAL_ACCESS. For "1.5" no name starts after the dot, so this rule offers nothing and
        // the real-number rule takes it.
        if (At(dot) == '.') {
            size_t name = dot + 1;
            // The '@' is stepped over only when a name really starts behind it; "3.@if" then
            // matches 5 units.
            if (At(name) == '@' && IdentifierStartAt(name + 1) > 0) ++name;
            int32_t ident = IdentifierOrKeywordAt(name);
            if (ident > 0) offer(static_cast<int32_t>(name + ident - at), tok::LITERAL_ACCESS);
        }
        offer(d + suffix, tok::INTEGER_LITERAL);
        if (_input[at] == '0' && (At(at + 1) == 'x' || At(at + 1) == 'X')) {
            size_t p = at + 2;
            while (p < _input.size() && IsHex(_input[p])) ++p;
            // At least one hex digit is required, so a bare "0x" falls back to the integer "0"
            // followed by a name. "0x1FUL" has p at 4 and a suffix of 2, which makes 6 and beats
            // the integer match of 1.
            if (p > at + 2) offer(static_cast<int32_t>(p + IntegerSuffixAt(p) - at), tok::HEX_INTEGER_LITERAL);
        }
    }
    // REAL_LITERAL, first form: [0-9]* '.' [0-9]+ ExponentPart? [FfDdMm]?
    if (At(at + d) == '.' && IsDigit(At(at + d + 1))) {
        size_t p = at + d + 1;
        p += DigitsAt(p);
        // Remembered before the exponent and suffix are added, because the '#' form must follow
        // the fraction digits directly. In "12.34#5" the fraction ends at 5, so REAL_LITERAL
        // offers 5 and HUGENUMBER_LITERAL offers 5 + 1 + 1 = 7 and wins.
        size_t afterFraction = p;
        p += ExponentAt(p);
        if (isRealSuffix(At(p))) ++p;
        offer(static_cast<int32_t>(p - at), tok::REAL_LITERAL);
        // HUGENUMBER_LITERAL: [0-9]+ '.' [0-9]+ '#' [0-9]+
        if (d > 0 && At(afterFraction) == '#') {
            int32_t e = DigitsAt(afterFraction + 1);
            if (e > 0) offer(static_cast<int32_t>(afterFraction + 1 + e - at), tok::HUGENUMBER_LITERAL);
        }
    }
    // REAL_LITERAL, second form: [0-9]+ ([FfDdMm] | ExponentPart [FfDdMm]?)
    if (d > 0) {
        size_t p = at + d;
        // Suffix and exponent letters do not overlap, so at most one branch applies: "1f" gives 2,
        // and "1e3f" gives 1 + 2 + 1 = 4.
        if (isRealSuffix(At(p))) {
            offer(d + 1, tok::REAL_LITERAL);
        } else if (int32_t e = ExponentAt(p); e > 0) {
            p += e;
            if (isRealSuffix(At(p))) ++p;
            offer(static_cast<int32_t>(p - at), tok::REAL_LITERAL);
        }
    }
    return best;
}

size_t CorvelLexer::FindCommentEnd(size_t from) const {
    // An earlier answer holds for each start between the old start and the position found. If a
    // search from 2 found 10, one from 5 also gives 10, but one from 11 must search again. When
    // nothing was found, no later start can find anything either. The two fields are written even
    // though the method is const.
    if (_searchFrom != std::u16string_view::npos && from >= _searchFrom &&
        (_searchFound == std::u16string_view::npos || from <= _searchFound))
        return _searchFound;
    _searchFrom = from;
    _searchFound = _input.find(u"*/", from);
    return _searchFound;
}

// Matches one token at _pos in ordinary script text; _pos must be inside the input. An empty Match
// tells Read that no rule fits. Cases that leave the switch by break still get the number, blank
// and name tests after it.
CorvelLexer::Match CorvelLexer::MatchDefault() const {
    const size_t p = _pos;
    const char16_t c = _input[p];
    auto fixed = [](int32_t length, int32_t type) {
        Match m;
        m.length = length;
        m.type = type;
        return m;
    };
    // The commonest start first: a plain ASCII name or keyword (Read takes the blanks).
    using namespace unicode;
    const size_t size = _input.size();
    if (c < 128 && ((ASCII.bits[c] & A_LETTER) || c == '_' || c == '$')) {
        size_t q = p + 1;
        while (q < size && _input[q] < 128 && (ASCII.bits[_input[q]] & (A_LETTER | A_DIGIT | A_PART_OTHER))) ++q;
        if (q < size && (_input[q] >= 128 || _input[q] == '\\')) q = p + IdentifierOrKeywordAt(p);
        const auto length = static_cast<int32_t>(q - p);
        int32_t keyword = (c >= 'a' && c <= 'z') || c == '_'
                              ? KeywordType(std::u16string_view(_input.data() + p, static_cast<size_t>(length)))
                              : 0;
        return fixed(length, keyword ? keyword : tok::IDENTIFIER);
    }
    switch (c) {
        case 0x00EF:
            // These are the three UTF-8 bytes of a byte order mark, each widened to its own code
            // unit. If the other two do not follow, the character goes on to the name test.
            if (At(p + 1) == 0x00BB && At(p + 2) == 0x00BF) return fixed(3, tok::BYTE_ORDER_MARK);
            break;
        case '/': {
            char16_t n = At(p + 1);
            if (n == '/') {
                size_t q = p + 2;
                while (q < _input.size() && !unicode::IsNewLine(_input[q])) ++q;
                // The line end is not part of the comment; it becomes part of the blank token that
                // follows.
                Match m = fixed(static_cast<int32_t>(q - p),
                                At(p + 2) == '/' ? tok::SINGLE_LINE_DOC_COMMENT : tok::SINGLE_LINE_COMMENT);
                m.channel = COMMENTS_CHANNEL;
                return m;
            }
            if (n == '*') {
                // '/**' .*? '*/' and '/*' .*? '*/': each ends at its first "*/", the doc form searching from
                // after "/**"; the longer wins and the doc form wins a tie.
                size_t plainEnd = FindCommentEnd(p + 2);
                size_t docEnd = At(p + 2) == '*' ? FindCommentEnd(p + 3) : std::u16string_view::npos;
                if (docEnd != std::u16string_view::npos &&
                    (plainEnd == std::u16string_view::npos || docEnd >= plainEnd)) {
                    Match m = fixed(static_cast<int32_t>(docEnd + 2 - p), tok::DELIMITED_DOC_COMMENT);
                    m.channel = COMMENTS_CHANNEL;
                    return m;
                }
                if (plainEnd != std::u16string_view::npos) {
                    Match m = fixed(static_cast<int32_t>(plainEnd + 2 - p), tok::DELIMITED_COMMENT);
                    m.channel = COMMENTS_CHANNEL;
                    return m;
                }
                return fixed(1, tok::DIV);
            }
            if (n == '=') return fixed(2, tok::OP_DIV_ASSIGNMENT);
            return fixed(1, tok::DIV);
        }
        case '#': {
            Match m = fixed(1, tok::SHARP);
            // The '#' itself stays on the default channel, where the parser sees it; the new mode
            // applies from the next token on.
            m.mode = DIRECTIVE_MODE;
            return m;
        }
        case '@':
            if (At(p + 1) == '"') {
                size_t q = p + 2;
                while (q < _input.size()) {
                    if (_input[q] == '"') {
                        // A doubled quote is content and does not close the string: @"a""b" is one
                        // token of 7 units. Backslashes have no special meaning here and line ends
                        // are allowed, which is why Read counts lines inside this token.
                        if (At(q + 1) == '"') {
                            q += 2;
                            continue;
                        }
                        return fixed(static_cast<int32_t>(q + 1 - p), tok::VERBATIUM_STRING);
                    }
                    ++q;
                }
            }
            break;
        case '\'': {
            int32_t body = 0;
            char16_t n = At(p + 1);
            // The body is one escape or one code unit, so a character outside the 16-bit range,
            // being a surrogate pair, does not match. A literal holding the escape \n has a body
            // of 2 and a length of 4.
            if (n == '\\')
                body = EscapeAt(p + 1);
            else if (Has(p + 1) && n != '\'' && !unicode::IsNewLine(n))
                body = 1;
            if (body > 0 && At(p + 1 + body) == '\'') return fixed(body + 2, tok::CHARACTER_LITERAL);
            return {};
        }
        case '"': {
            size_t q = p + 1;
            while (q < _input.size()) {
                char16_t ch = _input[q];
                if (ch == '"') return fixed(static_cast<int32_t>(q + 1 - p), tok::REGULAR_STRING);
                if (ch == '\\') {
                    int32_t e = EscapeAt(q);
                    // A malformed escape, a line end or the end of the text voids the whole
                    // string. Read then drops just the opening quote, and what follows is read as
                    // ordinary script.
                    if (e == 0) return {};
                    // Stepping over the whole escape keeps an escaped quote from ending the
                    // string.
                    q += e;
                    continue;
                }
                if (unicode::IsNewLine(ch)) return {};
                ++q;
            }
            return {};
        }
        case '.':
            if (IsDigit(At(p + 1))) return NumberAt(p);
            return fixed(1, tok::DOT);
        case '{': return fixed(1, tok::OPEN_BRACE);
        case '}': return fixed(1, tok::CLOSE_BRACE);
        case '[': return fixed(1, tok::OPEN_BRACKET);
        case ']': return fixed(1, tok::CLOSE_BRACKET);
        case '(': return fixed(1, tok::OPEN_PARENS);
        case ')': return fixed(1, tok::CLOSE_PARENS);
        case ',': return fixed(1, tok::COMMA);
        case ';': return fixed(1, tok::SEMICOLON);
        case '~': return fixed(1, tok::TILDE);
        case ':': return At(p + 1) == ':' ? fixed(2, tok::DOUBLE_COLON) : fixed(1, tok::COLON);
        case '+':
            if (At(p + 1) == '+') return fixed(2, tok::OP_INC);
            if (At(p + 1) == '=') return fixed(2, tok::OP_ADD_ASSIGNMENT);
            return fixed(1, tok::PLUS);
        case '-':
            if (At(p + 1) == '-') return fixed(2, tok::OP_DEC);
            if (At(p + 1) == '=') return fixed(2, tok::OP_SUB_ASSIGNMENT);
            if (At(p + 1) == '>') return fixed(2, tok::OP_PTR);
            return fixed(1, tok::MINUS);
        case '*': return At(p + 1) == '=' ? fixed(2, tok::OP_MULT_ASSIGNMENT) : fixed(1, tok::STAR);
        case '%': return At(p + 1) == '=' ? fixed(2, tok::OP_MOD_ASSIGNMENT) : fixed(1, tok::PERCENT);
        case '&':
            if (At(p + 1) == '&') return fixed(2, tok::OP_AND);
            if (At(p + 1) == '=') return fixed(2, tok::OP_AND_ASSIGNMENT);
            return fixed(1, tok::AMP);
        case '|':
            if (At(p + 1) == '|') return fixed(2, tok::OP_OR);
            if (At(p + 1) == '=') return fixed(2, tok::OP_OR_ASSIGNMENT);
            return fixed(1, tok::BITWISE_OR);
        case '^': return At(p + 1) == '=' ? fixed(2, tok::OP_XOR_ASSIGNMENT) : fixed(1, tok::CARET);
        case '!': return At(p + 1) == '=' ? fixed(2, tok::OP_NE) : fixed(1, tok::BANG);
        case '=': return At(p + 1) == '=' ? fixed(2, tok::OP_EQ) : fixed(1, tok::ASSIGNMENT);
        case '<':
            if (At(p + 1) == '<')
                return At(p + 2) == '=' ? fixed(3, tok::OP_LEFT_SHIFT_ASSIGNMENT) : fixed(2, tok::OP_LEFT_SHIFT);
            if (At(p + 1) == '=') return fixed(2, tok::OP_LE);
            return fixed(1, tok::LT);
        // Two '>' are never joined here: ">>" comes out as two GT tokens, and ">>=" as GT and
        // OP_GE. The parser's Sempred accepts such a pair only if the token indexes are
        // consecutive.
        case '>': return At(p + 1) == '=' ? fixed(2, tok::OP_GE) : fixed(1, tok::GT);
        case '?': return At(p + 1) == '?' ? fixed(2, tok::OP_COALESCING) : fixed(1, tok::INTERR);
        default: break;
    }
    if (IsDigit(c)) return NumberAt(p);
    if (unicode::IsWhitespace(c) || unicode::IsNewLine(c)) {
        size_t q = p + 1;
        while (q < _input.size() && (unicode::IsWhitespace(_input[q]) || unicode::IsNewLine(_input[q]))) ++q;
        Match m = fixed(static_cast<int32_t>(q - p), tok::WHITESPACES);
        m.channel = WHITESPACE_CHANNEL;
        // A few blanks (U+1680, U+180E, U+3000) lie in the merged letter ranges: a longer name wins.
        if (c >= 0x80 && unicode::IsLetter(c)) {
            int32_t ident = IdentifierOrKeywordAt(p);
            if (ident > m.length) return fixed(ident, tok::IDENTIFIER);
        }
        return m;
    }
    // IDENTIFIER : '@'? IdentifierOrKeyword, and the keywords at equal length.
    size_t start = p;
    if (c == '@' && IdentifierStartAt(p + 1) > 0) ++start;
    int32_t ident = IdentifierOrKeywordAt(start);
    if (ident > 0) {
        int32_t length = static_cast<int32_t>(start + ident - p);
        // A leading '@' skips the keyword lookup, so "@if" is an IDENTIFIER of 3 units with the
        // '@' included in its text.
        int32_t keyword = start == p ? KeywordType(std::u16string_view(_input.data() + p, static_cast<size_t>(length))) : 0;
        return fixed(length, keyword ? keyword : tok::IDENTIFIER);
    }
    return {};
}

// Matches one token after a '#', up to the line end. Everything it returns is off the default
// channel, so NextVisible passes over it, yet its mode changes still take effect.
CorvelLexer::Match CorvelLexer::MatchDirective() const {
    const size_t p = _pos;
    const char16_t c = _input[p];
    auto hidden = [](int32_t length, int32_t type) {
        Match m;
        m.length = length;
        m.type = type;
        m.channel = DIRECTIVE_CHANNEL;
        return m;
    };
    // Tested before everything else, since the line end is what closes a directive and returns to
    // ordinary script.
    if (int32_t nl = NewLineAt(p); nl > 0) {
        Match m = hidden(nl, tok::DIRECTIVE_NEW_LINE);
        m.mode = DEFAULT_MODE;
        return m;
    }
    if (unicode::IsWhitespace(c)) {
        size_t q = p + 1;
        while (q < _input.size() && unicode::IsWhitespace(_input[q])) ++q;
        Match m = hidden(static_cast<int32_t>(q - p), tok::DIRECTIVE_WHITESPACES);
        m.channel = WHITESPACE_CHANNEL;
        if (c >= 0x80 && unicode::IsLetter(c)) {
            int32_t ident = IdentifierOrKeywordAt(p);
            if (ident > m.length) return hidden(ident, tok::CONDITIONAL_SYMBOL);
        }
        return m;
    }
    // Only plain digits count here, with no suffix, fraction or hex form.
    if (IsDigit(c)) return hidden(DigitsAt(p), tok::DIGITS);
    switch (c) {
        case '(': return hidden(1, tok::OPEN_PARENS);
        case ')': return hidden(1, tok::CLOSE_PARENS);
        case '!': return At(p + 1) == '=' ? hidden(2, tok::OP_NE) : hidden(1, tok::BANG);
        case '=': return At(p + 1) == '=' ? hidden(2, tok::OP_EQ) : Match{};
        case '&': return At(p + 1) == '&' ? hidden(2, tok::OP_AND) : Match{};
        case '|': return At(p + 1) == '|' ? hidden(2, tok::OP_OR) : Match{};
        case '"': {
            size_t q = p + 1;
            while (q < _input.size() && _input[q] != '"' && !unicode::IsNewLine(_input[q])) ++q;
            // The loop stops at a quote, a line end or the end of the text, and only the quote
            // gives a match. No escapes exist in this form, so a backslash is an ordinary
            // character.
            return At(q) == '"' ? hidden(static_cast<int32_t>(q + 1 - p), tok::STRING) : Match{};
        }
        case '/':
            if (At(p + 1) == '/') {
                size_t q = p + 2;
                while (q < _input.size() && !unicode::IsNewLine(_input[q])) ++q;
                Match m = hidden(static_cast<int32_t>(q - p), tok::SINGLE_LINE_COMMENT);
                m.channel = COMMENTS_CHANNEL;
                return m;
            }
            return {};
        default: break;
    }
    int32_t ident = IdentifierOrKeywordAt(p);
    if (ident == 0) return {};
    // The whole word is measured before the table is searched, so "iffy" is a conditional symbol
    // and not "if" with something left over.
    std::u16string_view word = _input.substr(p, ident);
    struct Word {
        std::u16string_view text;
        int32_t type;
        int whitespace;  // 0: none, 1: Whitespace+ then text mode, 2: Whitespace* then text mode
    };
    static constexpr Word WORDS[] = {{u"true", tok::TRUE, 0},
                                     {u"false", tok::FALSE, 0},
                                     {u"define", tok::DEFINE, 0},
                                     {u"undef", tok::UNDEF, 0},
                                     {u"if", tok::IF, 0},
                                     {u"elif", tok::ELIF, 0},
                                     {u"else", tok::ELSE, 0},
                                     {u"endif", tok::ENDIF, 0},
                                     {u"line", tok::LINE, 0},
                                     {u"error", tok::ERROR, 1},
                                     {u"warning", tok::WARNING, 1},
                                     {u"region", tok::REGION, 2},
                                     {u"endregion", tok::ENDREGION, 2},
                                     {u"pragma", tok::PRAGMA, 1},
                                     {u"default", tok::DEFAULT, 0},
                                     {u"hidden", tok::DIRECTIVE_HIDDEN, 0}};
    for (const Word& w : WORDS) {
        if (w.text != word) continue;
        if (w.whitespace == 0) return hidden(ident, w.type);
        size_t q = p + ident;
        while (q < _input.size() && unicode::IsWhitespace(_input[q])) ++q;
        if (w.whitespace == 1 && q == p + ident) break;  // "error" alone is a conditional symbol
        // The blanks after the word belong to its token, so the text token starts at the message:
        // "error  x" gives 7 units and then "x". "region" needs no blank, and with a line end
        // right after it there is simply no text token.
        Match m = hidden(static_cast<int32_t>(q - p), w.type);
        m.mode = DIRECTIVE_TEXT;
        return m;
    }
    return hidden(ident, tok::CONDITIONAL_SYMBOL);
}

// Takes the rest of the line as a single TEXT token. Since a line end is handled first, at least
// one unit is always left for the text, and the length is never 0, which Read would take as a
// failure.
CorvelLexer::Match CorvelLexer::MatchDirectiveText() const {
    Match m;
    m.channel = DIRECTIVE_CHANNEL;
    if (int32_t nl = NewLineAt(_pos); nl > 0) {
        m.length = nl;
        m.type = tok::DIRECTIVE_NEW_LINE;
        m.mode = DEFAULT_MODE;
        return m;
    }
    size_t q = _pos;
    while (q < _input.size() && !unicode::IsNewLine(_input[q])) ++q;
    m.length = static_cast<int32_t>(q - _pos);
    m.type = tok::TEXT;
    return m;
}

// Moves over text that may hold line ends. Only '\n' starts a new line, so in "\r\n" the '\r' adds
// a column that the '\n' then resets. Lines count from 1 and columns from 0, in code units. The
// length must not reach past the end of the input.
void CorvelLexer::Advance(int32_t length) {
    size_t end = _pos + length;
    for (size_t i = _pos; i < end; ++i) {
        if (_input[i] == '\n') {
            ++_line;
            _column = 0;
        } else {
            ++_column;
        }
    }
    _pos = end;
}

// Must run before Advance, since it reads the character and its place from the current position.
// Dropped characters are counted even when no stream is set.
void CorvelLexer::ReportDropped() {
    ++_dropped;
    if (!_errors) return;
    char16_t c = _input[_pos];
    std::string shown;
    if (c < 0x20 || c == 0x7F) {
        char buffer[12];
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
        shown = buffer;
    } else {
        shown = Utf16ToUtf8(std::u16string_view(&_input[_pos], 1));
    }
    *_errors << "line " << _line << ":" << _column << " token recognition error at: '" << shown << "'\n";
}

Token CorvelLexer::NextToken() {
    Token t;
    Read<false>(t);
    return t;
}

void CorvelLexer::Next(Token& t) { Read<false>(t); }

void CorvelLexer::NextVisible(Token& t) { Read<true>(t); }

// One token into `t`; with `visibleOnly`, the hidden ones before the next default-channel token are read
// and numbered but not written.
template <bool visibleOnly> void CorvelLexer::Read(Token& t) {
    while (_pos < _input.size()) {
        // Blanks, the commonest token, are read with their line feeds counted on the way.
        if (const char16_t c = _input[_pos]; _mode == DEFAULT_MODE && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
            const size_t start = _pos;
            // Saved before the loop, which moves both on, because a token carries the place where
            // it starts.
            const int32_t line = _line, column = _column;
            size_t q = _pos;
            for (; q < _input.size(); ++q) {
                const char16_t ch = _input[q];
                if (ch == '\n') {
                    ++_line;
                    _column = 0;
                } else if (unicode::IsWhitespace(ch) || unicode::IsNewLine(ch)) {
                    ++_column;
                } else {
                    break;
                }
            }
            _pos = q;
            if constexpr (!visibleOnly) {
                t.type = tok::WHITESPACES;
                t.channel = WHITESPACE_CHANNEL;
                t.line = line;
                t.column = column;
                t.start = static_cast<int32_t>(start);
                t.stop = static_cast<int32_t>(q - 1);
                t.tokenIndex = _tokenIndex++;
                t.SetText(_input.data() + start);
                return;
            }
            // Skipped tokens still use up an index. Without this, "> >" would have consecutive
            // indexes in NextVisible, and the parser would take it for an unbroken pair.
            ++_tokenIndex;
            continue;
        }
        Match m = _mode == DEFAULT_MODE     ? MatchDefault()
                  : _mode == DIRECTIVE_MODE ? MatchDirective()
                                            : MatchDirectiveText();
        // One unit is dropped and matching starts again in the same mode. This step guarantees
        // progress, and it uses no token index.
        if (m.length == 0) {
            ReportDropped();
            Advance(1);
            continue;
        }
        const bool write = !visibleOnly || m.channel == DEFAULT_CHANNEL;
        if (write) {
            // Types and channels are narrowed to 16 bits, so the token constants must fit that
            // range.
            t.type = static_cast<int16_t>(m.type);
            t.channel = static_cast<int16_t>(m.channel);
            t.line = _line;
            t.column = _column;
            t.start = static_cast<int32_t>(_pos);
            t.stop = static_cast<int32_t>(_pos + m.length - 1);
            t.tokenIndex = _tokenIndex;
            t.SetText(_input.data() + _pos);
        }
        ++_tokenIndex;
        // Only blanks, delimited comments, verbatim strings and directive line ends can hold a line feed.
        switch (m.type) {
            case tok::WHITESPACES:
            case tok::DELIMITED_COMMENT:
            case tok::DELIMITED_DOC_COMMENT:
            case tok::VERBATIUM_STRING:
            case tok::DIRECTIVE_NEW_LINE: Advance(m.length); break;
            default:
                // Tokens without a line feed need no scan; the column just grows by their length.
                // A new token type that can hold '\n' must join the cases above, or later line
                // numbers will be wrong.
                _pos += static_cast<size_t>(m.length);
                _column += m.length;
                break;
        }
        // Runs for skipped tokens as well: the line end of a directive is hidden, and without its
        // mode change NextVisible would stay in directive mode.
        if (m.mode >= 0) _mode = static_cast<Mode>(m.mode);
        if (write) return;
    }
    // Nothing is moved or counted here, so repeated calls give the same end token. Its stop is one
    // less than its start, which marks an empty range.
    t.type = tok::TOKEN_EOF;
    t.channel = DEFAULT_CHANNEL;
    t.line = _line;
    t.column = _column;
    t.start = static_cast<int32_t>(_pos);
    t.stop = static_cast<int32_t>(_pos) - 1;
    t.tokenIndex = _tokenIndex;
    // Static because SetOwnText is handed its address, which must stay valid after this call
    // returns.
    static constexpr std::u16string_view END_TEXT = u"<EOF>";
    t.SetOwnText(&END_TEXT);
}

}  // namespace script
