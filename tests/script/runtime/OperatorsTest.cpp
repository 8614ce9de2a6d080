// Literals, operators, conversions and scores.
#include "ScriptTestSupport.h"

#include "engine/reflect/Builder.h"

namespace script::testing {
namespace {

using OperatorsTest = ScriptTest;

// The expression goes into the argument list of one WriteLine call, so a result is compared as the
// text the script prints for it.
std::string Print(const std::string& expression) { return "Console.WriteLine(" + expression + ");"; }

// Integers are 64 bits wide: 3037000500 squared is 9223372037000250000, which less 2^64 is the
// expected -9223372036709301616. A shift count is taken modulo 64, so 1 << 65 shifts by one. The
// lowest value divided by -1 has no 64-bit result and fails, while its remainder is 0.
TEST_F(OperatorsTest, Operators) {
    // The row false && 1 / 0 == 0 prints False only if the right side is skipped; evaluated, it
    // would fail with the division error.
    const Case cases[] = {
        {"\"5\" + 3", "53"},
        {"3 + \"5\"", "35"},
        {"\"a\" + null", "~Unhandled null operation"},
        {"\"a\" - \"b\"", "~Unhandled string operator"},
        {"7 / 2", "3"},
        {"7.0 / 2", "3.5"},
        {"-7 % 3", "-1"},
        {"7.5 % 2", "1.5"},
        {"1 << 65", "2"},
        {"-16 >> 2", "-4"},
        {"6 & 3 | 8 ^ 1", "11"},
        {"~5", "-6"},
        {"true == true", "True"},
        {"true + 1", "~Invalid + operation between bool and long"},
        {"null == null", "True"},
        {"null < 1", "~Unhandled null operation"},
        {"1 / 0", "~Attempted to divide by zero."},
        {"5 % 0", "~Attempted to divide by zero."},
        {"(-9223372036854775807 - 1) / -1", "~overflow"},
        {"(-9223372036854775807 - 1) % -1", "0"},
        {"9223372036854775807 + 1", "-9223372036854775808"},
        {"3037000500 * 3037000500", "-9223372036709301616"},
        {"1.0 / 0", "Infinity"},
        {"10 - 4 - 3", "3"},
        {"2 < 3 && 3 < 2 || true", "True"},
        {"false && 1 / 0 == 0", "False"},
        {"true ? \"y\" : \"n\"", "y"},
        {"null ?? \"x\"", "x"},
        {"\"y\" ?? \"x\"", "y"},
        {"null is string", "True"},
        {"5 is int", "True"},
        {"5 is string", "False"},
        {"5 as string == null", "True"},
        {"5.5 as int", "6"},
        {"'a' + 1.5", "~Invalid + operation between char and double"},
        {"new Vector3(1, 2, 3) + new Vector3(1, 1, 1)", "(2, 3, 4)"},
        {"2 + new Vector3(1, 2, 3)", "~Invalid + operation between long and Vector3"},
        {"new Vector3(1, 2, 3) == new Vector3(1, 2, 3)", "True"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(Print(c.script)));
}

// A | B yields a plain number, printed as 3, while a cast of 3 to the enum prints the names of its
// bits. 5 has a bit that no name covers, so the number is printed instead of a partial list.
TEST_F(OperatorsTest, EnumsCompareByTypeAndNumber) {
    const Case cases[] = {
        {"using Test.TestEnum; Console.WriteLine(TestEnum.A == TestEnum.A); Console.WriteLine(TestEnum.A == 1);",
         "True\nFalse"},
        {"using Test.TestEnum; Console.WriteLine(TestEnum.A | TestEnum.B);", "3"},
        {"using Test.TestEnum; Console.WriteLine((TestEnum)3); Console.WriteLine((TestEnum)0); "
         "Console.WriteLine((TestEnum)5);",
         "A, B\n0\n5"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// Sixteen hex F digits set all 64 bits, hence -1. An f suffix on a whole number leaves it an
// integer, so 5f / 2 is 2. A verbatim text keeps its backslash and both doubled quotes as written.
TEST_F(OperatorsTest, Literals) {
    const Case cases[] = {
        {"0x1F", "31"},
        {"0xFFFFFFFFFFFFFFFF", "-1"},
        {"2.5f", "2.5"},
        {"5f / 2", "2"},
        {"\"\\x41\\t|\\u0042\\\\\\\"\"", "A\t|B\\\""},
        {"@\"a\\n\"\"b\"", "a\\n\"\"b"},
        {"'q'", "q"},
        {"'\\n' == '\\n'", "True"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(Print(c.script)));
    // These suffix and exponent forms fail while the script is built, and Run hands the error back
    // as text.
    for (const char* bad : {"10L", "1e5"})
        EXPECT_NE(Run(Print(bad)).find("Failed Building Script AST"), std::string::npos) << bad;
    // Escapes the lexer lets through are read by the literal parser's own table.
    EXPECT_EQ(TypeConversions::ToText(TypeConversions::ParseLitteral(u"\"\\101\\cA\\e\"")), "A\x01\x1b");
    // In turn: an unknown escape, \x with one hex digit where \x41 has two, and a digit outside
    // octal. The parser is called directly, so the exception itself can be checked.
    for (const char16_t* bad : {u"\"\\q\"", u"\"\\x4\"", u"\"\\8\""})
        EXPECT_THROW(TypeConversions::ParseLitteral(bad), ScriptError);
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A cast out of range, such as
// 300 to byte, fails instead of wrapping as 64-bit addition does.
TEST_F(OperatorsTest, Conversions) {
    const Case cases[] = {
        {"(int)3.5", "4"},
        {"(int)2.5", "2"},
        {"(byte)300", "~too large or too small"},
        {"(int)\"12\"", "12"},
        {"(int)\"x\"", "~not in a correct format"},
        {"(bool)1", "True"},
        {"(bool)\" false \"", "False"},
        {"(string)5", "5"},
        {"(char)65", "A"},
        {"(float)0.1", "0.1"},
        {"(long)(object)3", "3"},
        {"(decimal)1.25 + (decimal)2", "3.25"},
        {"(decimal)7 / (decimal)2", "3.5"},
        {"(Vector2)new Vector3(1, 2, 3)", "(1, 2)"},
        {"(Vector3)\"x\"", "~Cannot convert string to Vector3"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(Print(c.script)));
}

TEST(ConversionScoreTest, Scores) {
    using reflect::Kind;
    auto& reg = reflect::Registry::Instance();
    auto P = [&](Kind k) { return reg.Primitive(k); };
    const Type* animal = reg.Find("Test.TestObjectBase");
    const Type* dog = reg.Find("Test.TestObject");
    // A null type stands for the script's null in the rows, so a name missing from the registry
    // would quietly test a different conversion; stop here instead.
    ASSERT_TRUE(animal && dog);
    struct Row {
        const Type* from;
        const Type* to;
        int32_t score;
    };
    const Row rows[] = {
        {P(Kind::Int32), P(Kind::Int64), 2},
        {P(Kind::Int64), P(Kind::Int32), 2},
        {P(Kind::Int32), P(Kind::Double), 4},
        {P(Kind::Int64), P(Kind::Float), 1},
        {P(Kind::Char), P(Kind::UInt8), 1},
        {P(Kind::Int32), P(Kind::Char), 6},
        {P(Kind::Double), P(Kind::String), 10},
        {dog, animal, 1},
        {nullptr, animal, 0},
        {nullptr, P(Kind::Int32), TypeConversions::IMPOSSIBLE},
        {P(Kind::Bool), P(Kind::Int32), TypeConversions::IMPOSSIBLE},
        {reg.Find("Vector3"), reg.Find("Vector2"), 50},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TypeConversions::ConversionScore(r.from, r.to), r.score)
            << TypeName(r.from) << " -> " << TypeName(r.to);
    // An unknown name gives a descriptor with no overloads, not a null pointer, and asking again
    // gives the same descriptor. Callers therefore test the overload list.
    MethodDesc* empty = TypeConversions::ResolveMethod(dog, "NoSuchMethod");
    EXPECT_TRUE(empty->overloads.empty());
    EXPECT_EQ(TypeConversions::ResolveMethod(dog, "NoSuchMethod"), empty);
}

}  // namespace
}  // namespace script::testing
