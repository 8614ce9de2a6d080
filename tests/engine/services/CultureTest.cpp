/*
 * Checks how numbers, prices and composite messages turn into text for a culture, how numbers are
 * read back, how the device language is found, and how letters change case. Most tests walk a
 * table that pairs an input with its exact result, using the invariant culture or one made by the
 * Culture helper. Separators and symbols outside ASCII are written as UTF-8 bytes. The current
 * culture and the locale variables belong to the whole process, so the tests that change them end
 * by selecting the invariant culture or restoring the saved variables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/services/Culture.h"
#include "engine/services/Format.h"
#include "engine/services/Log.h"

using namespace engine;

namespace {

// An unknown name records a failure and yields the invariant culture, so the calling test can
// carry on instead of reading an empty optional.
CultureInfo Culture(const char* name) {
    auto culture = CultureInfo::Create(name);
    EXPECT_TRUE(culture) << name;
    return culture ? *culture : CultureInfo::Invariant();
}

}  // namespace

TEST(Culture, GeneralFormat) {
    const CultureInfo& inv = CultureInfo::Invariant();
    // The default keeps 15 significant digits, which is why 0.1 + 0.2 prints as 0.3. Plain
    // notation holds for 123456789012345 and 0.0001, while 1e15 and 0.00001 switch to an exponent
    // of at least two digits. Negative zero loses its sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.5"},
        {12, "12"},
        {-0.25, "-0.25"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e-7, "1.5E-07"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-0.0, "0"},
        {1e100, "1E+100"},
        {999.9, "999.9"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGeneral(c.value, inv), c.text) << c.value;
    // Widened to double, 0.1f is about 0.10000000149. Seven digits hide that tail, while 15 would
    // show it.
    EXPECT_EQ(FormatGeneral(0.1f, inv, 7), "0.1");
    EXPECT_EQ(FormatGeneral(NAN, inv), "NaN");
    EXPECT_EQ(FormatGeneral(-INFINITY, inv), "-Infinity");

    CultureInfo fr = Culture("fr-FR");
    EXPECT_EQ(fr.NumberDecimalSeparator(), ",");
    EXPECT_EQ(FormatGeneral(1.5, fr), "1,5");  // a big number's mantissa "1,5k"
    EXPECT_EQ(FormatGeneral(2.5e20, fr), "2,5E+20");
}

TEST(Culture, GroupedNumberAndCurrency) {
    CultureInfo us = Culture("en-US"), de = Culture("de-DE"), es = Culture("es-ES");
    EXPECT_EQ(FormatNumber(1234567.891, 2, us), "1,234,567.89");
    EXPECT_EQ(FormatNumber(1234.5, 0, us), "1,235");  // halves away from zero
    // The value rounds to zero at two decimals, and a zero result carries no minus sign.
    EXPECT_EQ(FormatNumber(-0.004, 2, us), "0.00");
    EXPECT_EQ(FormatNumber(-1234.5, 1, de), "-1.234,5");
    EXPECT_EQ(FormatNumber(1234, 0, es), "1.234");  // grouped from four digits, as prices are
    EXPECT_EQ(FormatNumber(12345.678, 2, CultureInfo::Invariant()), "12,345.68");
    // Hindi grouping takes the last three digits, then pairs.
    EXPECT_EQ(FormatNumber(1e6, 0, Culture("hi-IN")), "10,00,000");

    EXPECT_EQ(FormatCurrency(4.99, "USD", us), "$4.99");
    // The bytes after the number are a no-break space and the euro sign.
    EXPECT_EQ(FormatCurrency(1234.5, "EUR", de), "1.234,50\xC2\xA0\xE2\x82\xAC");
    // The yen has no decimals. The expected literal is split because the digits of 500 would
    // otherwise be read as part of the hex escape before them.
    EXPECT_EQ(FormatCurrency(500, "JPY", Culture("ja-JP")),
              "\xEF\xBF\xA5"
              "500");
    LogCapture capture;
    // A malformed currency code still gives the number, without a symbol, and logs an error.
    EXPECT_EQ(FormatCurrency(4.99, "dollars", us), "4.99");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "invalid currency code"));
}

TEST(Culture, ParseDouble) {
    const CultureInfo& inv = CultureInfo::Invariant();
    CultureInfo de = Culture("de-DE"), fr = Culture("fr-FR");
    // Group separators are dropped without checking that groups have three digits, so "1.5" read
    // as German is 15. One before the first digit is refused, as ",5" shows. French accepts both
    // an ordinary space and the narrow no-break space. A value too large for a double, such as
    // 1e999, gives no result.
    struct Case {
        const char* text;
        const CultureInfo* culture;
        std::optional<double> value;
    } cases[] = {
        {"1.5", &inv, 1.5},
        {" -2.5e3 ", &inv, -2500},
        {"+1,234.5", &inv, 1234.5},
        {".5", &inv, 0.5},
        {"5.", &inv, 5},
        {"1E-2", &inv, 0.01},
        {"1,5", &de, 1.5},
        {"1.234,5", &de, 1234.5},
        {"1.5", &de, 15},
        {"1 234,5", &fr, 1234.5},
        {"1\xE2\x80\xAF"
         "234",
         &fr, 1234},
        {"", &inv, std::nullopt},
        {"abc", &inv, std::nullopt},
        {"1.5#3", &inv, std::nullopt},
        {"1.5.2", &inv, std::nullopt},
        {",5", &inv, std::nullopt},
        {"1e", &inv, std::nullopt},
        {"--1", &inv, std::nullopt},
        {"1e999", &inv, std::nullopt},
        {"1,5", &fr, 1.5},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDouble(c.text, *c.culture), c.value) << c.text;
    // Too small for a double, this becomes zero and is not an error, unlike the overflow above.
    EXPECT_EQ(ParseDouble("1e-400", inv), 0.0);
    // Whatever the general form prints reads back.
    for (double v : {1.0 / 3, 1e-7, 123456.789, -2.5e300})
        for (const CultureInfo* c :
             {&inv, static_cast<const CultureInfo*>(&de), static_cast<const CultureInfo*>(&fr)}) {
            auto back = ParseDouble(FormatGeneral(v, *c), *c);
            ASSERT_TRUE(back) << FormatGeneral(v, *c);
            // The printed form keeps 15 digits, so the value read back may differ slightly. The
            // tolerance scales with the value because the samples run from 1e-7 to 2.5e300.
            EXPECT_NEAR(*back, v, std::abs(v) * 1e-14);
        }
}

TEST(Culture, CurrentAndUnknownNames) {
    ASSERT_TRUE(CultureInfo::SetCurrent("pt-BR"));
    EXPECT_EQ(CultureInfo::Current().Name(), "pt-BR");
    EXPECT_EQ(CultureInfo::Current().NumberDecimalSeparator(), ",");
    LogCapture capture;
    EXPECT_FALSE(CultureInfo::SetCurrent("xx-QQ"));
    EXPECT_FALSE(CultureInfo::Create("not a tag"));
    // Neither failed call above may disturb the culture that was already current.
    EXPECT_EQ(CultureInfo::Current().Name(), "pt-BR");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "unknown culture"));
    // The empty name selects the invariant culture, which also keeps pt-BR from leaking into later
    // tests.
    ASSERT_TRUE(CultureInfo::SetCurrent(""));
    EXPECT_TRUE(CultureInfo::Current().IsInvariant());
}

TEST(Culture, DeviceLanguageFromEnvironment) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    // An empty optional marks a variable that was not set, so the end of the test can unset it
    // again rather than leave it empty.
    std::vector<std::optional<std::string>> saved;
    for (const char* n : names)
        saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
    // Arguments follow the order of names, and a null one unsets its variable.
    auto set = [&](const char* all, const char* messages, const char* lang, const char* language) {
        const char* values[] = {all, messages, lang, language};
        for (int i = 0; i < 4; ++i) values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. An empty LC_ALL counts as unset, so the
    // last row falls through to LANGUAGE and takes the first entry of its list. LANGUAGE is
    // ignored when LANG is "C.UTF-8", which gives en-US. The encoding and the @ modifier are cut
    // off, the region is put in capitals, and a bare "de" gains a region.
    struct Case {
        const char *all, *messages, *lang, *language, *tag;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "en-US"}, {nullptr, nullptr, "C.UTF-8", "fr_FR", "en-US"},
        {nullptr, nullptr, "POSIX", nullptr, "en-US"}, {nullptr, nullptr, "es_MX.UTF-8", nullptr, "es-MX"},
        {"pt_br", "de_DE", "fr_FR", nullptr, "pt-BR"}, {nullptr, "zh_TW.UTF-8@stroke", "fr_FR", nullptr, "zh-TW"},
        {nullptr, nullptr, "de", nullptr, "de-DE"},    {"", nullptr, nullptr, "nl_NL:en", "nl-NL"},
    };
    for (const Case& c : cases) {
        set(c.all, c.messages, c.lang, c.language);
        EXPECT_EQ(DeviceLanguageTag(), c.tag) << (c.lang ? c.lang : "-");
    }
    // The checks above do not abort the test on failure, so this restore still runs after a
    // mismatch.
    for (int i = 0; i < 4; ++i)
        saved[size_t(i)] ? ::setenv(names[i], saved[size_t(i)]->c_str(), 1) : ::unsetenv(names[i]);
}

TEST(Culture, FixedForm) {
    EXPECT_EQ(FormatFixed(3.14159, 2), "3.14");
    EXPECT_EQ(FormatFixed(1234567.5, 0), "1234568");
    // The last argument is the least number of digits before the separator, so 2 becomes 002.
    EXPECT_EQ(FormatFixed(2.5, 1, Culture("fr-FR"), 3), "002,5");
    EXPECT_EQ(FormatFixed(-0.001, 1), "0.0");
}

TEST(Culture, CompositeFormatting) {
    const CultureInfo& inv = CultureInfo::Invariant();
    CultureInfo fr = Culture("fr-FR");
    // The width in D2 is a minimum, so 125 stays whole, and D3 does not count the minus sign of
    // -5. A positive alignment pads on the left and a negative one on the right. The unknown
    // format Q falls back to the plain number. 2.25 is exact in binary, so 2.3 shows a true half
    // rounding away from zero.
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const CultureInfo* culture;
        const char* text;
    } cases[] = {
        // The timers of the super farmer and the limited offers.
        {"{0:00}:{1:00}", {4, 7}, &inv, "04:07"},
        {"{0:D2}:{1:D2}:{2:D2}", {26, 0, 125}, &inv, "26:00:125"},
        {"{0:D3}", {-5}, &inv, "-005"},
        {"{0} coins for {1}", {"12.5k", "Wheat"}, &inv, "12.5k coins for Wheat"},
        {"{0:N1} / {1:F2} / {2}",
         {1234.56, 2.0, 0.1f},
         &fr,
         "1\xE2\x80\xAF"
         "234,6 / 2,00 / 0,1"},
        {"{0:0.0}", {2.25}, &inv, "2.3"},
        {"[{0,5}][{0,-5}]", {"ab"}, &inv, "[   ab][ab   ]"},
        {"{{literal}} {0}", {1}, &inv, "{literal} 1"},
        // Tolerant: what cannot be filled stays as written.
        {"{0} and {1}", {"one"}, &inv, "one and {1}"},
        {"{x} {0:Q} {", {3}, &inv, "{x} 3 {"},
        {"a } b", {}, &inv, "a } b"},
        {"{0}", {true}, &inv, "True"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatComposite(c.format, c.args, *c.culture), c.text) << c.format;
}

// Each character maps to exactly one character, but the number of bytes can change: capital sharp
// s takes three bytes and its small letter two. Callers cannot assume that byte offsets still
// match afterwards.
TEST(Culture, InvariantCaseMappingKeepsLengthAndStrayBytes) {
    EXPECT_EQ(ToUpperInvariant("\xC3\xA9t\xC3\xA9 \xFF ok"), "\xC3\x89T\xC3\x89 \xFF OK");  // a stray byte stays
    EXPECT_EQ(ToLowerInvariant("\xE1\xBA\x9E"), "\xC3\x9F");  // capital sharp s to its small letter
    EXPECT_EQ(ToUpperInvariant("\xC3\x9F"), "\xC3\x9F");      // and not to "SS"
    EXPECT_EQ(ToUpperInvariant("\xC7\x86"), "\xC7\x84");      // the dz digraph to its capital form
}
