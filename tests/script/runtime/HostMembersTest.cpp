// The host library's members as C# gives them: number formats, composite formats, Parse and the numeric
// ranges, Split, Join, the text indexer, List.Sort and dictionaries enumerated as KeyValuePair values.
// Expected texts are what C# prints in the invariant culture.
#include "ScriptTestSupport.h"

namespace script::testing {
namespace {

using HostMembersTest = ScriptTest;

// An expression and what Console.WriteLine prints for it (a leading "~": a part of the error).
struct Printed {
    // Pasted whole between the parentheses of Console.WriteLine, so it has to be a single
    // argument. A second one after a top-level comma would turn the first into a composite format.
    const char* expression;
    // Holds UTF-8 bytes and no final line break, although the script prints with WriteLine.
    const char* expected;
};

// A free function cannot reach the fixture's Run, so each test passes it in as a lambda. The
// callable takes a whole script and returns what it printed or its error text, which lets working
// and failing expressions share one table. The span takes tables of different lengths.
template <class Run> void ExpectPrinted(std::span<const Printed> cases, Run run) {
    // The case carries the bare expression, while the script that runs has it wrapped:
    // 5.ToString("F3") runs as Console.WriteLine(5.ToString("F3")); and prints 5.000. Each
    // expression gets a run of its own, so an error in one does not stop the next.
    for (const Printed& p : cases)
        ExpectCase({p.expression, p.expected}, run("Console.WriteLine(" + std::string(p.expression) + ");"));
}

// Covers padding, grouping, exponents, sections and quoting for integers. The precision of "D"
// counts digits without the sign, so -42 under D5 is -00042. "E" writes at least three exponent
// digits and "G" at least two, and "G" turns to an exponent only when the number has more digits
// than the precision: 12345 does under G3 but not under G10.
TEST_F(HostMembersTest, IntegersTakeStandardAndCustomFormats) {
    // Escapes pass through two languages: four backslashes here are two in the script and one in
    // the format, where it makes the # after it literal, giving #5. Two commas at the end of the
    // integer part divide by a million, so 1234567890 becomes 1,235. Sections split by semicolons
    // serve positive, negative and zero values, and the negative one writes no sign of its own.
    // The byte escapes are closed before a digit because a C++ hex escape takes in the hex digits
    // that follow it.
    const Printed cases[] = {
        {"12345.ToString(\"D8\")", "00012345"},
        {"(-42).ToString(\"D5\")", "-00042"},
        {"255.ToString(\"X\") + \" \" + 255.ToString(\"x4\")", "FF 00ff"},
        // Hex and binary write the bits of the value's own type (literals are 64-bit integers).
        {"(-1).ToString(\"X\")", "FFFFFFFFFFFFFFFF"},
        {"ulong.MaxValue.ToString(\"X\")", "FFFFFFFFFFFFFFFF"},
        {"5.ToString(\"B8\")", "00000101"},
        {"1234567.ToString(\"N\") + \" \" + 1234567.ToString(\"N0\")", "1,234,567.00 1,234,567"},
        {"(-1234).ToString(\"N1\")", "-1,234.0"},
        {"long.MaxValue.ToString(\"N0\")", "9,223,372,036,854,775,807"},
        {"5.ToString(\"F3\")", "5.000"},
        {"12345.ToString(\"E2\") + \" \" + 12345.ToString(\"e\")", "1.23E+004 1.234500e+004"},
        {"12345.ToString(\"G3\") + \" \" + 12345.ToString(\"G\") + \" \" + 12345.ToString(\"G10\")",
         "1.23E+04 12345 12345"},
        {"1.ToString(\"P\") + \"|\" + (-5).ToString(\"C\") + \"|\" + 1234.ToString(\"C0\")",
         "100.00 %|(\xC2\xA4" "5.00)|\xC2\xA4" "1,234"},
        {"1234567890.ToString(\"#,#\") + \" \" + 1234567890.ToString(\"#,##0,,\")", "1,234,567,890 1,235"},
        {"123456.ToString(\"[##-##-##]\")", "[12-34-56]"},
        {"0.ToString(\"#\") + \"|\" + 0.ToString(\"0\")", "|0"},
        {"(-5).ToString(\"0;minus 0\") + \" \" + 0.ToString(\"##;(##);zero\")", "minus 5 zero"},
        {"5.ToString(\"'#'0\") + \" \" + 5.ToString(\"\\\\#0\")", "#5 #5"},
        {"5.ToString() + 5.ToString(\"\") + 5.ToString(null)", "555"},
        {"5.ToString(\"R\")", "~Format specifier was invalid."},
        {"5.ToString(\"Q2\")", "~Format specifier was invalid."},
        {"5.ToString(\"F1000000000\")", "~Format specifier was invalid."},
    };
    ExpectPrinted(cases, [&](const std::string& s) { return Run(s); });
    // Declared variables are needed to reach the narrower types. The same -1 gives eight digits as
    // an int and four as a short; 200 is C8, and -2 as an sbyte is the eight bits 11111110.
    EXPECT_EQ(Run("int i = -1; short h = -1; byte b = 200; sbyte n = -2; Console.WriteLine(i.ToString(\"X\") + \" \" + "
                  "h.ToString(\"x\") + \" \" + b.ToString(\"X\") + \" \" + n.ToString(\"B\"));"),
              "FFFFFFFF ffff C8 11111110");
}

// The rounding cases depend on how a value is stored. 0.125 is an exact tie and goes to the even
// 0.12, while 1.005 is stored slightly below its written value and gives 1.00. A decimal rounds
// its tie away from zero instead, so 2.5 under F0 is 3 as a decimal but 2 as a double.
TEST_F(HostMembersTest, FloatingValuesTakeStandardAndCustomFormats) {
    // A percent sign anywhere in a custom format multiplies by 100, and the per mille sign by
    // 1000: 0.0125 prints as 12.5 per mille. A # drops a zero that carries no value, so 0.5 under
    // #.## is .5. "E+" writes the exponent's sign in either case, "E-" only when it is negative.
    // "R" is accepted for a double but refused for a decimal, and "D" and "X" are refused for a
    // double.
    const Printed cases[] = {
        {"12345.6789.ToString(\"C\") + \"|\" + (-12345.6789).ToString(\"C\")",
         "\xC2\xA4" "12,345.68|(\xC2\xA4" "12,345.68)"},
        {"12345.6789.ToString(\"E\") + \" \" + 12345.6789.ToString(\"E10\") + \" \" + 12345.6789.ToString(\"e4\")",
         "1.234568E+004 1.2345678900E+004 1.2346e+004"},
        {"12345.6789.ToString(\"F\") + \" \" + 12345.6789.ToString(\"F0\") + \" \" + 12345.6789.ToString(\"F6\")",
         "12345.68 12346 12345.678900"},
        {"12345.6789.ToString(\"G\") + \" \" + 12345.6789.ToString(\"G7\") + \" \" + 123456789.0.ToString(\"G7\")",
         "12345.6789 12345.68 1.234568E+08"},
        {"12345.6789.ToString(\"N\") + \" \" + 123456789.0.ToString(\"N4\") + \" \" + "
         "100000000000000000000.0.ToString(\"N0\")",
         "12,345.68 123,456,789.0000 100,000,000,000,000,000,000"},
        // Standard formats round the exact binary value, ties to even; custom formats round half up.
        {"0.125.ToString(\"F2\") + \" \" + 2.5.ToString(\"F0\") + \" \" + 3.5.ToString(\"F0\") + \" \" + "
         "1.005.ToString(\"F2\") + \" \" + 1234.5.ToString(\"G4\")",
         "0.12 2 4 1.00 1234"},
        {"2.5.ToString(\"0\") + \" \" + 0.45678.ToString(\"0.00\") + \" \" + 1234.5678.ToString(\"00000\")",
         "3 0.46 01235"},
        {"0.1.ToString(\"F20\") + \" \" + 0.1.ToString(\"0.00000000000000000000\")",
         "0.10000000000000000555 0.10000000000000000000"},
        // A negative value that rounds to zero keeps its sign, unless a zero section takes it.
        {"(-0.001).ToString(\"F2\") + \" \" + (-0.001).ToString(\"0.00;(0.00)\") + \" \" + "
         "(-0.001).ToString(\"0.00;(0.00);zero\")",
         "-0.00 -0.00 zero"},
        {"0.125.ToString(\"P1\") + \"|\" + 0.5.ToString(\"P0\") + \"|\" + 0.3697.ToString(\"%#0.00\") + \"|\" + "
         "0.086.ToString(\"#0.##%\") + \"|\" + 0.0125.ToString(\"0.0\xE2\x80\xB0\")",
         "12.5 %|50 %|%36.97|8.6%|12.5\xE2\x80\xB0"},
        {"86000.0.ToString(\"0.###E+0\") + \" \" + 86000.0.ToString(\"0.###E+000\") + \" \" + "
         "86000.0.ToString(\"0.###E-000\")",
         "8.6E+4 8.6E+004 8.6E004"},
        {"1.0.ToString(\"#.##\") + \" \" + 0.5.ToString(\"#.##\") + \" \" + 1234567.0.ToString(\"#,##0.00\")",
         "1 .5 1,234,567.00"},
        {"0.1.ToString(\"R\") + \" \" + 0.0001.ToString(\"G\") + \" \" + 100000000000000000000.0.ToString(\"g\")",
         "0.1 0.0001 1e+20"},
        {"double.NaN.ToString(\"F2\") + \" \" + (1.0 / 0).ToString(\"N\") + \" \" + (-1.0 / 0).ToString(\"0.0\")",
         "NaN Infinity -Infinity"},
        // A single keeps its own precision: its exact value under "F", seven digits under a custom format.
        {"((float)1.1).ToString(\"F10\") + \" \" + ((float)1.1).ToString(\"0.000000000\")", "1.1000000238 1.100000000"},
        {"((decimal)1234.5).ToString(\"N2\") + \" \" + ((decimal)2.5).ToString(\"F0\")", "1,234.50 3"},
        {"1.5.ToString(\"D\")", "~Format specifier was invalid."},
        {"1.5.ToString(\"X\")", "~Format specifier was invalid."},
        {"((decimal)1.5).ToString(\"R\")", "~Format specifier was invalid."},
        {"\"text\".ToString(\"F2\")", "~string has no ToString(format)"},
    };
    ExpectPrinted(cases, [&](const std::string& s) { return Run(s); });
}

// These are whole scripts rather than expressions, because some need several writes in a row. A
// format is applied only when arguments follow it: Console.WriteLine with "{0}" alone prints the
// braces as they stand.
TEST_F(HostMembersTest, CompositeFormatsAndConsoleWrites) {
    // Width is applied after the format and counts characters, not bytes: 2.26 under {4,8:F1}
    // becomes 2.3 with five spaces before it, and the two-byte é in a width of 3 gets two. A
    // negative width aligns left. An object array as the only argument supplies the argument list
    // itself, so {1} finds its second element. An enumeration value under "D" gives its number.
    const Case cases[] = {
        {"Console.WriteLine(string.Format(\"{0} + {1} = {2}\", 1, 2, 3));", "1 + 2 = 3"},
        {"Console.WriteLine(string.Format(\"[{0,5}][{0,-5}][{1,3}]\", 42, \"\xC3\xA9\"));",
         "[   42][42   ][  \xC3\xA9]"},
        {"Console.WriteLine(string.Format(\"{0:F2}|{1:N0}|{2:D3}|{3:X}|{4,8:F1}|\", 3.14159, 1234567, 7, 255, 2.26));",
         "3.14|1,234,567|007|FF|     2.3|"},
        {"Console.WriteLine(string.Format(\"{{{0}}} {{}}\", 7));", "{7} {}"},
        // Values other than numbers and enumeration values are written as their text, whatever the format.
        {"Console.WriteLine(string.Format(\"{0}|{1:F2}|{2}|{2:D}\", null, \"text\", "
         "StringSplitOptions.RemoveEmptyEntries));",
         "|text|RemoveEmptyEntries|1"},
        {"Console.WriteLine(string.Format(\"{0} {1}\", new object[] { \"a\", 1.5 }));", "a 1.5"},
        {"Console.WriteLine(string.Format(\"{0}{1}{2}{3}{4}{5}{6}{7}{8}{9}\", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9));",
         "0123456789"},
        {"Console.WriteLine(\"{0}, {1}!\", \"Hello\", \"World\"); Console.Write(\"{0}-\", 1); Console.WriteLine(2); "
         "Console.WriteLine(\"{0}\");",
         "Hello, World!\n1-2\n{0}"},
        {"Console.WriteLine(string.Format(\"{0\", 1));", "~Input string was not in a correct format"},
        {"Console.WriteLine(string.Format(\"a}b\", 1));", "~Input string was not in a correct format"},
        {"Console.WriteLine(string.Format(\"{x}\", 1));", "~Input string was not in a correct format"},
        {"Console.WriteLine(string.Format(\"{0,x}\", 1));", "~Input string was not in a correct format"},
        {"Console.WriteLine(string.Format(\"{0:{1}}\", 1, 2));", "~Input string was not in a correct format"},
        {"Console.WriteLine(string.Format(\"{1}\", 1));",
         "~Index (zero based) must be greater than or equal to zero and less than the size of the argument list"},
        {"Console.WriteLine(\"{0:D}\", 1.5);", "~Format specifier was invalid."},
        {"Console.WriteLine(string.Format(null, 1));", "~Value cannot be null. (Parameter 'format')"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// Bad form and bad range are separate errors: "1.0" is no int at all, while "2147483648" is well
// formed but one past the largest. The types also accept different forms. A double takes group
// commas and an exponent, a decimal takes a trailing minus but no exponent, and an int takes only
// outer spaces and a leading sign.
TEST_F(HostMembersTest, ParseAndTheRangesOfNumericTypes) {
    // Several cases fold their parses into one result: 1234.5 - 1500 + 0.5 is -265, and 3.25 with
    // "1-" is 2.25. A double too large to hold becomes Infinity instead of an error, unlike the
    // integer types. The uint cases differ by value, not by sign: "-0" is accepted as 0 and "-1"
    // is out of range. The range constants carry their own type, so int.MaxValue is an int
    // although a literal is 64 bits wide.
    const Printed cases[] = {
        {"int.Parse(\" -42 \") + int.Parse(\"+7\") * 2", "-28"},
        {"long.Parse(\"9223372036854775807\") + \" \" + byte.Parse(\"255\") + \" \" + uint.Parse(\"-0\")",
         "9223372036854775807 255 0"},
        {"double.Parse(\"1,234.5\") + double.Parse(\" -1.5e3 \") + double.Parse(\".5\")", "-265"},
        {"double.Parse(\"Infinity\") + \" \" + double.Parse(\"nan\") + \" \" + double.Parse(\"1e400\") + \" \" + "
         "float.Parse(\"0.1\")",
         "Infinity NaN Infinity 0.1"},
        {"decimal.Parse(\" 3.25 \") + decimal.Parse(\"1-\")", "2.25"},
        {"int.Parse(\"1.0\")", "~The input string '1.0' was not in a correct format."},
        {"int.Parse(\"\")", "~The input string '' was not in a correct format."},
        {"int.Parse(\"1,000\")", "~was not in a correct format."},
        {"double.Parse(\"1e\")", "~The input string '1e' was not in a correct format."},
        {"decimal.Parse(\"1e5\")", "~was not in a correct format."},
        {"int.Parse(\"2147483648\")", "~Value was either too large or too small for an Int32."},
        {"byte.Parse(\"256\")", "~Value was either too large or too small for an unsigned byte."},
        {"uint.Parse(\"-1\")", "~Value was either too large or too small for a UInt32."},
        {"long.Parse(\"99999999999999999999999999\")", "~Value was either too large or too small for an Int64."},
        {"int.Parse(null)", "~Value cannot be null. (Parameter 's')"},
        {"int.MaxValue + \" \" + int.MinValue + \" \" + uint.MaxValue", "2147483647 -2147483648 4294967295"},
        {"long.MinValue + \" \" + ulong.MaxValue", "-9223372036854775808 18446744073709551615"},
        {"short.MinValue + \" \" + ushort.MaxValue + \" \" + byte.MaxValue + \" \" + sbyte.MinValue",
         "-32768 65535 255 -128"},
        {"float.MaxValue + \" \" + double.MaxValue + \" \" + double.MinValue",
         "3.4028235E+38 1.7976931348623157E+308 -1.7976931348623157E+308"},
        {"double.Epsilon + \" \" + float.Epsilon", "5E-324 1E-45"},
        {"double.NaN + \" \" + double.PositiveInfinity + \" \" + float.NegativeInfinity", "NaN Infinity -Infinity"},
        {"(double.NaN == double.NaN) + \" \" + double.IsNaN(double.NaN) + \" \" + double.IsNaN(1.0) + \" \" + "
         "double.IsInfinity(-1.0 / 0)",
         "False True False True"},
        {"int.MaxValue is int", "True"},
    };
    ExpectPrinted(cases, [&](const std::string& s) { return Run(s); });
    // An assignment is tested as a statement of its own, outside the Console.WriteLine wrapper.
    // The range constants can be read but not assigned.
    ExpectCase({"int.MaxValue = 1;", "~cannot be written"}, Run("int.MaxValue = 1;"));
}

// With a count, the last part keeps the rest unsplit, and removed empty parts do not use up the
// count: ",a,,b," limited to 2 gives "a" and "b,". Trimming comes before removal, so under both
// options a part of one space disappears.
TEST_F(HostMembersTest, SplitAndJoin) {
    // Each part in brackets, so that empty parts show.
    auto parts = [](const char* split) {
        // Joining no parts and joining one empty part both print [], so this form cannot tell them
        // apart; the Length case in the second table does. The std::string comes first because two
        // character pointers cannot be added.
        return std::string("Console.WriteLine(\"[\" + string.Join(\"][\", ") + split + ") + \"]\");";
    };
    // Where two separators match at the same place, the one listed first is taken: with "--"
    // before "-", "a--b-c" has no empty part between a and b. An empty separator array means white
    // space, as does no argument, but an empty separator text splits nothing.
    const std::pair<const char*, const char*> splits[] = {
        {"\"a,b,,c\".Split(',')", "[a][b][][c]"},
        {"\"a,b,,c\".Split(',', StringSplitOptions.RemoveEmptyEntries)", "[a][b][c]"},
        {"\"a,b,,c\".Split(',', 2)", "[a][b,,c]"},
        {"\"a, b ;c\".Split(',', ';')", "[a][ b ][c]"},
        {"\"a b,c;d\\te\".Split(' ', ',', ';', '\\t')", "[a][b][c][d][e]"},
        {"\" a , b \".Split(',', StringSplitOptions.TrimEntries)", "[a][b]"},
        {"\"a , ,b\".Split(',', (StringSplitOptions)3)", "[a][b]"},
        {"\",a,,b,\".Split(',', 2, StringSplitOptions.RemoveEmptyEntries)", "[a][b,]"},
        {"\"one  two\\tthree\".Split()", "[one][][two][three]"},
        {"\"a b\".Split(new char[] { })", "[a][b]"},
        {"\"a,b;c,d\".Split(new char[] { ',', ';' }, 3)", "[a][b][c,d]"},
        {"\"a--b--c\".Split(\"--\")", "[a][b][c]"},
        {"\"a--b-c\".Split(new string[] { \"--\", \"-\" }, StringSplitOptions.None)", "[a][b][c]"},
        {"\"abc\".Split(\"\")", "[abc]"},
        {"\"\".Split(',')", "[]"},
        {"\"\xC3\xA9,\xC3\xBC\".Split(',')", "[\xC3\xA9][\xC3\xBC]"},
    };
    for (const auto& [split, expected] : splits) ExpectCase({split, expected}, Run(parts(split)));
    // Join writes a null element as empty text and treats a null separator as none, but a null
    // array is an error. A single text argument is one element, not a sequence of characters, so
    // "solo" comes back without separators.
    const Case cases[] = {
        {"string[] p = \"x y z\".Split(' '); Console.WriteLine(p.Length + p[2]);", "3z"},
        {"Console.WriteLine(\"\".Split(',', StringSplitOptions.RemoveEmptyEntries).Length);", "0"},
        {"\"a,b\".Split(',', -1);", "~Count cannot be less than zero."},
        {"\"a,b\".Split(',', (StringSplitOptions)4);", "~Illegal enum value: 4."},
        {"Console.WriteLine(string.Join(\", \", new string[] { \"a\", \"b\" }));", "a, b"},
        {"List<int> l = new List<int> { 1, 2, 3 }; Console.WriteLine(string.Join(\"-\", l));", "1-2-3"},
        {"Console.WriteLine(string.Join(\"+\", 1, 2.5, \"x\") + \" \" + string.Join(',', \"a\", \"b\") + \" \" + "
         "string.Join(\", \", \"solo\") + \" \" + string.Join(null, \"a\", \"b\"));",
         "1+2.5+x a,b solo ab"},
        {"Console.WriteLine(string.Join(\"|\", new object[] { null, \"a\" }));", "|a"},
        {"string[] none = null; Console.WriteLine(string.Join(\",\", none));", "~Value cannot be null."},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// Reading outside the text gives the same error below zero as past the end, so -1 does not count
// from the back. Texts cannot be changed through the indexer.
TEST_F(HostMembersTest, TextIndexer) {
    // In the emoji case, a is at 0, the two halves of the emoji at 1 and 2, and b at 3. The empty
    // text between s[1] and s[2] makes the sum a text, since C# adds two characters as numbers.
    // The literal is broken before b because b is a hex digit and would join the escape.
    const Case cases[] = {
        {"Console.WriteLine(\"hello\"[1]); Console.WriteLine(\"abc\"[2] == 'c');", "e\nTrue"},
        // Code units of UTF-16, as C# counts them: an emoji is two.
        {"string s = \"h\xC3\xA9llo\"; Console.WriteLine(s[1] + \"\" + s[2]); Console.WriteLine(\"a\xF0\x9F\x98\x80"
         "b\"[3]);",
         "\xC3\xA9l\nb"},
        {"string s = \"abc\"; string r = \"\"; for (int i = s.Length - 1; i >= 0; i--) r = r + s[i]; "
         "Console.WriteLine(r);",
         "cba"},
        {"Console.WriteLine(\"abc\"[3]);", "~Index was outside the bounds of the array."},
        {"Console.WriteLine(\"abc\"[-1]);", "~Index was outside the bounds of the array."},
        {"string s = \"abc\"; s[0] = 'x';", "~read-only"},
        {"string s = null; Console.WriteLine(s[0]);", "~Object reference not set"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// Sort takes its order from the elements, from a lambda or from a named function. A negative
// result puts the first argument in front, so b - a sorts downwards.
TEST_F(HostMembersTest, ListSort) {
    // The ByLength case expects texts of equal length in their first order, a before e and bb
    // before dd, which C# does not promise for List.Sort in general. The comparison that always
    // answers -1 runs over 20 elements because .NET sorts runs of up to 16 by insertion, which
    // does not notice the contradiction; a shorter list may lose the error. An error inside the
    // comparison arrives wrapped, with the inner one after the arrow.
    const Case cases[] = {
        {"List<int> l = new List<int> { 5, 3, 9, 1 }; l.Sort(); Console.WriteLine(string.Join(\",\", l));",
         "1,3,5,9"},
        // Texts in the invariant culture's order, not by code units.
        {"List<string> l = new List<string> { \"banana\", \"Apple\", \"cherry\", \"apple\" }; l.Sort(); "
         "Console.WriteLine(string.Join(\",\", l));",
         "apple,Apple,banana,cherry"},
        {"List<double> l = new List<double> { 2.5, double.NaN, -1.0 }; l.Sort(); Console.WriteLine(string.Join(\",\", "
         "l));",
         "NaN,-1,2.5"},
        {"List<int> l = new List<int> { 5, 3, 9, 1 }; l.Sort((int a, int b) => b - a); "
         "Console.WriteLine(string.Join(\",\", l));",
         "9,5,3,1"},
        {"int ByLength(string a, string b) { return a.Length - b.Length; } "
         "List<string> w = new List<string> { \"ccc\", \"a\", \"bb\", \"dd\", \"e\" }; w.Sort(ByLength); "
         "Console.WriteLine(string.Join(\",\", w));",
         "a,e,bb,dd,ccc"},
        {"List<int> l = new List<int>(); for (int i = 0; i < 20; i++) l.Add(i); l.Sort((int a, int b) => -1);",
         "~Unable to sort because the comparison returns inconsistent results"},
        {"List<int> l = new List<int> { 1, 2 }; l.Sort((int a, int b) => a / 0);",
         "~Failed to compare two elements in the list. ---> "},
        {"List<object> l = new List<object> { 1, \"a\" }; l.Sort();", "~must implement IComparable"},
        {"List<int> l = new List<int> { 1, 2 }; l.Sort(null);", "~Value cannot be null. (Parameter 'comparison')"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// A pair has a text form of its own, [key, value], used both when it is printed as an object and
// when the dictionary is joined. Its Key can be read but not assigned.
TEST_F(HostMembersTest, DictionariesEnumerateAsKeyValuePairs) {
    // The keys go in as b, a, c, so the expected texts show the order of insertion and a sorted
    // enumeration would fail. The trailing space keeps the script appended to it apart.
    const char* const fill =
        "Dictionary<string, int> d = new Dictionary<string, int>(); d[\"b\"] = 2; d[\"a\"] = 1; d[\"c\"] = 3; ";
    // In the last case the key has to come back as a number: 1 + 1 prints 2, where a key kept as
    // text would print 11.
    const Case cases[] = {
        {"foreach (KeyValuePair<string, int> kv in d) Console.WriteLine(kv.Key + \"=\" + kv.Value);", "b=2\na=1\nc=3"},
        {"int total = 0; foreach (KeyValuePair<string, int> kv in d) total += kv.Value; Console.WriteLine(total);",
         "6"},
        {"foreach (object e in d) Console.WriteLine(e); Console.WriteLine(string.Join(\"; \", d));",
         "[b, 2]\n[a, 1]\n[c, 3]\n[b, 2]; [a, 1]; [c, 3]"},
        {"foreach (KeyValuePair<string, int> kv in d) kv.Key = \"x\";", "~cannot be written"},
        // Keys of other types are given back as that type.
        {"Dictionary<int, string> n = new Dictionary<int, string>(); n[1] = \"one\"; "
         "foreach (KeyValuePair<int, string> kv in n) Console.WriteLine(kv.Key + 1);",
         "2"},
    };
    // The fill runs before each script, including the last one, which uses only its own
    // dictionary. The case holds just the script without the fill.
    for (const Case& c : cases) ExpectCase(c, Run(std::string(fill) + c.script));
}

// Splitting, joining, formatting and indexing huge texts count against the step budget before the work.
TEST_F(HostMembersTest, HugeTextWorkCountsAgainstTheStepBudget) {
    // Setup shared by the runs on the long text. After doubling, s alternates a and b, with a at
    // even indexes and b at odd ones.
    std::string big = "string s = \"ab\";";
    // The loop is in C++ and only writes script text, so the script gets 16 plain statements. Two
    // characters doubled 16 times is 2 * 65,536.
    for (int i = 0; i < 16; ++i) big += " s = s + s;";  // 131,072 characters without a loop
    // Has to run before the budget is lowered, since the indexing alone would exceed it. The
    // 65,536 separators give 65,537 parts, the first of them empty, and the last index is odd, so
    // it holds b.
    EXPECT_EQ(Run(big + " Console.WriteLine(s.Split('a').Length + s[131071].ToString());"), "65537b");
    // Leaves roughly 3,600 steps for the work itself. A change to the length of s or to this
    // number has to keep the doubling below the limit and each piece of work above it.
    ScriptLimits::SetStepBudget(20000);  // the doubling itself costs about 16,400 steps
    // Shows that the doubling alone fits the budget, so the errors below come from the work added
    // after it.
    EXPECT_EQ(Run(big + " Console.WriteLine(s.Length);"), "131072");
    // Two of these never touch s: the padding to 900,000 and the 999,999,999 decimals are charged
    // by the size of the text they ask for, not by their small input. That precision is still a
    // valid one; one more is refused as a bad specifier.
    const char* const work[] = {
        "s.Split('a');",
        "string[] p = new string[] { s, s }; string.Join(\",\", p);",
        "string.Format(\"{0}{0}\", s);",
        "string.Format(\"{0,900000}\", 1);",
        "Console.WriteLine(s[131071]);",
        "1.0.ToString(\"F999999999\");",
    };
    // Each run repeats the doubling and starts its count afresh; otherwise the second would
    // already fail there.
    for (const char* w : work) ExpectCase({w, "~more than 20000 steps"}, Run(big + " " + w));
    // A small split still works under the same low budget after the runs that exhausted it, so
    // nothing of their count is carried over.
    EXPECT_EQ(Run("Console.WriteLine(\"a,b\".Split(',').Length);"), "2");
}

}  // namespace
}  // namespace script::testing
