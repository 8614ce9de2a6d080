/*
 * Checks the text rewriting done by ReflectionPatcher: aliases are replaced by their text, and on
 * request number literals with a # become HugeNumber.FromString calls. The tests add aliases, pass
 * a text through SubstitutesAliases and compare the result. The aliases are static and shared by
 * all tests, so the fixture clears them before and after each one.
 */
#include <gtest/gtest.h>

#include "config/ReflectionPatcher.h"

using farm::ReflectionPatcher;

namespace {

// One substitution; hugeNumbers turns on the rewriting of # literals.
struct Case {
    const char* text;
    bool hugeNumbers;
    const char* expected;
};

class ReflectionPatcherTest : public ::testing::Test {
protected:
    void SetUp() override { ReflectionPatcher::ClearAliases(); }
    void TearDown() override { ReflectionPatcher::ClearAliases(); }
};

}  // namespace

TEST_F(ReflectionPatcherTest, AliasesStandOnlyAsNamesOfTheirOwnOutsideStrings) {
    ReflectionPatcher::AddAlias("Farm", "/World/Farm");
    // A leads to B and B to C, so one pass is not enough: A becomes B, then C. In "A.B(A)" the B
    // after the point stays.
    ReflectionPatcher::AddAlias("A", "B");
    ReflectionPatcher::AddAlias("B", "C");
    const Case cases[] = {
        {"Farm.Level = 3", false, "@World/Farm.Level = 3"},
        {"x.Farm = Farm", false, "x.Farm = @World/Farm"},
        {"Farmer = FarmA + Farm_", false, "Farmer = FarmA + Farm_"},
        {"$Farm + @Farm", false, "$@World/Farm + @@World/Farm"},
        {"\"Farm\" + Farm", false, "\"Farm\" + @World/Farm"},
        // An escaped quote counts as a quote: the alias behind it is taken as inside a string.
        {"\"a\\\"\" + Farm", false, "\"a\\\"\" + Farm"},
        {"A", false, "C"},
        {"A.B(A)", false, "C.B(C)"},  // behind a point: a member, not an alias
        {"@Farm/Farm + Farm/2", false, "@@World/Farm/Farm + @World/Farm/2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReflectionPatcher::SubstitutesAliases(c.text, c.hugeNumbers), c.expected) << c.text;
}

TEST_F(ReflectionPatcherTest, AnAliasHoldingItselfStopsAfterElevenPasses) {
    ReflectionPatcher::AddAlias("X", "(X+1)");
    std::string expected = "X";
    // Each pass replaces the one X left in the text, so the result is wrapped once per pass:
    // (X+1), then ((X+1)+1), and so on.
    for (int i = 0; i < ReflectionPatcher::MAX_PASSES; ++i) expected = "(" + expected + "+1)";
    EXPECT_EQ(ReflectionPatcher::SubstitutesAliases("X", false), expected);
}

TEST_F(ReflectionPatcherTest, BigNumberLiteralsBecomeCallsOutsideStrings) {
    // A literal needs digits on both sides of the #, so "#3" and "4#" stay as they are; a comma is
    // accepted as well as a point.
    const Case cases[] = {
        {"a = 1.5#3", true, "a = HugeNumber.FromString(\"1.5#3\")"},
        {"a = 12#4 + 1,5#3", true, "a = HugeNumber.FromString(\"12#4\") + HugeNumber.FromString(\"1,5#3\")"},
        {"a = 1.5#3", false, "a = 1.5#3"},
        // A literal inside a string literal is text: rewriting it would break the string.
        {"n = \"a1#2\"", true, "n = \"a1#2\""},
        {"a = #3 + 4#", true, "a = #3 + 4#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReflectionPatcher::SubstitutesAliases(c.text, c.hugeNumbers), c.expected) << c.text;
}

TEST_F(ReflectionPatcherTest, RedefiningOrClearingChangesTheNextSubstitution) {
    ReflectionPatcher::AddAlias("P", "1");
    EXPECT_EQ(ReflectionPatcher::SubstitutesAliases("P", false), "1");
    // The text was substituted just before, so a result kept from the first definition would show
    // here as "1".
    ReflectionPatcher::AddAlias("P", "2");
    EXPECT_EQ(ReflectionPatcher::SubstitutesAliases("P", false), "2");
    ReflectionPatcher::ClearAliases();
    EXPECT_EQ(ReflectionPatcher::SubstitutesAliases("P", false), "P");
    // Alias text is matched literally, not as a pattern.
    ReflectionPatcher::AddAlias("a+b", "c");
    // As a regular expression a+b would match "aab" and pass over the literal "a+b", the reverse
    // of what is expected.
    EXPECT_EQ(ReflectionPatcher::SubstitutesAliases("aab + a+b", false), "aab + c");
}
