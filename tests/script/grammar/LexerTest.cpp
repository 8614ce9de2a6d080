/*
 * Runs short texts through the lexer and compares the resulting tokens, positions,
 * dropped-character counts and error text with expected values. Lex drives a CorvelLexer until the
 * end of input and packs what came out into a Lexed; CheckTable does that for a table of texts and
 * compares the visible tokens and the dropped count. Tests that care about channels, indexes or
 * messages read the Lexed fields themselves, and those that look at lexer state after the end of
 * input call NextToken by hand. The last two tests need no lexer: they query the name tables and
 * the character classes directly.
 */
#include "script/grammar/CorvelLexer.h"
#include "script/grammar/UnicodeClasses.h"
#include "script/grammar/Utf.h"
#include "script/grammar/Vocabulary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace script;

namespace {

// One finished lexer run. The visible strings are for comparing with a table, while the full list
// also keeps the blanks, comments and directive parts that the parser does not see on the default
// channel.
struct Lexed {
    std::vector<std::string> visible;  // "TYPE text" of the default-channel tokens, end of input left out
    std::vector<Token> all;            // every token, end of input included
    std::u16string text;
    std::string errors;
    int dropped = 0;
};

// The text is kept alive in the result so that the tokens' texts stay valid.
Lexed Lex(const std::u16string& text) {
    Lexed out;
    out.text = text;
    std::ostringstream errors;
    // The lexer reads out.text and not the parameter, because the narrow-string overload below
    // passes a temporary that is gone once this function has returned.
    CorvelLexer lexer(out.text, &errors);
    while (true) {
        Token t = lexer.NextToken();
        // The token is stored before the end is tested, so the list is never empty and its last
        // element is the end-of-input token. Tests rely on that when they take all.back() or count
        // one token more than the text seems to hold.
        out.all.push_back(t);
        if (t.type == tok::TOKEN_EOF) break;
        if (t.channel == DEFAULT_CHANNEL)
            out.visible.push_back(std::string(SymbolicName(t.type)) + " " + Utf16ToUtf8(t.text));
    }
    out.errors = errors.str();
    out.dropped = lexer.DroppedCharacters();
    return out;
}

Lexed Lex(const std::string& utf8) { return Lex(Utf8ToUtf16(utf8)); }

// One row of a table. A row that leaves out the dropped count still checks it: the default of 0
// demands that no character was thrown away.
struct LexCase {
    std::u16string text;
    std::vector<std::string> tokens;
    int dropped = 0;
};

// The checks are EXPECT and not ASSERT, so a failing row does not hide the results of the rows
// after it, and the text is printed because all rows fail at the same source position.
void CheckTable(const std::vector<LexCase>& cases) {
    for (const LexCase& c : cases) {
        Lexed lexed = Lex(c.text);
        EXPECT_EQ(lexed.visible, c.tokens) << "text: " << Utf16ToUtf8(c.text);
        EXPECT_EQ(lexed.dropped, c.dropped) << "text: " << Utf16ToUtf8(c.text);
    }
}

}  // namespace

