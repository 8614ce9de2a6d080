// Values as designers who write C# expect them: Equals, overloads that keep fractions, case mapping of every
// language and decimal numbers.
#include "ScriptTestSupport.h"

#include "engine/reflect/Builder.h"

namespace script::testing {
namespace {

using CSharpValuesTest = ScriptTest;

// The tables below hold bare expressions without a semicolon, and this makes a statement of each.
// Results are compared as printed text, so 1.50 and 1.5 count as different even where the values
// are equal.
std::string Print(const std::string& expression) { return "Console.WriteLine(" + expression + ");"; }

// Candidates registered so that the rounding one comes first and ties with the exact one.
struct TieProbe {
    std::string M(int64_t) const { return "long"; }
    std::string M(double) const { return "double"; }
    // Called with (long, float), each N matches one argument exactly and has to convert the other:
    // the first candidate fits the 1 and the second fits the single. That is what makes them tie.
    std::string N(int64_t, int64_t) const { return "long"; }
    std::string N(float, float) const { return "float"; }
};
// The order of registration is part of the test. With the double and float versions first, a rule
// that just takes the first of equal candidates would give the same output, and the tie would go
// unchecked.
const auto TIE_PROBE = reflect::Class<TieProbe>("Test.TieProbe")
                           .Scriptable()
                           .Constructor<>()
                           .Overload<std::string(int64_t) const>("M", &TieProbe::M)
                           .Overload<std::string(double) const>("M", &TieProbe::M)
                           .Overload<std::string(int64_t, int64_t) const>("N", &TieProbe::N)
                           .Overload<std::string(float, float) const>("N", &TieProbe::N);

// Equals is stricter than conversion: a text never equals a number, nor a character its code. The
// list checks at the end rest on the same rule. In the list "5", 5, 2.5 the search for 5 gives
// index 1, because the text in front of it does not match, and "2.5" is not found although the
// number 2.5 is there.
TEST_F(CSharpValuesTest, EqualsComparesTextsAndNumbersByValueAndObjectsByIdentity) {
    // The receiver decides how numbers compare, so the result is not symmetric: 5.Equals(5.0) is
    // False, but 5.0.Equals(5) is True. Decimals compare by value and not by scale, so 1.5 equals
    // 1.50. Vectors compare by their components, while two separate empty lists are different
    // objects.
    const Case cases[] = {
        {"\"corn\".Equals(\"co\" + \"rn\")", "True"},
        {"\"corn\".Equals(\"Corn\")", "False"},
        {"\"5\".Equals(5)", "False"},
        {"\"a\".Equals(null)", "False"},
        {"5.Equals(5)", "True"},
        {"5.Equals(5.0)", "False"},  // an integer is never equal to a floating value
        {"5.0.Equals(5)", "True"},
        {"1.5.Equals(1.5)", "True"},
        {"true.Equals(true)", "True"},
        {"'a'.Equals('a')", "True"},
        {"'a'.Equals(97)", "False"},
        {"new Vector3(1, 2, 3).Equals(new Vector3(1, 2, 3))", "True"},
        {"new Vector3(1, 2, 3).Equals(new Vector3(1, 2, 4))", "False"},
        {"new List<int>().Equals(new List<int>())", "False"},
        {"((decimal)1.5).Equals((decimal)\"1.50\")", "True"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(Print(c.script)));
    // These need declared variables, which Print has no room for. An int and a byte that both hold
    // 5 are equal, so the width of an integer does not count. An enum member equals itself but not
    // the plain number 1.
    EXPECT_EQ(Run("int x = 5; Console.WriteLine(x.Equals(5)); byte b = 5; Console.WriteLine(x.Equals(b));"
                  "float f = 0.1f; Console.WriteLine(f.Equals(0.1f));"
                  "using Test.TestEnum; Console.WriteLine(TestEnum.A.Equals(TestEnum.A));"
                  "Console.WriteLine(TestEnum.A.Equals(1));"),
              "True\nTrue\nTrue\nTrue\nFalse");
    // Assigning a list shares it, so l and m are one object and both Equals and == give True. Of
    // the six results only the last is False, where t meets a newly created object.
    EXPECT_EQ(Run("List<int> l = new List<int>(); List<int> m = l; Console.WriteLine(l.Equals(l));"
                  "Console.WriteLine(l.Equals(m)); Console.WriteLine(l == m);"
                  "Dictionary<string, int> d = new Dictionary<string, int>(); Console.WriteLine(d.Equals(d));"
                  "using Test.TestObject; TestObject t = new TestObject(); Console.WriteLine(t.Equals(t));"
                  "Console.WriteLine(t.Equals(new TestObject()));"),
              "True\nTrue\nTrue\nTrue\nTrue\nFalse");
    // Lists find their elements as Equals does.
    EXPECT_EQ(Run("List<object> o = new List<object> { \"5\", 5, 2.5 }; Console.WriteLine(o.IndexOf(5));"
                  "Console.WriteLine(o.Contains(\"2.5\")); List<string> s = new List<string> { \"a\", \"b\" };"
                  "Console.WriteLine(s.IndexOf(\"\" + \"b\"));"),
              "1\nFalse\n1");
}

// The score decides first, and keeping the fraction only settles ties. The singles show this in
// the printed digits: Math.Abs of -0.1f has to print 0.1, whereas the same value widened to a
// double would show the digits of its rounding error. Decimals keep their scale on this path, so
// Abs of -1.50 prints 1.50.
TEST_F(CSharpValuesTest, AmongEqualScoresTheCandidateThatKeepsTheFractionWins) {
    // Math.Max(2, 3.5) has one argument for each kind of candidate; an integer overload would lose
    // the .5. Whole numbers must not drift to double in return, which is why Math.Abs(-5) has to
    // stay a long and M(2) has to take the long overload.
    const Case cases[] = {
        {"Math.Max(2, 3.5)", "3.5"},         {"Math.Min(0.3, 1)", "0.3"},     {"Math.Max(2, 3)", "3"},
        {"Math.Abs(-5) is long", "True"},    {"Math.Max(2.5, 1.5)", "2.5"},   {"Mathf.Max(1, 2.5)", "2.5"},
        {"new TieProbe().M(2.5)", "double"}, {"new TieProbe().M(2)", "long"},
    };
    // The using line goes before every case, though only the TieProbe ones need it.
    for (const Case& c : cases) ExpectCase(c, Run("using Test.TieProbe;" + Print(c.script)));
    // A single: (long) and (double) score alike; (float, float) ties with (long, long) for (long, float).
    EXPECT_EQ(Run("using Test.TieProbe; float f = -2.5f; Console.WriteLine(Math.Abs(f));"
                  "Console.WriteLine(new TieProbe().M(f)); Console.WriteLine(new TieProbe().N(1, f));"
                  "float g = 3.5f; Console.WriteLine(Math.Max(2, g)); float h = -0.1f; Console.WriteLine(Math.Abs(h));"
                  "decimal d = \"-1.50\"; Console.WriteLine(Math.Abs(d)); Console.WriteLine(Math.Max(d, 1));"),
              "2.5\ndouble\nfloat\n3.5\n0.1\n1.50\n1");
    // A strictly better score still wins: (long) for a 32-bit integer over (double).
    EXPECT_EQ(Run("using Test.TieProbe; int i = 3; Console.WriteLine(new TieProbe().M(i));"), "long");
}

TEST_F(CSharpValuesTest, CaseMappingCoversEveryLanguageInTheInvariantCulture) {
    // Each character is mapped by itself, without looking at its neighbours or changing the number
    // of letters. So ß does not become SS, and the Σ at the end of a word becomes σ and not the
    // final form ς. The Turkish İ and ı stay as they are. The texts are compared byte for byte, so
    // this source has to stay in UTF-8.
    const Case cases[] = {
        {"\"café\".ToUpper()", "CAFÉ"},
        {"\"ÇA VA, ÉLODIE\".ToLower()", "ça va, élodie"},
        {"\"straße\".ToUpper()", "STRAßE"},  // one letter for one letter, as the invariant culture maps
        {"\"привет мир\".ToUpper()", "ПРИВЕТ МИР"},
        {"\"ΟΔΟΣ\".ToLower()", "οδοσ"},
        {"\"ağaç ılık\".ToUpper()", "AĞAÇ ıLıK"},  // the dotless i keeps its shape
        {"\"İSTANBUL\".ToLower()", "İstanbul"},
        {"\"日本語 abc\".ToUpper()", "日本語 ABC"},
        {"\"\".ToUpper().Length", "0"},
        {"\"𐐨\".ToUpper()", "𐐀"},  // outside the first plane
    };
    for (const Case& c : cases) ExpectCase(c, Run(Print(c.script)));
}

// A decimal is a 96-bit integer with a scale of 0 to 28 digits after the point, and its largest
// value is 79228162514264337593543950335. The scale is part of the printed result: a sum takes the
// larger scale (1.50 + 2.5 is 4.00), and a product adds the scales (1.50 * 1.5 is 2.250). When the
// digits do not fit, the result is rounded to fewer places; it fails only when the whole part is
// too large.
TEST_F(CSharpValuesTest, DecimalsKeepTwentyEightDigitsAndTheirScale) {
    // Ties go to the even digit. With 29 decimals, 2.0…05 is halfway and drops to 2.0…00, 2.0…15
    // rises to 2.0…02, and 2.0…050001 lies above the half and rises to 2.0…01. Math.Round follows
    // the same rule, so 1.235 and 1.245 both give 1.24, and it does not pad 1.2 to two places. A
    // remainder takes the sign of the left operand: -7.25 % 0.5 is -0.25.
    const Case cases[] = {
        {"d / 3 * 3", "10.000000000000000000000000000"},  // 29 nines need more than 96 bits
        {"(decimal)1 / 3 * 3", "0.9999999999999999999999999999"},
        {"d / 3", "3.3333333333333333333333333333"},
        {"(decimal)2 / 3", "0.6666666666666666666666666667"},
        {"(decimal)80 / 3", "26.666666666666666666666666667"},
        {"(decimal)1 / 4", "0.25"},
        {"(decimal)\"1.50\"", "1.50"},
        {"(decimal)\"1.50\" + (decimal)\"2.5\"", "4.00"},
        {"(decimal)\"1.50\" * (decimal)\"1.5\"", "2.250"},
        {"(decimal)\"10.00\" / 4", "2.50"},
        {"(decimal)\"1.50\" - (decimal)\"1.5\"", "0.00"},
        {"(decimal)\"1.50\" == (decimal)\"1.5\"", "True"},
        {"(decimal)\"0.1\" + (decimal)\"0.2\" == (decimal)\"0.3\"", "True"},
        {"(decimal)\"1.5\" < (decimal)\"1.25\"", "False"},
        {"(decimal)0.1", "0.1"},
        {"(decimal)third", "0.333333333333333"},
        {"(decimal)100000000000000000000.0", "100000000000000000000"},
        {"(decimal)\"-0.000\"", "0.000"},
        {"(decimal)\" 12.345 \"", "12.345"},
        {"(decimal)\"79228162514264337593543950335\"", "79228162514264337593543950335"},
        {"(decimal)\"0.33333333333333333333333333333333333333\"", "0.3333333333333333333333333333"},
        {"(decimal)\"2.00000000000000000000000000005\"", "2.0000000000000000000000000000"},
        {"(decimal)\"2.00000000000000000000000000015\"", "2.0000000000000000000000000002"},
        {"(decimal)\"2.000000000000000000000000000050001\"", "2.0000000000000000000000000001"},
        {"(decimal)\"79228162514264337593543950335\" + 1", "~too large or too small for a Decimal"},
        {"(decimal)\"79228162514264337593543950335\" + (decimal)\"0.4\"", "79228162514264337593543950335"},
        {"(decimal)\"x\"", "~not in a correct format"},
        {"(decimal)\"1.2.3\"", "~not in a correct format"},
        {"d / 0", "~Attempted to divide by zero."},
        {"(decimal)1.0e300", "~too large or too small"},
        {"(decimal)\"0.0000000000000000000000000001\" * (decimal)\"0.5\"", "0.0000000000000000000000000000"},
        {"(decimal)\"0.0000000000000000000000000003\" * (decimal)\"0.5\"", "0.0000000000000000000000000002"},
        {"(decimal)\"1.1111111111111111111111111111\" * (decimal)\"1.1111111111111111111111111111\"",
         "1.2345679012345679012345679012"},
        {"(decimal)\"7.7777777777777777777777777777\" * (decimal)\"7.7777777777777777777777777777\"",
         "60.493827160493827160493827159"},
        {"(decimal)\"123456789.123456789\" * (decimal)\"987654321.987654321\"", "121932631356500531.34720316911"},
        // Rounded once: 34 digits first and then 29 would round the half up to the even neighbour.
        {"(decimal)\"10000000000000000000000000001\" + (decimal)\"0.4999999999999999999999999999\"",
         "10000000000000000000000000001"},
        {"(decimal)\"123456789012345678901234567.89\" * 2", "246913578024691357802469135.78"},
        {"(decimal)\"3.5\" * (decimal)\"-2\"", "-7.0"},
        {"(int)(decimal)\"2.5\"", "2"},
        {"(long)(decimal)\"9007199254740993.4\"", "9007199254740993"},
        {"(double)(decimal)\"0.1\"", "0.1"},
        {"(bool)(decimal)\"0.00\"", "False"},
        {"(decimal)\"1.50\" + \"\"", "1.50"},
        {"(decimal)\"2.5\" > 2", "True"},
        {"(decimal)\"5.5\" % 2", "1.5"},
        {"(decimal)\"-7.25\" % (decimal)\"0.5\"", "-0.25"},
        {"d % (decimal)\"0.0000000000000000000000000003\"", "0.0000000000000000000000000001"},
        {"(decimal)\"79228162514264337593543950336\" % 1", "~too large or too small"},
        {"(decimal)\"79228162514264337593543950334\" % (decimal)\"0.7\"", "0.4"},
        {"(decimal)\"1.5\" % (decimal)\"79228162514264.337593543950335\"", "1.500000000000000"},
        {"d % 0", "~Attempted to divide by zero."},
        {"Math.Round((decimal)\"2.5\")", "2"},
        {"Math.Round((decimal)\"1.23456\", 2)", "1.23"},
        {"Math.Round((decimal)\"1.2\", 2)", "1.2"},
        {"Math.Round((decimal)\"1.235\", 2) + \" \" + Math.Round((decimal)\"1.245\", 2)", "1.24 1.24"},
        {"Math.Floor((decimal)\"-1.5\") + \" \" + Math.Ceiling((decimal)\"-1.5\")", "-2 -1"},
        {"Math.Truncate((decimal)\"-1.99\")", "-1"},
        {"Math.Round(d, 29)", "~Rounding digits"},
        {"Math.Round(2.5) is double", "True"},
    };
    // Every case starts with d as the decimal 10 and third as a double. The cast of third gives
    // 0.333333333333333, because a double is converted with 15 significant digits, while d / 3 is
    // computed in decimal and fills all 28 places.
    for (const Case& c : cases) ExpectCase(c, Run("decimal d = 10; double third = 1.0 / 3;" + Print(c.script)));
    // Ten additions of 0.10 give exactly 1.00, where binary fractions would drift. The amount is
    // cast from a text because a number literal would not carry the trailing zero into the scale.
    // A text also converts when it is assigned to a decimal variable, as with price, and 19.99 * 3
    // keeps its two places.
    EXPECT_EQ(Run("decimal total = 0; for (int i = 0; i < 10; i++) total += (decimal)\"0.10\";"
                  "Console.WriteLine(total); decimal price = \"19.99\"; Console.WriteLine(price * 3);"),
              "1.00\n59.97");
}

}  // namespace
}  // namespace script::testing
