/*
 * Checks a number kept as a mantissa times 1000 to the power of an exponent, so 1500 is 1.5 with
 * exponent 1. The tests move from normal form and arithmetic through ordering and rounding to
 * display text, exact text, JSON and calls by name, with ranges and number sequences tested along
 * the way. Several tables compare the stored parts, so a result left out of normal form fails even
 * when its value is right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/services/Culture.h"
#include "engine/services/Log.h"
#include "framework/HugeNumber.h"
#include "framework/HugeSequence.h"
#include "framework/Range.h"
#include "engine/reflect/Json.h"
#include "engine/services/Random.h"

using namespace farm;
using engine::CultureInfo;

namespace {

// Holds the parts exactly as written. A HugeNumber here would be normalised first and could hide a
// wrong expectation.
struct Expect {
    double mantis;
    uint64_t exponent;
};

// The mantissa is allowed the few last-place steps of EXPECT_DOUBLE_EQ because arithmetic may
// round it; the exponent must match exactly.
void ExpectParts(const HugeNumber& n, Expect e, const char* what) {
    EXPECT_DOUBLE_EQ(n.mantis(), e.mantis) << what;
    EXPECT_EQ(n.exponent(), e.exponent) << what;
}

HugeNumber H(double m, uint64_t e = 0) { return HugeNumber(m, e); }

}  // namespace

// Above exponent 0 the mantissa's size is at least 1 and below 1000. At exponent 0 smaller values
// stay, so 0.5 is kept, while 0.002 at exponent 2 means 2000 and becomes 2 at exponent 1. Zero
// goes back to exponent 0.
TEST(HugeNumberTest, NormalisesAndArithmetic) {
    struct Case {
        const char* what;
        HugeNumber value;
        Expect expect;
    };
    const Case cases[] = {
        {"1500", H(1500), {1.5, 1}},
        {"0.5 stays", H(0.5), {0.5, 0}},
        {"1e6", H(1e6), {1, 2}},
        {"0.002 at exp 2", H(0.002, 2), {2, 1}},
        {"zero at a high exponent", H(0, 40), {0, 0}},
        {"1000 - 1000", H(1000) - H(1000), {0, 0}},
        {"5 - 7", H(5) - H(7), {-2, 0}},
        {"1.5k - 1.7k", H(1500) - H(1700), {-200, 0}},
        {"left smaller exponent", H(5) - H(2, 1), {-1.995, 1}},
        {"1000 / 2000", H(1000) / H(2000), {0.5, 0}},
        {"1000 / 2", H(1000) / H(2), {500, 0}},
        {"3m / 1.5k", H(3e6) / H(1500), {2, 1}},
        {"2k * 3m", H(2000) * H(3e6), {6, 3}},
        {"999 + 1", H(999) + H(1), {1, 1}},
        {"1k + 1", H(1000) + H(1), {1.001, 1}},
        {"tiny vanishes", H(1, 200) + H(5), {1, 200}},
    };
    // In the last case the operands are 200 exponents apart, far more than the 15 to 17 digits of
    // a double, so the sum is just the larger one.
    for (const Case& c : cases) ExpectParts(c.value, c.expect, c.what);

    // Ratio gives a plain double, so 500 and 0.002 come back whole and not as mantissa and
    // exponent.
    EXPECT_DOUBLE_EQ(H(1500).Ratio(H(3)), 500);
    EXPECT_DOUBLE_EQ(H(3).Ratio(H(1500)), 0.002);
    EXPECT_DOUBLE_EQ(H(2, 3).ToLossyDouble(), 2e9);
    EXPECT_EQ(H(2.5, 1).ToLossyLong(), 2500);
    // 1000 to the 10th is 1e30, past the int64 limit of about 9.2e18. The result is clamped, since
    // a plain cast of such a double is undefined in C++.
    EXPECT_EQ(H(1, 10).ToLossyLong(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(H(-1, 10).ToLossyLong(), std::numeric_limits<int64_t>::min());
    // This is 1e600, while a double ends near 1.8e308.
    EXPECT_TRUE(std::isinf(H(1, 200).ToLossyDouble()));
}

TEST(HugeNumberTest, NonFiniteValuesAndZeroDivisorBecomeZeroWithAnError) {
    engine::LogCapture log;
    ExpectParts(H(std::numeric_limits<double>::infinity()), {0, 0}, "inf");
    ExpectParts(H(std::nan("")), {0, 0}, "nan");
    ExpectParts(H(5) / H(0), {0, 0}, "divide by zero");
    EXPECT_EQ(H(5).Ratio(H(0)), 0);
    // One error each for the infinity, the NaN, the division and the Ratio; building H(0) logs
    // none.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 4u);
    // Huge products saturate instead of wrapping round to a small number.
    HugeNumber big = H(1, UINT64_MAX - 1) * H(1, 5);
    // The exponents add up to UINT64_MAX + 4, which would wrap round to 3.
    EXPECT_EQ(big.exponent(), UINT64_MAX);
}

// Sign decides first, then exponent, then mantissa. Below zero the last two work in reverse, so
// the larger exponent is the smaller number.
TEST(HugeNumberTest, OrderIsSignAwareAndExponentFirst) {
    EXPECT_GT(H(1000), H(999));
    EXPECT_LT(H(-200), H(5));    // negative difference of big values below a small positive one
    EXPECT_LT(H(-2, 1), H(-5));  // -2000 < -5
    EXPECT_GT(H(-5), H(-2, 1));
    EXPECT_LT(H(-1), H(0));
    EXPECT_LT(H(0), H(0.001));
    EXPECT_TRUE(H(1500) <= H(1500) && H(1500) >= H(1500));
    EXPECT_EQ(H(1500).CompareTo(H(1.5, 1)), 0);
    EXPECT_EQ(H(1, 2).CompareTo(H(999, 1)), 1);
    EXPECT_EQ(H(-1, 2).CompareTo(H(-999, 1)), -1);
    EXPECT_TRUE(H(1500) != H(1501));
    EXPECT_EQ(H(1000) - H(1000), HugeNumber());
}

// Above exponent 0 one decimal is kept, at exponent 0 none. 12.25 lies between 12.2 and 12.3 and
// goes to the even digit, 12.2. 999.96k rounds to 1000k and must be normalised again to 1m.
TEST(HugeNumberTest, RoundingTiesToEven) {
    struct Case {
        const char* what;
        HugeNumber value;
        Expect expect;
    };
    const Case cases[] = {
        {"999.96k", H(999.96, 1).Rounded(), {1, 2}},
        {"2.5", H(2.5).Rounded(), {2, 0}},
        {"3.5", H(3.5).Rounded(), {4, 0}},
        {"12.25k", H(12.25, 1).Rounded(), {12.2, 1}},
        {"12.35k", H(12.35, 1).Rounded(), {12.4, 1}},
    };
    for (const Case& c : cases) ExpectParts(c.value, c.expect, c.what);
    HugeNumber n = H(12.5, 1);
    // Changes the number in place, whereas Rounded returns a new one.
    n.RoundNoDecimal();
    ExpectParts(n, {12, 1}, "RoundNoDecimal");
}

TEST(HugeNumberTest, DisplayTexts) {
    const CultureInfo& inv = CultureInfo::Invariant();
    struct Case {
        HugeNumber value;
        int decimals;
        bool noDecimal;
        const char* text;
    };
    const Case cases[] = {
        {H(1500), 1, true, "1.5k"},     {H(12345000), 1, true, "12.3m"}, {H(1001), 1, true, "1k"},
        {H(12.5), 1, true, "12"},       {H(999.5), 1, true, "1000"},     {H(0.5), 1, true, "0"},
        {H(-0.4), 1, true, "0"},        {H(12.9), 0, false, "12"},       {H(12.96), 2, false, "12.96"},
        {H(1.999, 6), 1, true, "1.9A"}, {H(7, 32), 1, true, "7AA"},      {H(-1500), 1, true, "-1.5k"},
    };
    // Decimals are cut, not rounded, so 1.999 shows as 1.9. The exception is noDecimal at exponent
    // 0, which rounds to a whole number with ties to even: 12.5 gives 12 and 999.5 gives 1000. A
    // small negative must not show as -0.
    for (const Case& c : cases) EXPECT_EQ(c.value.ToString(c.decimals, c.noDecimal, inv), c.text) << c.text;

    auto french = CultureInfo::Create("fr-FR");
    ASSERT_TRUE(french);
    EXPECT_EQ(H(1500).ToString(1, true, *french), "1,5k");
    // The mantissa is written exactly as the culture's general number form.
    for (const CultureInfo* c : {&inv, static_cast<const CultureInfo*>(&*french)})
        for (double m : {0.00001, -0.25, 123.4, -999.0, 5.0})
            EXPECT_EQ(H(m).ToString(9, false, *c), engine::FormatGeneral(std::floor(m * 1e9) / 1e9, *c)) << m;

    // The first argument is how many exponents are written out as groups of three digits; the
    // suffix covers the rest. Exponent 3 less 2 leaves 1, hence the k. A number with fewer
    // exponents is written out in full, as 123 is.
    EXPECT_EQ(H(12.345, 3).ToLongString(2, inv), "12,345,000k");  // 12.345 billion
    EXPECT_EQ(H(12.345, 2).ToLongString(2, inv), "12,345,000");
    EXPECT_EQ(H(12.345, 2).ToLongString(1, inv), "12,345k");
    EXPECT_EQ(H(123).ToLongString(2, inv), "123");
    EXPECT_EQ(H(999, 7).ToLongString(5, inv), "999,000,000,000,000,000m");
}

// From exponent 6 a letter is repeated, not combined: 26 letters per round, so 31 is Z, 32 starts
// again with AA and 58 with AAA.
TEST(HugeNumberTest, ExponentSuffixes) {
    const std::pair<uint64_t, const char*> cases[] = {{0, ""},   {1, "k"},   {5, "q"},   {6, "A"},
                                                      {31, "Z"}, {32, "AA"}, {57, "ZZ"}, {58, "AAA"}};
    for (auto [exp, text] : cases) EXPECT_EQ(HugeNumber::ExponentString(exp), text) << exp;
    // By that rule the largest exponent would need about 7e17 letters, so the length has to be
    // capped.
    EXPECT_LE(HugeNumber::ExponentString(UINT64_MAX).size(), 64u);
}

TEST(HugeNumberTest, PreciseTextIsExactAndCultureFree) {
    ASSERT_TRUE(CultureInfo::SetCurrent("de-DE"));  // a comma-decimal player culture changes nothing here
    EXPECT_EQ(H(1.5e6).ToPreciseString(), "1.5#2");
    ExpectParts(HugeNumber::FromString("2500#1"), {2.5, 2}, "2500#1");
    ExpectParts(HugeNumber::FromString("1.5#3"), {1.5, 3}, "1.5#3");
    ExpectParts(HugeNumber::FromString("-4.25E+2#0"), {-425, 0}, "exponent part");
    HugeNumber odd = H(1.0 / 3.0, 4);
    // A third has no exact decimal form, so this holds only if enough digits are written to
    // restore the same double.
    EXPECT_EQ(HugeNumber::FromString(odd.ToPreciseString()), odd);
    for (const char* bad : {"15", "", "1.5#", "#3", "x#1", "1#-1", "1#2#3", "1#1.5"})
        EXPECT_THROW(HugeNumber::FromString(bad), std::invalid_argument) << bad;
    CultureInfo::SetCurrent("");
}

TEST(HugeNumberTest, JsonForm) {
    EXPECT_EQ(engine::json::ToJson(H(7)), R"({"mantis":7.0,"exponent":0})");
    EXPECT_EQ(engine::json::FromJson<HugeNumber>(R"({"mantis":7.0,"exponent":0})"), H(7));
    HugeNumber odd = H(1.0 / 7.0, 12);
    EXPECT_EQ(engine::json::FromJson<HugeNumber>(engine::json::ToJson(odd)), odd);
    // Read values are normalised; a wrong shape or a mantissa that is not finite is refused.
    ExpectParts(engine::json::FromJson<HugeNumber>(R"({"mantis":2500.0,"exponent":1})"), {2.5, 2}, "json");
    for (const char* bad : {R"({"mantis":"7","exponent":0})", R"({"mantis":7,"exponent":-1})", R"({"mantis":"NaN"})",
                            R"({"mantis":"-Infinity","exponent":2})"})
        EXPECT_THROW(engine::json::FromJson<HugeNumber>(bad), engine::json::JsonError) << bad;
}

TEST(HugeNumberTest, RangeAndSequences) {
    // A fixed seed makes the 200 draws the same on each run.
    engine::Random::InitState(7);
    Range range(2, 4);
    bool seen[5] = {};
    for (int i = 0; i < 200; ++i) {
        int v = range.GetRandom();
        // These checks also guard the array: a value outside 0 to 4 would write past seen. Both
        // ends of the range can be drawn.
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 4);
        seen[v] = true;
    }
    EXPECT_TRUE(seen[2] && seen[3] && seen[4]);
    EXPECT_FLOAT_EQ(range.GetAverage(), 3.0f);
    EXPECT_EQ(engine::json::FromJson<Range>(R"({"Min":1,"Max":6})").Max, 6);

    HugeSequencePolynomial poly(1, 0, 0);
    EXPECT_EQ(poly.GetValue(3), H(9));
    // The polynomial is the square of its argument, and the sum includes the last term: 1 + 4 + 9.
    // A negative end gives an empty sum of 0.
    EXPECT_EQ(poly.GetSum(3), H(14));
    EXPECT_EQ(poly.GetSum(-1), H(0));

    HugeSequence seq(10, 2, 1, 5);
    seq.SetLevel(3);  // 10*8 + 5 + 3
    EXPECT_EQ(seq.CurrentValue, H(88));
    seq.SetLevel(1);
    HugeSequence fresh(10, 2, 1, 5);
    fresh.SetLevel(1);
    // Going down from level 3 to 1 must give the same value as going straight to 1, so the value
    // depends on the level and not on the path to it.
    EXPECT_EQ(seq.CurrentValue, fresh.CurrentValue);
    EXPECT_EQ(seq.level, 1);
}

TEST(HugeNumberTest, ReachableByNameForScriptsAndRecords) {
    using namespace engine::reflect;
    const Type* type = Registry::Instance().Find("HugeNumber");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->scriptable());
    // The overload is looked up with the actual argument values, so the same list is passed to the
    // search and to the call.
    const Method* fromString = type->FindMethod("FromString", std::vector<Value>{Value("1.5#3")});
    ASSERT_NE(fromString, nullptr);
    Value big = fromString->InvokeStatic(std::vector<Value>{Value("1.5#3")});
    EXPECT_EQ(big.To<HugeNumber>(), H(1.5, 3));
    std::vector<Value> operands{big, Value::From(H(500, 2))};
    const Method* add = type->FindMethod("op_Addition", operands);
    ASSERT_NE(add, nullptr);
    // 1.5 at exponent 3 plus 500 at exponent 2 is 1.5e9 + 0.5e9, or 2 at exponent 3.
    EXPECT_EQ(add->InvokeStatic(operands).To<HugeNumber>(), H(2, 3));
    // Records that hold money write it in its JSON form.
    EXPECT_EQ(engine::json::ToJson(H(7)), R"({"mantis":7.0,"exponent":0})");
}