TEST(ScriptLexer, NamesTakeSlashDollarAndAt) {
    CheckTable({
        {u"a/b", {"IDENTIFIER a/b"}},
        {u"a / b", {"IDENTIFIER a", "DIV /", "IDENTIFIER b"}},
        {u"a /b", {"IDENTIFIER a", "DIV /", "IDENTIFIER b"}},
        {u"a/ b", {"IDENTIFIER a/", "IDENTIFIER b"}},
        {u"1/2", {"INTEGER_LITERAL 1", "DIV /", "INTEGER_LITERAL 2"}},
        {u"x//note", {"IDENTIFIER x//note"}},
        {u"x;//note", {"IDENTIFIER x", "SEMICOLON ;"}},
        {u"a/*b*/", {"IDENTIFIER a/", "STAR *", "IDENTIFIER b", "STAR *", "DIV /"}},
        {u"a/=2", {"IDENTIFIER a/", "ASSIGNMENT =", "INTEGER_LITERAL 2"}},
        {u"$ @ @@x $a/b/c @Canvas/Panel _",
         {"IDENTIFIER $", "IDENTIFIER @", "IDENTIFIER @@x", "IDENTIFIER $a/b/c", "IDENTIFIER @Canvas/Panel",
          "IDENTIFIER _"}},
        {u"@if if If iffy", {"IDENTIFIER @if", "IF if", "IDENTIFIER If", "IDENTIFIER iffy"}},
        {u"a$b", {"IDENTIFIER a", "IDENTIFIER $b"}},
        {u"goto this __arglist var function",
         {"IDENTIFIER goto", "IDENTIFIER this", "ARGLIST __arglist", "VAR var", "FUNCTION function"}},
        // A \u escape counts as a letter and stays as written; a lone backslash is dropped.
        {u"\\u0041bc x\\u0031 \\q", {"IDENTIFIER \\u0041bc", "IDENTIFIER x\\u0031", "IDENTIFIER q"}, 1},
        // Outside ASCII: letters by category and by the merged ranges (U+0E3F is a currency sign but lies in
        // U+0971-U+0E46); U+2007 is not a blank and is dropped, U+00A0 is a blank.
        // U+3000 is a blank and, inside U+2CF2-U+A640, a letter too: the longer reading wins, a blank on a tie.
        {u"\u3000c a\u3000b \u3000\u3000", {"IDENTIFIER \u3000c", "IDENTIFIER a\u3000b"}},
        {u"\u00E9t\u00E9 \u0E3F\u00A0x\u2007y",
         {"IDENTIFIER \u00E9t\u00E9", "IDENTIFIER \u0E3F", "IDENTIFIER x", "IDENTIFIER y"},
         1},
    });
}

// The longest form that is complete wins, and what is left is read afresh. In "1.5e 3..4" the
// exponent has no digit directly after it, so the number ends at "1.5" and "e" becomes a name;
// then "3" stands alone, one dot follows, and ".4" is a real number. Likewise "5LL" is "5L" and a
// name. A dot followed by a letter makes one access token, so "1.e5" is not a real number.
TEST(ScriptLexer, LiteralForms) {
    CheckTable({
        {u"1.5 .5 5f 5e3 5E-3d 1.5e3m",
         {"REAL_LITERAL 1.5", "REAL_LITERAL .5", "REAL_LITERAL 5f", "REAL_LITERAL 5e3", "REAL_LITERAL 5E-3d",
          "REAL_LITERAL 1.5e3m"}},
        {u"1.5#3 12.25#10", {"HUGENUMBER_LITERAL 1.5#3", "HUGENUMBER_LITERAL 12.25#10"}},
        {u"1.x 1.e5 5.ToString 1L.x",
         {"LITERAL_ACCESS 1.x", "LITERAL_ACCESS 1.e5", "LITERAL_ACCESS 5.ToString", "LITERAL_ACCESS 1L.x"}},
        {u"0x1Fu 0xffUL", {"HEX_INTEGER_LITERAL 0x1Fu", "HEX_INTEGER_LITERAL 0xffUL"}},
        {u"0x", {"INTEGER_LITERAL 0", "IDENTIFIER x"}},
        {u"10UL 10lu 10u 7L 5LL",
         {"INTEGER_LITERAL 10UL", "INTEGER_LITERAL 10lu", "INTEGER_LITERAL 10u", "INTEGER_LITERAL 7L",
          "INTEGER_LITERAL 5L", "IDENTIFIER L"}},
        {u"1.5e 3..4", {"REAL_LITERAL 1.5", "IDENTIFIER e", "INTEGER_LITERAL 3", "DOT .", "REAL_LITERAL .4"}},
        {u"'a' '\\x41' '\\u0041' '\\''",
         {"CHARACTER_LITERAL 'a'", "CHARACTER_LITERAL '\\x41'", "CHARACTER_LITERAL '\\u0041'",
          "CHARACTER_LITERAL '\\''"}},
        // Two characters between single quotes: both quotes are dropped and the rest is code.
        {u"'ab'", {"IDENTIFIER ab"}, 2},
        {u"\"a\\tb\\\"c\" \"\\x4142\"", {"REGULAR_STRING \"a\\tb\\\"c\"", "REGULAR_STRING \"\\x4142\""}},
        // A string with a bad escape or a line end is no string: its quote is dropped.
        {u"\"a\\qb\"", {"IDENTIFIER a", "IDENTIFIER qb"}, 3},
        {u"\"ab\ncd\"", {"IDENTIFIER ab", "IDENTIFIER cd"}, 2},
        {u"@\"a\"\"b\nc\" @\"x", {"VERBATIUM_STRING @\"a\"\"b\nc\"", "IDENTIFIER @", "IDENTIFIER x"}, 1},
        {u"true false null", {"TRUE true", "FALSE false", "NULL null"}},
    });
}

