/*
 * Tests how LocalizationManager reads string tables from XML and turns keys into display texts,
 * with references, arguments, plurals, typography, durations and the choice of language. SetUp
 * loads an inline table over what the manager already holds, and a test that loads another adds to
 * the same table, where later entries win. Two tests go to the packaged files: one compares the
 * keys and argument places of the languages with the English ones, the other creates a manager
 * under a French locale.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "engine/resources/Resources.h"
#include "engine/services/Culture.h"
#include "framework/LocalizationManager.h"
#include "framework/ResourceText.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;
using farm::LocalizationManager;
using farm::SupportedLanguage;

// The no-break space in UTF-8. Expected texts have it before "?" and "!" where the table has an
// ordinary space, so the two look alike in a failure message.
const std::string NBSP = "\xC2\xA0";

// $name inserts another entry, and $name{...} also fills that entry's {0}, {1} and so on. In this
// raw string \n is a backslash and an n, and the XML parser turns &amp;nbsp; into &nbsp;, so it is
// left to the manager to replace both.
const char* FIXTURE = R"(<?xml version="1.0" encoding="utf-8"?>
<resources>
  <string name="Shop_Title">Shop</string>
  <string name="greeting">Hello $player</string>
  <string name="player">Anna</string>
  <string name="greet_stranger">Hello $nobody</string>
  <string name="reward">You win {0} {1}</string>
  <string name="win">$reward{10,coins}!</string>
  <string name="three">{0}|{1}|{2}</string>
  <string name="empty_arg">$three{a,,b}</string>
  <string name="trailing">$three{a,}</string>
  <string name="unclosed">Start $reward{1;2 and the rest</string>
  <string name="question">Ready ?</string>
  <string name="lines">One\nTwo &amp;nbsp;end</string>
  <string name="price">Only $5</string>
  <string name="markup">Bold <b>word</b> here</string>
  <string name="apple">Pomme</string>
  <string name="signin">Sign in with {0}</string>
  <string name="loop_a">A $loop_b</string>
  <string name="loop_b">B $loop_a</string>
  <string name="crop">Carrot</string>
  <string name="crop_plural">Carrots ?</string>
  <string name="coin">Coin</string>
  <string name="short_time_day">{0}d</string>
  <string name="short_time_hour">{0}h</string>
  <string name="short_time_min">{0}m</string>
  <string name="short_time_sec">{0}s</string>
  <string name="long_time_day">{0} day</string>
  <string name="long_time_days">{0} days</string>
  <string name="long_time_hour">{0} hour</string>
  <string name="long_time_hours">{0} hours</string>
  <string name="long_time_min">{0} minute</string>
  <string name="long_time_mins">{0} minutes</string>
  <string name="long_time_sec">{0} second</string>
  <string name="long_time_secs">{0} seconds</string>
  <string name="time_dh">{0} {1}</string>
  <string name="time_hm">{0} {1}</string>
  <string name="time_ms">{0} {1}</string>
</resources>)";

class LocalizationTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        CultureInfo::SetCurrent("en-US");
        loc = GameObject::Create("Loc")->AddComponent<LocalizationManager>();
        // Loaded after creation, so these entries replace those of the same key that the manager
        // read when it was created.
        ASSERT_TRUE(loc->LoadLocalizationFile(FIXTURE));
    }
    LocalizationManager* loc = nullptr;
};

TEST_F(LocalizationTest, LocalizeResolvesReferencesArgumentsAndTypography) {
    struct Case {
        const char* key;
        std::string expected;
    };
    // "win" hands 10 and coins to "reward". An empty argument between commas still fills its
    // place, giving a||b, but a trailing comma adds none, so {1} and {2} remain. Semicolons
    // separate arguments as well. An unknown reference leaves its name without the dollar sign,
    // which is why "Only $5" shows as "Only 5".
    const Case cases[] = {
        {"shop_title", "Shop"},
        {"SHOP_TITLE", "Shop"},
        {"greeting", "Hello Anna"},
        {"greet_stranger", "Hello nobody"},
        {"win", "You win 10 coins!"},
        {"empty_arg", "a||b"},
        {"trailing", "a|{1}|{2}"},
        {"unclosed", "Start You win 1 2 and the rest"},
        {"question", "Ready" + NBSP + "?"},
        {"lines", "One\nTwo " + NBSP + "end"},
        {"price", "Only 5"},
        {"markup", "Bold word here"},
        {"Missing_Key", "Missing_Key"},
    };
    for (const Case& c : cases) EXPECT_EQ(loc->Localize(c.key), c.expected) << c.key;
}

TEST_F(LocalizationTest, UnclosedArgumentListDropsTheRestOfTheText) {
    // With no closing brace, the text up to the end belongs to the last argument, so {1} becomes
    // "2 lost". In the second table the brace ends the argument at the same point and " tail"
    // follows as plain text. $reward still comes from the fixture's table.
    ASSERT_TRUE(
        loc->LoadLocalizationFile(R"(<resources><string name="cut">Keep $reward{1,2 lost</string></resources>)"));
    EXPECT_EQ(loc->Localize("cut"), "Keep You win 1 2 lost") << "the list runs to the end of the text";
    ASSERT_TRUE(
        loc->LoadLocalizationFile(R"(<resources><string name="cut">Keep $reward{1,2 lost} tail</string></resources>)"));
    EXPECT_EQ(loc->Localize("cut"), "Keep You win 1 2 lost tail");
}

TEST_F(LocalizationTest, ReferenceCyclesStopInsteadOfRecursingForever) {
    std::string text = loc->Localize("loop_a");
    // The exact depth is left open: two full rounds must appear and the text must stay below 64
    // bytes, so the expansion limit can change within these bounds.
    EXPECT_EQ(text.rfind("A B A B", 0), 0u);
    EXPECT_LT(text.size(), 64u);
}

TEST_F(LocalizationTest, PluralsUseThePluralEntryWithTheSameFixes) {
    // Counts of 1, 0 and -4 take the singular, 2 and 3 the plural. "coin" has no plural entry, so
    // an s is added to its text.
    EXPECT_EQ(loc->Localize("crop", 1), "Carrot");
    EXPECT_EQ(loc->Localize("crop", 0), "Carrot");
    EXPECT_EQ(loc->Localize("crop", -4), "Carrot");
    EXPECT_EQ(loc->Localize("CROP", 2), "Carrots" + NBSP + "?");
    EXPECT_EQ(loc->Localize("coin", 3), "Coins");
}

TEST_F(LocalizationTest, FormatLocalizesOnlyArgumentsThatAreKeys) {
    // "Apple" matches the key "apple" whatever its case. "$4.99" is no key and must not be
    // expanded as a reference either, or it would lose its dollar sign as "Only $5" does.
    EXPECT_EQ(loc->Format("signin", {"Apple"}), "Sign in with Pomme");
    EXPECT_EQ(loc->Format("signin", {"$4.99"}), "Sign in with $4.99") << "outside texts are shown as given";
    EXPECT_EQ(loc->Format("three", {"x"}), "x|{1}|{2}") << "missing arguments leave their places";
}

TEST_F(LocalizationTest, LocalizeTimePicksFrameAndUnits) {
    struct Case {
        TimeSpan span;
        bool shortTime, lowPrecision;
        const char* expected;
    };
    // The largest unit that is not zero comes first, followed by the next smaller one unless that
    // is zero: 2 days, 0 hours and 5 minutes give "2 days", and the minutes do not move up. Low
    // precision leaves out the second unit, here the 30 seconds. An empty span falls through to
    // seconds and takes the singular entry.
    const Case cases[] = {
        {TimeSpan(1, 3, 0, 0), false, false, "1 day 3 hours"},
        {TimeSpan(2, 0, 5, 0), false, false, "2 days"},
        {TimeSpan(0, 1, 1, 0), false, false, "1 hour 1 minute"},
        {TimeSpan(0, 0, 45), false, false, "45 seconds"},
        {TimeSpan(0, 5, 30), false, true, "5 minutes"},
        {TimeSpan(0, 5, 30), false, false, "5 minutes 30 seconds"},
        {TimeSpan(0, 5, 30), true, false, "5m 30s"},
        {TimeSpan(3, 4, 0, 0), true, false, "3d 4h"},
        {TimeSpan(0), false, false, "0 second"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loc->LocalizeTime(c.span, c.shortTime, c.lowPrecision), c.expected) << c.span.ToString();
}

TEST_F(LocalizationTest, LaterEntriesWinAndBrokenFilesKeepWhatWasRead) {
    ASSERT_TRUE(loc->LoadLocalizationFile(R"(<resources><string name="shop_title">Boutique</string></resources>)"));
    EXPECT_EQ(loc->Localize("Shop_Title"), "Boutique");
    EXPECT_EQ(loc->Localize("greeting"), "Hello Anna") << "keys missing from the second file keep their text";

    EXPECT_FALSE(loc->LoadLocalizationFile("<resources><string name=\"x\">broken</resources>"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "not well-formed"));
    EXPECT_EQ(loc->Localize("Shop_Title"), "Boutique");

    // A failed load is not undone: entries ahead of the nameless one stay in the table, while
    // "after" is never reached and comes back as its own key.
    EXPECT_FALSE(loc->LoadLocalizationFile(
        R"(<resources><string name="before">B</string><string>no name</string><string name="after">A</string></resources>)"));
    EXPECT_EQ(loc->Localize("before"), "B");
    EXPECT_EQ(loc->Localize("after"), "after") << "loading stops at the nameless entry";
}

TEST_F(LocalizationTest, MarkupNestedTooDeepStopsTheFileWithAnErrorNamingIt) {
    // Builds one entry whose text sits inside the given number of nested elements, so the depth
    // can be set right at the limit or just past it.
    auto nested = [](int depth, const char* name) {
        std::string text = std::string("<string name=\"") + name + "\">";
        for (int i = 0; i < depth; ++i) text += "<b>";
        text += "x";
        for (int i = 0; i < depth; ++i) text += "</b>";
        return text + "</string>";
    };
    const int limit = LocalizationManager::MAX_ELEMENT_DEPTH;
    std::string ok = "<resources>" + nested(limit, "deep_ok") + "<string name=\"next\">N</string></resources>";
    ASSERT_TRUE(loc->LoadLocalizationFile(ok, "Loc/loc_ok"));
    EXPECT_EQ(loc->Localize("deep_ok"), "x");
    EXPECT_EQ(loc->Localize("next"), "N");

    // The first depth is the smallest that must fail; the second is deep enough to strain a
    // recursive walk and must end in the same error.
    for (int depth : {limit + 1, 100000}) {
        // Without this, the second round could pass on the message logged by the first.
        log().Clear();
        std::string deep = "<resources><string name=\"before\">B2</string>" + nested(depth, "deep") + "</resources>";
        EXPECT_FALSE(loc->LoadLocalizationFile(deep, "Loc/loc_deep"));
        EXPECT_TRUE(log().Contains(LogLevel::Error, "Loc/loc_deep: the string \"deep\" nests elements deeper than"));
        EXPECT_EQ(loc->Localize("before"), "B2");
        EXPECT_FALSE(loc->HasKey("deep"));
    }
}

// The texts come from the one resources root, the one --resources sets.
TEST_F(LocalizationTest, TextsAreReadFromTheResourcesRoot) {
    engine::testing::TempDir root;
    std::filesystem::create_directories(root.path() / "Loc");
    std::ofstream(root.path() / "Loc" / "loc_english.xml")
        << R"(<resources><string name="Shop_Title">Market</string></resources>)";
    auto previous = Resources::Root();
    Resources::SetRoot(root.path());
    bool loaded = loc->LoadLocalizationFile(SupportedLanguage::English);
    // Restored before the assertion, because a failing ASSERT leaves the test at once and the root
    // would keep pointing at the temporary directory.
    Resources::SetRoot(previous);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loc->Localize("Shop_Title"), "Market");
}

TEST_F(LocalizationTest, DeviceLanguageMapping) {
    struct Case {
        const char* id;
        SupportedLanguage lang;
    };
    // The region matters for Spanish, Portuguese and Chinese. The comparison with "es-ES" is
    // case-sensitive: "es-es" lands on Spanish_MX, as "es-MX" and "es-AR" do.
    const Case cases[] = {
        {"en-US", SupportedLanguage::English},
        {"fr-CA", SupportedLanguage::French},
        {"de-AT", SupportedLanguage::German},
        {"it-IT", SupportedLanguage::Italian},
        {"es-ES", SupportedLanguage::Spanish},
        {"es-MX", SupportedLanguage::Spanish_MX},
        {"es-AR", SupportedLanguage::Spanish_MX},
        {"es-es", SupportedLanguage::Spanish_MX},
        {"ja-JP", SupportedLanguage::Japanese},
        {"ko-KR", SupportedLanguage::Korean},
        {"pt-PT", SupportedLanguage::Portuguese},
        {"pt-BR", SupportedLanguage::Portuguese_BR},
        {"ru-RU", SupportedLanguage::Russian},
        {"tr-TR", SupportedLanguage::Turkish},
        {"vi-VN", SupportedLanguage::Vietnamese},
        {"zh-CN", SupportedLanguage::ChineseSimplified},
        {"zh-SG", SupportedLanguage::ChineseSimplified},
        {"zh-TW", SupportedLanguage::ChineseTraditional},
        {"zh-HK", SupportedLanguage::ChineseTraditional},
        {"zh-MO", SupportedLanguage::ChineseTraditional},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalizationManager::LanguageForIdentifier(c.id), c.lang) << c.id;
    EXPECT_TRUE(log().Contains("Localization, ISO Language is zh-HK"));
    // Has to come before the lookup of "nl-NL", which logs this very message.
    EXPECT_FALSE(log().Contains("No loc found"));

    EXPECT_EQ(LocalizationManager::LanguageForIdentifier("nl-NL"), SupportedLanguage::English);
    EXPECT_TRUE(log().Contains("No loc found, set to English"));

    EXPECT_EQ(LocalizationManager::LocalizationFileName(SupportedLanguage::Spanish_MX), "Loc/loc_spanish_mx");
    EXPECT_EQ(LocalizationManager::LocalizationFileName(SupportedLanguage::English), "Loc/loc_english");
}

TEST_F(LocalizationTest, AutoCapsUpperCasesWordStarts) {
    // Space, hyphen and full stop each start a new word, and é is raised although it takes two
    // bytes in UTF-8. A digit starts none, so "x1y" becomes "X1y", and capitals already there are
    // kept.
    EXPECT_EQ(LocalizationManager::AutoCaps("hello world-wide.élan, ok"), "Hello World-Wide.Élan, Ok");
    EXPECT_EQ(LocalizationManager::AutoCaps(""), "");
    EXPECT_EQ(LocalizationManager::AutoCaps("x1y already Up"), "X1y Already Up");
}

// The packaged files: every language parses and holds exactly the English keys, with the same places.
TEST(LocalizationFilesTest, EveryLanguageHasTheEnglishKeysAndArguments) {
    // Reduces a file to a map from key to the places its text uses: "{0}", "{1}", both or none.
    // Comparing two maps then finds missing keys, extra keys and lost arguments at once. Only
    // presence is recorded, so a translation may change the order of its arguments.
    auto keysOf = [](SupportedLanguage lang) {
        std::map<std::string, std::string> out;
        auto text = farm::LoadTextResource(LocalizationManager::LocalizationFileName(lang));
        EXPECT_TRUE(text.has_value()) << LocalizationManager::LocalizationFileName(lang);
        // An unreadable file gives an empty map. ASSERT cannot be used here, since it returns
        // without a value and this lambda returns one.
        if (!text) return out;
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(text->c_str()));
        for (auto& x : doc.select_nodes("//resources/string")) {
            std::string places;
            std::string value = x.node().child_value();
            for (const char* p : {"{0}", "{1}"})
                if (value.find(p) != std::string::npos) places += p;
            out[x.node().attribute("name").value()] = places;
        }
        return out;
    };
    auto english = keysOf(SupportedLanguage::English);
    ASSERT_GE(english.size(), 20u);
    for (const char* key : {"ExitMsg", "NotifMsg", "RainPopUpFreeMsg", "RainPopUpMsg", "New!", "LevelUp!", "ComingSoon",
                            "long_time_secs", "short_time_day", "time_dh", "time_hm", "time_ms"})
        EXPECT_TRUE(english.count(key)) << key;
    // Counts on English having the value 0 and Default standing right after the last real
    // language; a language added behind Default would go unchecked.
    for (int i = 1; i < static_cast<int>(SupportedLanguage::Default); ++i) {
        auto lang = static_cast<SupportedLanguage>(i);
        EXPECT_EQ(keysOf(lang), english) << farm::SupportedLanguageName(lang);
    }
}

TEST_F(LocalizationTest, CreationLoadsEnglishThenTheDeviceLanguage) {
    const char* previous = std::getenv("LC_ALL");
    // Copied because setenv below may invalidate the pointer that getenv returned.
    std::string saved = previous ? previous : "";
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    auto* fr = GameObject::Create("LocFr")->AddComponent<LocalizationManager>();
    // Put back as soon as the manager exists, before checks that could fail. A variable that was
    // not set is removed again, since an empty one is not the same as none.
    if (previous)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");

    // The fixture has already created a manager, so this also shows that the newest one becomes
    // the instance.
    EXPECT_EQ(LocalizationManager::Instance(), fr);
    EXPECT_TRUE(log().Contains("Localization, ISO Language is fr-FR"));
    EXPECT_EQ(fr->Localize("ComingSoon"), "Bientôt disponible" + NBSP + "!");
    EXPECT_EQ(fr->Format("ExitMsg", {"Farm"}), "Voulez-vous vraiment quitter Farm" + NBSP + "?");
    EXPECT_EQ(fr->LocalizeTime(TimeSpan(0, 2, 5, 0)), "2 heures 5 minutes");
}

}  // namespace
