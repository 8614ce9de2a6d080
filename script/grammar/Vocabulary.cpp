/*
 * Holds the name tables of the script language and answers lookups by token type, rule index or
 * label. Token names are filled into three parallel arrays on first use, and the lookups hand out
 * views into them. The parser rule and label tables are spelled out from the same macro lists that
 * declare the enums, so an entry's place equals its enumerator. The lexer's rule list is written
 * by hand, apart from two spans of names taken from the token table.
 */
#include "script/grammar/Vocabulary.h"

#include "script/grammar/Token.h"

#include <array>
#include <cctype>

namespace script {

namespace {

// Three arrays indexed by token type. An empty string means that the type has no such name;
// `display` is filled last from the other two and is never left empty.
struct TokenNames {
    std::array<std::string, tok::MAX_TOKEN_TYPE + 1> literal;
    std::array<std::string, tok::MAX_TOKEN_TYPE + 1> symbolic;
    std::array<std::string, tok::MAX_TOKEN_TYPE + 1> display;
};

// Builds the table on the first call; the language runs that initialisation once even with several
// threads. The strings do not change afterwards, so views into them stay valid until static
// objects are destroyed at exit.
const TokenNames& Names() {
    static const TokenNames names = [] {
        TokenNames n;
        // Copies both texts into the table, so the pointers need only last for the call. A null
        // literal leaves that entry empty; a given one is stored with single quotes as part of the
        // text.
        auto set = [&n](int type, const char* symbolic, const char* literal) {
            n.symbolic[type] = symbolic;
            if (literal) n.literal[type] = std::string("'") + literal + "'";
        };
        set(tok::BYTE_ORDER_MARK, "BYTE_ORDER_MARK", nullptr);
        set(tok::SINGLE_LINE_DOC_COMMENT, "SINGLE_LINE_DOC_COMMENT", nullptr);
        set(tok::DELIMITED_DOC_COMMENT, "DELIMITED_DOC_COMMENT", nullptr);
        set(tok::SINGLE_LINE_COMMENT, "SINGLE_LINE_COMMENT", nullptr);
        set(tok::DELIMITED_COMMENT, "DELIMITED_COMMENT", nullptr);
        set(tok::WHITESPACES, "WHITESPACES", nullptr);
        set(tok::SHARP, "SHARP", "#");
        // Ordered by token type, not alphabetically: the word at index i belongs to `tok::ARGLIST
        // + i`. A new keyword must go in at its type's place, and the two counts of 47 below must
        // change with it.
        static const char* const KEYWORDS[] = {
            "__arglist", "as",     "bool",     "break",  "by",     "byte",  "case",   "char", "continue", "decimal",
            "default",   "do",     "double",   "else",   "false",  "fixed", "float",  "for",  "foreach",  "if",
            "in",        "int",    "is",       "long",   "new",    "null",  "object", "out",  "ref",      "return",
            "sbyte",     "select", "short",    "string", "switch", "true",  "typeof", "uint", "ulong",    "ushort",
            "using",     "var",    "function", "void",   "when",   "where", "while"};
        static std::array<std::string, 47> keywordSymbols;
        for (int i = 0; i < 47; ++i) {
            std::string word = KEYWORDS[i];
            // `__arglist` gets a symbolic name without the underscores; the other words are just
            // put in upper case, so `if` at index 19 becomes IF.
            std::string upper = i == 0 ? "ARGLIST" : word;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            keywordSymbols[i] = upper;
            set(tok::ARGLIST + i, keywordSymbols[i].c_str(), KEYWORDS[i]);
        }
        set(tok::IDENTIFIER, "IDENTIFIER", nullptr);
        set(tok::LITERAL_ACCESS, "LITERAL_ACCESS", nullptr);
        set(tok::INTEGER_LITERAL, "INTEGER_LITERAL", nullptr);
        set(tok::HEX_INTEGER_LITERAL, "HEX_INTEGER_LITERAL", nullptr);
        set(tok::REAL_LITERAL, "REAL_LITERAL", nullptr);
        set(tok::HUGENUMBER_LITERAL, "HUGENUMBER_LITERAL", nullptr);
        set(tok::CHARACTER_LITERAL, "CHARACTER_LITERAL", nullptr);
        set(tok::REGULAR_STRING, "REGULAR_STRING", nullptr);
        set(tok::VERBATIUM_STRING, "VERBATIUM_STRING", nullptr);
        // Pairs of symbolic name and text in token-type order: DOT at index 6 names type
        // `tok::OPEN_BRACE + 6`. Reordering the pairs without the token constants would give types
        // each other's names.
        static const char* const OPERATORS[][2] = {{"OPEN_BRACE", "{"},
                                                   {"CLOSE_BRACE", "}"},
                                                   {"OPEN_BRACKET", "["},
                                                   {"CLOSE_BRACKET", "]"},
                                                   {"OPEN_PARENS", "("},
                                                   {"CLOSE_PARENS", ")"},
                                                   {"DOT", "."},
                                                   {"COMMA", ","},
                                                   {"COLON", ":"},
                                                   {"SEMICOLON", ";"},
                                                   {"PLUS", "+"},
                                                   {"MINUS", "-"},
                                                   {"STAR", "*"},
                                                   {"DIV", "/"},
                                                   {"PERCENT", "%"},
                                                   {"AMP", "&"},
                                                   {"BITWISE_OR", "|"},
                                                   {"CARET", "^"},
                                                   {"BANG", "!"},
                                                   {"TILDE", "~"},
                                                   {"ASSIGNMENT", "="},
                                                   {"LT", "<"},
                                                   {"GT", ">"},
                                                   {"INTERR", "?"},
                                                   {"DOUBLE_COLON", "::"},
                                                   {"OP_COALESCING", "??"},
                                                   {"OP_INC", "++"},
                                                   {"OP_DEC", "--"},
                                                   {"OP_AND", "&&"},
                                                   {"OP_OR", "||"},
                                                   {"OP_PTR", "->"},
                                                   {"OP_EQ", "=="},
                                                   {"OP_NE", "!="},
                                                   {"OP_LE", "<="},
                                                   {"OP_GE", ">="},
                                                   {"OP_ADD_ASSIGNMENT", "+="},
                                                   {"OP_SUB_ASSIGNMENT", "-="},
                                                   {"OP_MULT_ASSIGNMENT", "*="},
                                                   {"OP_DIV_ASSIGNMENT", "/="},
                                                   {"OP_MOD_ASSIGNMENT", "%="},
                                                   {"OP_AND_ASSIGNMENT", "&="},
                                                   {"OP_OR_ASSIGNMENT", "|="},
                                                   {"OP_XOR_ASSIGNMENT", "^="},
                                                   {"OP_LEFT_SHIFT", "<<"},
                                                   {"OP_LEFT_SHIFT_ASSIGNMENT", "<<="}};
        // The bound is the number of pairs above and must grow with them, or the last operators
        // stay unnamed.
        for (int i = 0; i < 45; ++i) set(tok::OPEN_BRACE + i, OPERATORS[i][0], OPERATORS[i][1]);
        set(tok::DIRECTIVE_WHITESPACES, "DIRECTIVE_WHITESPACES", nullptr);
        set(tok::DIGITS, "DIGITS", nullptr);
        set(tok::DEFINE, "DEFINE", "define");
        set(tok::UNDEF, "UNDEF", "undef");
        set(tok::ELIF, "ELIF", "elif");
        set(tok::ENDIF, "ENDIF", "endif");
        set(tok::LINE, "LINE", "line");
        set(tok::ERROR, "ERROR", nullptr);
        set(tok::WARNING, "WARNING", nullptr);
        set(tok::REGION, "REGION", nullptr);
        set(tok::ENDREGION, "ENDREGION", nullptr);
        set(tok::PRAGMA, "PRAGMA", nullptr);
        set(tok::DIRECTIVE_HIDDEN, "DIRECTIVE_HIDDEN", "hidden");
        set(tok::CONDITIONAL_SYMBOL, "CONDITIONAL_SYMBOL", nullptr);
        set(tok::DIRECTIVE_NEW_LINE, "DIRECTIVE_NEW_LINE", nullptr);
        set(tok::TEXT, "TEXT", nullptr);
        // Runs after the `set` calls because it picks from what they stored: the keyword `if`
        // shows as its quoted text, IDENTIFIER as its symbolic name, and a number that was given
        // no name as <INVALID>.
        for (int t = 0; t <= tok::MAX_TOKEN_TYPE; ++t) {
            if (!n.literal[t].empty())
                n.display[t] = n.literal[t];
            else if (!n.symbolic[t].empty())
                n.display[t] = n.symbolic[t];
            else
                n.display[t] = "<INVALID>";
        }
        return n;
    }();
    return names;
}

// Guards the array accesses by token type. End of input is negative and fails this test, so the
// functions that name it check for it first.
bool InRange(int32_t type) { return type >= 0 && type <= tok::MAX_TOKEN_TYPE; }

}  // namespace

// End of input has no fixed text and, like an unknown type, gives an empty view.
std::string_view LiteralName(int32_t tokenType) {
    return InRange(tokenType) ? std::string_view(Names().literal[tokenType]) : std::string_view();
}

std::string_view SymbolicName(int32_t tokenType) {
    if (tokenType == tok::TOKEN_EOF) return "EOF";
    return InRange(tokenType) ? std::string_view(Names().symbolic[tokenType]) : std::string_view();
}

// Unlike the other two lookups, this one gives a printable text for an unknown type too.
std::string_view DisplayName(int32_t tokenType) {
    if (tokenType == tok::TOKEN_EOF) return "EOF";
    return InRange(tokenType) ? std::string_view(Names().display[tokenType]) : std::string_view("<INVALID>");
}

// The macro turns each rule of the shared list into a string, in the order that numbers the `Rule`
// enum, so a rule added to that list appears in both.
const std::vector<std::string>& ParserRuleNames() {
    static const std::vector<std::string> names = {
#define SCRIPT_RULE_NAME(name) #name,
        SCRIPT_GRAMMAR_RULES(SCRIPT_RULE_NAME)
#undef SCRIPT_RULE_NAME
    };
    return names;
}

// `Rule::COUNT` lands one past the last name and gives an empty view, as does a negative index.
std::string_view RuleName(int ruleIndex) {
    const auto& names = ParserRuleNames();
    if (ruleIndex < 0 || ruleIndex >= static_cast<int>(names.size())) return {};
    return names[ruleIndex];
}

std::string_view RuleName(Rule rule) { return RuleName(static_cast<int>(rule)); }

// The leading empty string takes the place of `Alt::None`, so the labels start at 1 as they do in
// the enum: WhileStatement is 1 in both. `Alt::COUNT` equals the array size and fails the bound
// test.
std::string_view AltName(Alt alt) {
    static const char* const NAMES[] = {"",
#define SCRIPT_LABEL_NAME(name, rule) #name,
                                        SCRIPT_GRAMMAR_LABELS(SCRIPT_LABEL_NAME)
#undef SCRIPT_LABEL_NAME
    };
    auto i = static_cast<size_t>(alt);
    return i < std::size(NAMES) ? NAMES[i] : "";
}

// Laid out like the label names, but built from the second macro argument. `Rule::COUNT` means
// that there is no rule, both for `Alt::None` and for values past the end.
Rule AltRule(Alt alt) {
    static const Rule RULES[] = {Rule::COUNT,
#define SCRIPT_LABEL_RULE(name, rule) Rule::rule,
                                 SCRIPT_GRAMMAR_LABELS(SCRIPT_LABEL_RULE)
#undef SCRIPT_LABEL_RULE
    };
    auto i = static_cast<size_t>(alt);
    return i < std::size(RULES) ? RULES[i] : Rule::COUNT;
}

// A label settles the name by itself and the rule is not looked at. Without one, the rule name
// gets a capital first letter, so `type_` gives Type_, and `statement` with no alternative chosen
// gives Statement. A rule without a name leaves the stem empty.
std::string ContextClassStem(Rule rule, Alt alt) {
    if (alt != Alt::None) return std::string(AltName(alt));
    std::string stem(RuleName(rule));
    if (!stem.empty()) stem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[0])));
    return stem;
}