// The lexer does join "<<" and "<<=", but ">>" comes out as two tokens, ">>=" as '>' and ">=", and
// "=>" as '=' and '>'. That lets nested type arguments such as "L<L<int>>" close one at a time;
// the parser puts the pairs together again and checks that the two halves are neighbours.
TEST(ScriptLexer, OperatorsNeverJoinGreaterThan) {
    CheckTable({
        {u"a >> b", {"IDENTIFIER a", "GT >", "GT >", "IDENTIFIER b"}},
        {u"a >>= b", {"IDENTIFIER a", "GT >", "OP_GE >=", "IDENTIFIER b"}},
        {u"x => x", {"IDENTIFIER x", "ASSIGNMENT =", "GT >", "IDENTIFIER x"}},
        {u"<<= << <= ?? ?. :: -> != ==",
         {"OP_LEFT_SHIFT_ASSIGNMENT <<=", "OP_LEFT_SHIFT <<", "OP_LE <=", "OP_COALESCING ??", "INTERR ?", "DOT .",
          "DOUBLE_COLON ::", "OP_PTR ->", "OP_NE !=", "OP_EQ =="}},
    });
}

TEST(ScriptLexer, CommentsAreHidden) {
    CheckTable({
        {u"/* x", {"DIV /", "STAR *", "IDENTIFIER x"}},
        {u"/**/x", {"IDENTIFIER x"}},
        // The doc-comment form searches for its end after "/**", so it runs past the first "*/" here.
        {u"/**/ x */ y", {"IDENTIFIER y"}},
        {u"a /// doc\nb /** d */ c", {"IDENTIFIER a", "IDENTIFIER b", "IDENTIFIER c"}},
    });
    // The six tokens are the name, the semicolon, the line comment, the line end, the doc comment
    // and the end of input. The line end belongs to the blanks and not to the comment before it.
    Lexed lexed = Lex(std::string("x;//note\n/** d */"));
    // This must stop the test when it fails, since the lines below index into the list.
    ASSERT_EQ(lexed.all.size(), 6u);
    EXPECT_EQ(lexed.all[2].type, tok::SINGLE_LINE_COMMENT);
    EXPECT_EQ(lexed.all[2].channel, COMMENTS_CHANNEL);
    EXPECT_EQ(lexed.all[3].type, tok::WHITESPACES);
    EXPECT_EQ(lexed.all[3].channel, WHITESPACE_CHANNEL);
    EXPECT_EQ(lexed.all[4].type, tok::DELIMITED_DOC_COMMENT);
}

