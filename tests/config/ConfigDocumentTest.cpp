/*
 * Feeds small configuration documents to ConfigManager and compares what it made of them.
 * ParseConfig strips comments, then sorts the remaining lines into the global set, named config
 * sets and panels; DumpText writes that result back as text, and the log holds the complaints
 * about single lines. Comment removal and version parsing are also tested on their own. Only the
 * last test applies a document, to show when aliases reach patches and scripts.
 */
#include <gtest/gtest.h>

#include "tests/config/ConfigTestSupport.h"

using namespace farm;
using engine::LogLevel;

namespace {
class ConfigDocumentTest : public farm::testing::ConfigTest {};
}  // namespace

TEST_F(ConfigDocumentTest, DirectivesPlaceTheirItemsInTheGlobalSetConfigBlocksAndPanels) {
    ConfigManager& m = Manager();
    m.ParseConfig(
        "#alias Farm /World/Farm   // a scene path\n"
        "Farm.Level = 3;\n"
        "#script boost\n"
        "  DVR.GAINS_MULTIPLIER = 2;\n"
        "#endscript\n"
        "config Shared\n"
        "  GameController.GainsMultiplier = 1.5\n"
        "panel A 50 platform-android:\n"
        "  set Shared\n"
        "  run boost\n"
        "  #script\n"
        "  #endscript\n"
        "panel B 25 platform-ios\n"
        "panel C\n");
    // Items go to the block opened last, and to the global set before any block. Shared has no
    // entry of its own: it shows up inside panel A, where "set" included it. The alias is not
    // listed, and the closing semicolons and the colon after panel A's tag are gone.
    EXPECT_EQ(m.DumpText(true),
              "config global:\n"
              "  Farm.Level = 3\n"
              "  <Script boost>\n"
              "panel A:\n"
              "  config Shared:\n"
              "    GameController.GainsMultiplier = 1.5\n"
              "  run boost\n"
              "  <Script>\n"
              "panel B:\n"
              "panel C:\n");
    ASSERT_EQ(m.Panels().size(), 3u);
    EXPECT_EQ(m.Panels()[0].Odds, 50);
    EXPECT_EQ(m.Panels()[1].Odds, 0);  // not this platform: never drawn, still a panel
    // A panel without a number gets odds of 100.
    EXPECT_EQ(m.Panels()[2].Odds, 100);
    EXPECT_EQ(m.ConfigSets().count("Shared"), 1u);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(ConfigDocumentTest, LineErrorsNameTheirLineAfterCommentsAndParsingGoesOn) {
    struct Case {
        const char* document;
        const char* error;
    };
    const Case cases[] = {
        {"run", "CFG> Line 1 : Missing script name\nrun"},
        {"x = 1\n#alias a", "CFG> Line 2 : Syntax error\n#alias a"},
        {"#alias a b c", "CFG> Line 1 : Syntax error\n#alias a b c"},
        {"set", "CFG> Line 1 : Syntax error\nset"},
        {"set Later\nconfig Later", "CFG> Line 1 : Invalid Config Set [Later]\nset Later"},
        {"set global", "CFG> Line 1 : Invalid Config Set [global]"},
        {"panel", "CFG> Line 1 : Syntax error\npanel"},
        {"config\t", "CFG> Line 1 : Syntax error"},
        {"PANEL", "CFG> Line 1 : Unrecognized sequence\nPANEL"},
        {"  hello world ;", "CFG> Line 1 : Unrecognized sequence\n  hello world ;"},
        {"/* one\ntwo\nthree */\nx = 1\nnonsense", "CFG> Line 3 : Unrecognized sequence\nnonsense"},
        {"\r\nnonsense\r\n", "CFG> Line 2 : Unrecognized sequence\nnonsense"},
        {"config Loop\n  set Loop", "CFG> Line 2 : Config Set [Loop] would include itself"},
    };
    for (const Case& c : cases) {
        log().Clear();
        Manager().ParseConfig(c.document);
        EXPECT_TRUE(log().Contains(LogLevel::Error, c.error)) << c.document;
        // A count of one shows that the lines around the faulty one were accepted and that it was
        // reported once. It relies on the log being cleared for each case.
        EXPECT_EQ(log().Count(LogLevel::Error), 1u) << c.document;
    }
}

TEST_F(ConfigDocumentTest, CommentMarkersInsideStringsSurviveAndLinesAreTrimmed) {
    ConfigManager& m = Manager();
    m.ParseConfig(
        "Probe.Url = \"https://example.com/a\" // the address\n"
        "Probe.Text = @\"/* kept */\";;\n"
        "Probe.Quote = \"a\\\"//b\" ; \n"
        "   // a comment line\n"
        "\t\n");
    EXPECT_EQ(m.DumpText(true),
              "config global:\n"
              "  Probe.Url = \"https://example.com/a\"\n"
              "  Probe.Text = @\"/* kept */\"\n"
              "  Probe.Quote = \"a\\\"//b\"\n");
}

TEST_F(ConfigDocumentTest, CommentRemovalKeepsLiteralsWhole) {
    // A line comment goes together with its carriage return, but the newline stays so that lines
    // do not merge. Without a newline after it, or without a closing mark for a block comment, the
    // text is left as it is. A doubled quote stays inside an @ string, while a plain string that
    // its line does not close protects nothing, so the comment behind it is removed.
    const std::pair<const char*, const char*> cases[] = {
        {"a /* b\n c */ d", "a  d"},
        {"a // b\r\nc // d\n", "a \nc \n"},
        {"x = 1 // the last line", "x = 1 // the last line"},
        {"u = \"https://a//b\" /* c */", "u = \"https://a//b\" "},
        {"v = @\"a\"\"//b\" // c\n", "v = @\"a\"\"//b\" \n"},
        {"q = \"a\\\"//b\"", "q = \"a\\\"//b\""},
        {"open /* never closed", "open /* never closed"},
        {"s = \"unclosed // c\nnext", "s = \"unclosed \nnext"},
        {"e = \"a\\\" // c\n", "e = \"a\\\" \n"},  // the escaped quote closes a string the line ends
        {"@nothing // c\n", "@nothing \n"},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(ConfigManager::RemoveComments(text), expected) << text;
}

TEST_F(ConfigDocumentTest, ScriptBodiesCloseOnlyAtTheirEndLine) {
    ConfigManager& m = Manager();
    // "#ENDSCRIPT" alone is compared as written and stays script text; with a further word it is lowered.
    m.ParseConfig(
        "#script first\n"
        "Console.WriteLine(\"a\");\n"
        "\n"
        "  ;;  \n"
        "#ENDSCRIPT\n"
        "#ENDSCRIPT now\n"
        "#script second\n"
        "panel A\n"
        "#endscript\n"
        "#script open\n"
        "x = 1\n");
    EXPECT_EQ(m.DumpText(true), "config global:\n  <Script first>\n  <Script second>\n");
    // The unterminated script at the end is reported instead of vanishing.
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Line 10 : the script opened here has no #endscript line"));
}

TEST_F(ConfigDocumentTest, ConfigBlocksOfAnotherPlatformDropTheirItemsAndDuplicatesReplace) {
    ConfigManager& m = Manager();
    m.ParseConfig(
        "config Ios platform-ios\n"
        "  x = 1\n"
        "config Twice\n"
        "  a = 1\n"
        "panel P\n"
        "  set Twice\n"
        "config Twice platform-Android\n"
        "  b = 2\n"
        "panel Q\n"
        "  set Twice\n"
        "  set Ios\n"
        "config Odd weird-tag\n");
    // The set is not registered, so "set Ios" in panel Q fails like an unknown name. Its "x = 1"
    // is dropped too and does not slip into the global set, which the dump below shows empty.
    EXPECT_EQ(m.ConfigSets().count("Ios"), 0u);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "CFG> Duplicate config definition Twice"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Invalid Config Set [Ios]"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "CFG> Unknown tag weird-tag"));
    // Items that included the first "Twice" keep it.
    EXPECT_EQ(m.DumpText(true),
              "config global:\n"
              "panel P:\n  config Twice:\n    a = 1\n"
              "panel Q:\n  config Twice:\n    b = 2\n");
}

TEST_F(ConfigDocumentTest, VersionsReadPiecesCappedAt99) {
    // Each further piece weighs a hundredth of the one before: 1.2.3 gives 1 + 0.02 + 0.0003. The
    // cap at 99 keeps a piece from spilling into the one above it, so 2.105 gives 2.99. A comma
    // separates like a dot, and empty pieces are skipped: "1..2" equals "1.2".
    const std::pair<const char*, double> cases[] = {
        {"1.2.3", 1.0203}, {"2.105", 2.99}, {"1,5", 1.05}, {"3", 3}, {"1..2", 1.02}, {"", 0},
    };
    for (auto [text, value] : cases) EXPECT_NEAR(ConfigManager::ParseVersion(text), value, 1e-12) << text;
    for (const char* bad : {"1.2b", "x", "1.-"})
        EXPECT_THROW(ConfigManager::ParseVersion(bad), std::invalid_argument) << bad;
}

TEST_F(ConfigDocumentTest, VersionTagsExcludePanelsOutsideTheirRange) {
    // The application's version is the build's (0.x): a minimum of 2.0 excludes, a maximum of 9 does not.
    ConfigManager& m = Manager();
    // Tags are matched in any letter case, and several on one panel must all hold. An excluded
    // panel stays in the list with odds of 0.
    m.ParseConfig("panel New 50 minversion-2.0\npanel Old 40 maxversion-9 MinVersion-0.0\npanel Gone maxversion-0.0.0");
    ASSERT_EQ(m.Panels().size(), 3u);
    EXPECT_EQ(m.Panels()[0].Odds, 0);
    EXPECT_EQ(m.Panels()[1].Odds, 40);
    EXPECT_EQ(m.Panels()[2].Odds, 0);
}

TEST_F(ConfigDocumentTest, ADocumentThatFailsToParseLeavesNothingOfItselfInEffect) {
    ConfigManager& m = Manager();
    m.ParseConfig("#alias Old 1\nold = Old\npanel Kept 10\n");
    const std::string before = m.DumpText(true);
    // The bad version is on the last line, when the new alias, the patch and the panel Fresh have
    // already been read, so all of these have to be undone.
    EXPECT_THROW(m.ParseConfig("#alias New 2\nnew = 1\npanel Fresh\npanel Broken minversion-1.2b\n"),
                 std::invalid_argument);
    EXPECT_EQ(m.DumpText(true), before);
    // The aliases are the previous document's too.
    EXPECT_EQ(ReflectionPatcher::SubstitutesAliases("Old New", false), "1 New");
}

TEST_F(ConfigDocumentTest, ScriptsSeeTheAliasesAboveThemAndPatchesSeeAll) {
    ConfigManager& m = Manager();
    m.ParseConfig(
        "$early = Seven\n"
        "#script\n"
        "Console.WriteLine(\"before \" + Seven);\n"
        "#endscript\n"
        "#alias Seven 7\n"
        "#script\n"
        "Console.WriteLine(Seven + $early);\n"
        "#endscript\n");
    m.ApplyPanel("none");
    // The patch stands above the alias and still gets 7 for $early, so the second script adds 7 +
    // 7. The panel name matches nothing in the document, yet the global items are applied.
    EXPECT_EQ(Output(), "14\n");
    // The first script knows no "Seven": its failure is logged and the rest goes on.
    EXPECT_GE(log().Count(LogLevel::Exception), 1u);
}
