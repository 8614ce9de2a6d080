/*
 * Checks colours on their way between float channels, 8-bit channels, HTML text and hue,
 * saturation and value. The text tests cover parsing, rejection and writing, then chain writing
 * and parsing to show that nothing is lost. The expected bytes rest on a scale of 255 with
 * rounding to the nearest step.
 */
#include <gtest/gtest.h>

#include "engine/math/Color.h"

using namespace engine;

TEST(Color, ParsesHtmlColourText) {
    struct Case {
        const char* text;
        Color32 expected;
    };
    // Short forms double each digit: in #F80C, F becomes FF (255), 8 becomes 88 (136) and C
    // becomes CC (204). Without alpha digits the colour is opaque. Names match in any letter case.
    const Case cases[] = {
        {"#FF8000", {255, 128, 0, 255}}, {"#ff8000", {255, 128, 0, 255}}, {"#12345678", {0x12, 0x34, 0x56, 0x78}},
        {"#F80", {255, 136, 0, 255}},    {"#F80C", {255, 136, 0, 204}},   {"#000000", {0, 0, 0, 255}},
        {"red", {255, 0, 0, 255}},       {"DarkBlue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}},
        {"grey", {128, 128, 128, 255}},  {"orange", {255, 165, 0, 255}},  {"AQUA", {0, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Color out;
        ASSERT_TRUE(ColorUtility::TryParseHtmlString(c.text, out));
        EXPECT_EQ(Color32(out), c.expected);
    }
}

TEST(Color, RejectsBadHtmlTextAndKeepsTheOldValue) {
    const char* bad[] = {"",       "#",        "#12",      "#12345", "#1234567", "#123456789", "#GG0000",
                         "FF0000", " #FF0000", "#FF0000 ", "rouge",  "gray",     "#-12345",    "0x123456"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // An odd starting value, so that a parser that writes to the output before it fails is
        // caught.
        Color out(0.25f, 0.5f, 0.75f, 0.125f);
        EXPECT_FALSE(ColorUtility::TryParseHtmlString(text, out));
        EXPECT_EQ(out, Color(0.25f, 0.5f, 0.75f, 0.125f));
    }
}

TEST(Color, HtmlTextRoundTripsAndClampsOutOfRangeChannels) {
    // 0.5 * 255 = 127.5, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(ColorUtility::ToHtmlStringRGB({1, 0.5f, 0}), "FF8000");
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA({0.0f, 1.0f, 0.2f, 0.5f}), "00FF3380");
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA({2.0f, -1.0f, 1.0f, 7.0f}), "FF00FFFF");
    Color parsed;
    ASSERT_TRUE(
        ColorUtility::TryParseHtmlString("#" + ColorUtility::ToHtmlStringRGBA({0.2f, 0.4f, 0.6f, 0.8f}), parsed));
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(parsed), "336699CC");
}

TEST(Color, ConversionsAndInterpolation) {
    EXPECT_EQ(Color32(Color(1, 0, 0.5f, 1)), Color32(255, 0, 128, 255));
    EXPECT_FLOAT_EQ(Color32(51, 0, 0, 255).ToColor().r, 0.2f);
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2), Color::white());
    EXPECT_EQ(Color::Lerp(Color::clear(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));

    float h, s, v;
    Color::RGBToHSV({1, 0.5f, 0}, h, s, v);
    // Hue is a fraction of a full turn, not degrees: this orange lies at 30 of 360.
    EXPECT_NEAR(h, 30.0f / 360.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 1);
    for (Color c :
         {Color(0.2f, 0.7f, 0.4f), Color(0.9f, 0.1f, 0.6f), Color(0.3f, 0.3f, 0.3f), Color(0.1f, 0.2f, 0.9f)}) {
        Color::RGBToHSV(c, h, s, v);
        Color back = Color::HSVToRGB(h, s, v);
        EXPECT_NEAR(back.r, c.r, 1e-5f);
        EXPECT_NEAR(back.g, c.g, 1e-5f);
        EXPECT_NEAR(back.b, c.b, 1e-5f);
    }
    // With false as the last argument, the value of 2 is held to 1; hue 0.5 is cyan.
    EXPECT_EQ(Color::HSVToRGB(0.5f, 1, 2, false), Color(0, 1, 1));
}