// Positions here count lexer rules, not token types: the list also holds the fragments and rules
// that the token table does not name, such as DIRECTIVE_TRUE and TEXT_NEW_LINE. An entry's index
// comes from its place alone, so the order must be kept.
const std::vector<std::string>& LexerRuleNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"BYTE_ORDER_MARK",
                                      "SINGLE_LINE_DOC_COMMENT",
                                      "DELIMITED_DOC_COMMENT",
                                      "SINGLE_LINE_COMMENT",
                                      "DELIMITED_COMMENT",
                                      "WHITESPACES",
                                      "SHARP"};
        // Both loops read the token table, so its first-use setup may run inside this one; that
        // works because the table never calls back here. An unnamed type within either span would
        // add an empty name and still take up an index.
        for (int t = tok::ARGLIST; t <= tok::VERBATIUM_STRING; ++t) v.emplace_back(SymbolicName(t));
        for (int t = tok::OPEN_BRACE; t <= tok::OP_LEFT_SHIFT_ASSIGNMENT; ++t) v.emplace_back(SymbolicName(t));
        for (const char* name :
             {"DIRECTIVE_WHITESPACES", "DIGITS", "DIRECTIVE_TRUE", "DIRECTIVE_FALSE", "DEFINE", "UNDEF", "DIRECTIVE_IF",
              "ELIF", "DIRECTIVE_ELSE", "ENDIF", "LINE", "ERROR", "WARNING", "REGION", "ENDREGION", "PRAGMA",
              "DIRECTIVE_DEFAULT", "DIRECTIVE_HIDDEN", "DIRECTIVE_OPEN_PARENS", "DIRECTIVE_CLOSE_PARENS",
              "DIRECTIVE_BANG", "DIRECTIVE_OP_EQ", "DIRECTIVE_OP_NE", "DIRECTIVE_OP_AND", "DIRECTIVE_OP_OR",
              "DIRECTIVE_STRING", "CONDITIONAL_SYMBOL", "DIRECTIVE_SINGLE_LINE_COMMENT", "DIRECTIVE_NEW_LINE", "TEXT",
              "TEXT_NEW_LINE",
              // fragments
              "InputCharacter", "NewLine", "Whitespace", "UnicodeClassZS", "IntegerTypeSuffix", "ExponentPart",
              "HexDigit", "CommonCharacter", "SimpleEscapeSequence", "HexEscapeSequence", "UnicodeEscapeSequence",
              "IdentifierOrKeyword", "IdentifierStartCharacter", "IdentifierPartCharacter", "LetterCharacter",
              "DecimalDigitCharacter", "ConnectingCharacter", "CombiningCharacter", "FormattingCharacter",
              "UnicodeClassLU", "UnicodeClassLL", "UnicodeClassLT", "UnicodeClassLM", "UnicodeClassLO",
              "UnicodeClassNL", "UnicodeClassMN", "UnicodeClassMC", "UnicodeClassCF", "UnicodeClassPC",
              "UnicodeClassND"})
            v.emplace_back(name);
        return v;
    }();
    return names;
}

// Built on the first call and then shared by the callers as a constant list, like the rule names
// above.
const std::vector<std::string>& LexerModeNames() {
    static const std::vector<std::string> names = {"DEFAULT_MODE", "DIRECTIVE_MODE", "DIRECTIVE_TEXT"};
    return names;
}

}  // namespace script