// The '#' itself stays visible and what follows it on the line goes to other channels. In the
// tables the number 1 goes with blanks, 2 with the comment and 3 with the remaining parts. The
// word "error" is special only with a blank after it: "#error text here" gives "error " with its
// blank and then the message as one token, while a bare "#error" reads as an ordinary symbol.
TEST(ScriptLexer, DirectiveLinesAreHiddenAfterTheSharp) {
    struct Hidden {
        int32_t type;
        int32_t channel;
        std::string text;
    };
    // Collects the hidden tokens from the first '#' up to and including the line end and compares
    // them one by one. A failed ASSERT in here leaves just this lambda, so the later calls still
    // run.
    auto check = [](const std::string& text, std::vector<Hidden> expected) {
        Lexed lexed = Lex(text);
        std::vector<Hidden> got;
        bool after = false;
        for (const Token& t : lexed.all) {
            if (t.type == tok::SHARP) {
                after = true;
                continue;
            }
            // The token is recorded before the line end is tested for, which is why the expected
            // lists finish with the DIRECTIVE_NEW_LINE token.
            if (after && t.channel != DEFAULT_CHANNEL) got.push_back({t.type, t.channel, Utf16ToUtf8(t.text)});
            if (t.type == tok::DIRECTIVE_NEW_LINE) break;
        }
        ASSERT_EQ(got.size(), expected.size()) << text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, expected[i].type) << text << " #" << i;
            EXPECT_EQ(got[i].channel, expected[i].channel) << text << " #" << i;
            EXPECT_EQ(got[i].text, expected[i].text) << text << " #" << i;
        }
    };
    check("#error text here\n",
          {{tok::ERROR, 3, "error "}, {tok::TEXT, 3, "text here"}, {tok::DIRECTIVE_NEW_LINE, 3, "\n"}});
    check("#error\n", {{tok::CONDITIONAL_SYMBOL, 3, "error"}, {tok::DIRECTIVE_NEW_LINE, 3, "\n"}});
    check("#region\r\n", {{tok::REGION, 3, "region"}, {tok::DIRECTIVE_NEW_LINE, 3, "\r\n"}});
    check("# if (A && !B) // c\n", {{tok::DIRECTIVE_WHITESPACES, 1, " "},
                                    {tok::IF, 3, "if"},
                                    {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                    {tok::OPEN_PARENS, 3, "("},
                                    {tok::CONDITIONAL_SYMBOL, 3, "A"},
                                    {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                    {tok::OP_AND, 3, "&&"},
                                    {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                    {tok::BANG, 3, "!"},
                                    {tok::CONDITIONAL_SYMBOL, 3, "B"},
                                    {tok::CLOSE_PARENS, 3, ")"},
                                    {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                    {tok::SINGLE_LINE_COMMENT, 2, "// c"},
                                    {tok::DIRECTIVE_NEW_LINE, 3, "\n"}});
    check("#line 12 \"f\" hidden default\n", {{tok::LINE, 3, "line"},
                                              {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                              {tok::DIGITS, 3, "12"},
                                              {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                              {tok::STRING, 3, "\"f\""},
                                              {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                              {tok::DIRECTIVE_HIDDEN, 3, "hidden"},
                                              {tok::DIRECTIVE_WHITESPACES, 1, " "},
                                              {tok::DEFAULT, 3, "default"},
                                              {tok::DIRECTIVE_NEW_LINE, 3, "\n"}});

    // A '#' anywhere turns the rest of its line into hidden tokens; '+' and '.' are dropped there.
    Lexed mid = Lex(std::string("a # b + c.d\ne"));
    // The "e" on the second line is an ordinary IDENTIFIER again, which shows that the line end
    // took the lexer out of its directive mode. Inside the directive line "b" did not appear here.
    EXPECT_EQ(mid.visible, (std::vector<std::string>{"IDENTIFIER a", "SHARP #", "IDENTIFIER e"}));
    EXPECT_EQ(mid.dropped, 2);

    // Without a line end the directive line runs to the end of the text.
    CorvelLexer lexer(u"#if X");
    while (lexer.NextToken().type != tok::TOKEN_EOF) {}
    // Reaching the end of input does not restore the default mode; here just a line end would have
    // done that.
    EXPECT_EQ(lexer.CurrentMode(), CorvelLexer::DIRECTIVE_MODE);
}

TEST(ScriptLexer, LinesColumnsAndTokenIndexes) {
    // CR LF and LF end lines; a lone CR, U+2028 and U+0085 do not count as line ends for the line number.
    Lexed lexed = Lex(u"a /*c*/ b\r\nc\rd\ne\u2028f\u0085g");
    std::vector<std::tuple<std::string, int, int, int>> got;  // text, line, column, token index
    for (const Token& t : lexed.all)
        if (t.channel == DEFAULT_CHANNEL && t.type != tok::TOKEN_EOF)
            got.emplace_back(Utf16ToUtf8(t.text), t.line, t.column, t.tokenIndex);
    std::vector<std::tuple<std::string, int, int, int>> expected = {{"a", 1, 0, 0}, {"b", 1, 8, 4},  {"c", 2, 0, 6},
                                                                    {"d", 2, 2, 8}, {"e", 3, 0, 10}, {"f", 3, 2, 12},
                                                                    {"g", 3, 4, 14}};
    EXPECT_EQ(got, expected);
    const Token& eof = lexed.all.back();
    EXPECT_EQ(eof.type, tok::TOKEN_EOF);
    EXPECT_EQ(Utf16ToUtf8(eof.text), "<EOF>");
    // The index goes on from the 15 tokens before it, numbered 0 to 14. CR LF is one token among
    // them.
    EXPECT_EQ(eof.tokenIndex, 15);
    EXPECT_EQ(lexed.all[1].start, 1);
    EXPECT_EQ(lexed.all[2].start, 2);
    EXPECT_EQ(lexed.all[2].stop, 6);

    // The end-of-input token comes again on every later call.
    CorvelLexer lexer(u"x");
    lexer.NextToken();
    Token first = lexer.NextToken();
    Token again = lexer.NextToken();
    EXPECT_EQ(first.type, tok::TOKEN_EOF);
    EXPECT_EQ(again.type, tok::TOKEN_EOF);
    // The repeated end token keeps its index, so calling on past the end does not use up numbers.
    EXPECT_EQ(again.tokenIndex, first.tokenIndex);
}

// A dropped character still separates its neighbours: "a`b" gives two names and not "ab". U+FEFF
// is dropped, but the three characters U+00EF U+00BB U+00BF together are a visible token.
// Characters are counted as UTF-16 units, so an emoji in code counts twice, while inside a string
// it is kept.
TEST(ScriptLexer, DroppedCharactersAreReportedAndLeaveNoTrace) {
    Lexed lexed = Lex(u"a`b\x01\uFEFF c \u00EF\u00BB\u00BF \U0001F600 \"\U0001F600\"");
    EXPECT_EQ(lexed.visible,
              (std::vector<std::string>{"IDENTIFIER a", "IDENTIFIER b", "IDENTIFIER c",
                                        "BYTE_ORDER_MARK \u00EF\u00BB\u00BF", "REGULAR_STRING \"\U0001F600\""}));
    // '`', U+0001, U+FEFF and the two halves of the emoji outside the string.
    EXPECT_EQ(lexed.dropped, 5);
    EXPECT_NE(lexed.errors.find("line 1:1 token recognition error at: '`'"), std::string::npos) << lexed.errors;
    // The message shows the control character as a six-character escape and not as the raw
    // character.
    EXPECT_NE(lexed.errors.find("\\u0001"), std::string::npos) << lexed.errors;
}

// A display name is the quoted literal where the token has one, else the symbolic name, else
// "<INVALID>". The numbers 110 and 134 name no token. Keyword lookup respects case and answers 0
// for a word that is no keyword.
TEST(ScriptLexer, NameTables) {
    EXPECT_EQ(DisplayName(tok::IF), "'if'");
    EXPECT_EQ(DisplayName(tok::SEMICOLON), "';'");
    EXPECT_EQ(DisplayName(tok::IDENTIFIER), "IDENTIFIER");
    EXPECT_EQ(DisplayName(tok::ERROR), "ERROR");
    EXPECT_EQ(DisplayName(tok::DEFINE), "'define'");
    EXPECT_EQ(DisplayName(110), "<INVALID>");
    EXPECT_EQ(DisplayName(134), "<INVALID>");
    EXPECT_EQ(DisplayName(tok::TOKEN_EOF), "EOF");
    EXPECT_EQ(SymbolicName(tok::ARGLIST), "ARGLIST");
    EXPECT_EQ(SymbolicName(tok::NULL_), "NULL");
    EXPECT_EQ(SymbolicName(tok::VERBATIUM_STRING), "VERBATIUM_STRING");
    EXPECT_EQ(LiteralName(tok::ARGLIST), "'__arglist'");
    EXPECT_EQ(LiteralName(tok::IDENTIFIER), "");
    EXPECT_EQ(LexerModeNames(), (std::vector<std::string>{"DEFAULT_MODE", "DIRECTIVE_MODE", "DIRECTIVE_TEXT"}));
    EXPECT_EQ(KeywordType(u"while"), tok::WHILE);
    EXPECT_EQ(KeywordType(u"While"), 0);
}

TEST(ScriptLexer, UnicodeClasses) {
    int ranges = 0, digits = 0;
    bool inRange = false;
    // The counter is an int because a char16_t wraps to 0 after 0xFFFF and the loop would not end.
    // A range is counted at its first digit, where the character before was none; 37 ranges of ten
    // digits make the 370.
    for (int c = 0; c < 0x10000; ++c) {
        bool digit = unicode::IsDecimalDigit(static_cast<char16_t>(c));
        digits += digit;
        ranges += digit && !inRange;
        inRange = digit;
    }
    EXPECT_EQ(ranges, 37);
    EXPECT_EQ(digits, 370);
    // The merged letter ranges take characters of other categories too.
    for (char16_t c :
         {u'\u01F2', u'\u0300', u'\u1F8F', u'\u0971', u'\u09E6', u'\u0E46', u'\u2CF2', u'\u3000', u'\uA640'})
        EXPECT_TRUE(unicode::IsLetter(c)) << std::hex << int(c);
    EXPECT_TRUE(unicode::IsLetter(u'\u2160'));           // NL
    EXPECT_FALSE(unicode::IsLetter(u'\u2170'));          // Nl, but not in the language's NL list
    EXPECT_TRUE(unicode::IsIdentifierPart(u'\u0310'));   // MN
    EXPECT_FALSE(unicode::IsIdentifierPart(u'\u20D0'));  // a mark outside MN and the merged ranges
    EXPECT_TRUE(unicode::IsIdentifierPart(u'\u203F'));   // PC
    EXPECT_TRUE(unicode::IsIdentifierPart(u'\u00AD'));   // CF
    EXPECT_FALSE(unicode::IsIdentifierStart(u'\u00AD'));
    EXPECT_FALSE(unicode::IsIdentifierPart(static_cast<char16_t>(0xD83D)));  // surrogates never
    EXPECT_TRUE(unicode::IsWhitespace(u'\u2006'));
    EXPECT_FALSE(unicode::IsWhitespace(u'\u2007'));
    EXPECT_TRUE(unicode::IsNewLine(u'\u2029'));
    // '$' and '/' are opposites: '$' may begin a name and not continue it, and '/' may continue
    // one. This is what splits "a$b" and keeps "a/b" whole.
    EXPECT_FALSE(unicode::IsIdentifierPart(u'$'));
    EXPECT_TRUE(unicode::IsIdentifierStart(u'$'));
    EXPECT_TRUE(unicode::IsIdentifierPart(u'/'));
}
