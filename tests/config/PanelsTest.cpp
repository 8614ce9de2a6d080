/*
 * Checks how a configuration panel is chosen and in what order a parsed configuration is applied.
 * The first two tests put panels straight into the manager and ask DecidePanel for a name. The
 * other two parse a text or build a ConfigSet by hand, apply it, and compare what the scripts
 * printed. Draws come from the engine's global random state, so it is seeded before a series whose
 * result is checked.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/services/Random.h"
#include "framework/GenericSaveBase.h"
#include "tests/config/ConfigTestSupport.h"

using namespace farm;
using engine::LogLevel;

namespace {

class PanelsTest : public farm::testing::ConfigTest {
protected:
    // Replaces the whole list, so no panel of the previous case is left over in the one manager
    // the test keeps.
    void SetPanels(std::vector<ConfigPanel> panels) { Manager().Panels() = std::move(panels); }
};

}  // namespace

TEST_F(PanelsTest, ASavedPanelStaysAndAMissingOneBecomesTheFirst) {
    struct Case {
        std::vector<ConfigPanel> panels;
        const char* previous;
        const char* expected;
    };
    const Case cases[] = {
        {{{"A", 50}, {"B", 0}}, "B", "B"},  // kept whatever its odds
        {{}, "Gone", "Gone"},               // no panels: unchanged
        {{}, GenericSaveBase::DEFAULT_PANEL, GenericSaveBase::DEFAULT_PANEL},
        {{{"A", 0}, {"B", 100}}, "Gone", "A"},  // dropped by the document: the first, whatever its odds
        {{{"a", 100}}, "A", "a"},               // names compare case-sensitively
    };
    for (const Case& c : cases) {
        SetPanels(c.panels);
        EXPECT_EQ(Manager().DecidePanel(c.previous), c.expected) << c.previous;
    }
}

TEST_F(PanelsTest, FirstDrawFollowsTheOddsOfTheSeededRandomSource) {
    struct Case {
        std::vector<ConfigPanel> panels;
        std::map<std::string, double> shares;
    };
    // The odds are weights, not percentages: in the last case they add up to 4, so A gets 1/4 and
    // C gets 3/4.
    const Case cases[] = {
        {{{"A", 20}, {"B", 30}, {"C", 50}}, {{"A", 0.2}, {"B", 0.3}, {"C", 0.5}}},
        {{{"Zero", 0}, {"All", 100}}, {{"All", 1.0}}},
        {{{"A", 0}, {"B", 0}}, {{"B", 1.0}}},  // nothing to draw from: the last
        {{{"A", 1}, {"Excluded", 0}, {"C", 3}}, {{"A", 0.25}, {"C", 0.75}}},
    };
    // With this many draws the standard deviation of a share is at most about 0.0035, so the
    // tolerance of 0.015 leaves room for chance but not for a wrong weight.
    const int draws = 20000;
    for (const Case& c : cases) {
        SetPanels(c.panels);
        engine::Random::InitState(7);
        std::map<std::string, int> counts;
        // The default name as the previous panel is what asks for a draw; another name would be
        // kept or replaced by the first panel.
        for (int i = 0; i < draws; ++i) ++counts[Manager().DecidePanel(GenericSaveBase::DEFAULT_PANEL)];
        // A panel with no expected share must not turn up even once. The next loop would not
        // notice it, as it looks at the expected names alone.
        for (const auto& [name, count] : counts) EXPECT_TRUE(c.shares.contains(name)) << name << " was drawn";
        for (const auto& [name, share] : c.shares) EXPECT_NEAR(counts[name] / double(draws), share, 0.015) << name;
    }
    // The same seed draws the same panels.
    SetPanels({{"A", 50}, {"B", 50}});
    auto sequence = [&] {
        // Seeding inside the lambda starts both calls from the same state.
        engine::Random::InitState(99);
        std::string s;
        for (int i = 0; i < 32; ++i) s += Manager().DecidePanel(GenericSaveBase::DEFAULT_PANEL);
        return s;
    };
    EXPECT_EQ(sequence(), sequence());
}

TEST_F(PanelsTest, TheGlobalSetIsAppliedFirstAndNamedScriptsLastOneApplication) {
    ConfigManager& m = Manager();
    m.ParseConfig(
        "#script hello\n"
        "Console.WriteLine(\"hello from global\");\n"
        "#endscript\n"
        "#script\n"
        "Console.WriteLine(\"global\");\n"
        "#endscript\n"
        "panel A\n"
        "  run hello\n"
        "  run missing\n"
        "  #script\n"
        "  Console.WriteLine(\"panel A\");\n"
        "  #endscript\n"
        "panel B\n"
        "  #script\n"
        "  Console.WriteLine(\"panel B\");\n"
        "  #endscript\n");
    m.ApplyPanel("A");
    // The named script prints nothing where it is defined, only where panel A runs it.
    EXPECT_EQ(Output(), "global\nhello from global\npanel A\n");
    EXPECT_TRUE(log().Contains(LogLevel::Error, "CFG> Missing script missing"));
    EXPECT_EQ(ConfigScript::NamedScriptCount(), 0u);
    // An unknown panel applies the global set alone.
    m.ApplyPanel("Nobody");
    EXPECT_EQ(Output(), "global\n");
}

TEST_F(PanelsTest, ASetIncludedTwiceIsAppliedEachTimeButNeverInsideItself) {
    ConfigManager& m = Manager();
    m.ParseConfig(
        "config Hello\n"
        "  #script\n"
        "  Console.WriteLine(\"hi\");\n"
        "  #endscript\n"
        "panel A\n"
        "  set Hello\n"
        "  set Hello\n");
    m.ApplyPanel("A");
    EXPECT_EQ(Output(), "hi\nhi\n");
    // A cycle built by hand (the parser refuses one) is broken with an error.
    auto loop = std::make_shared<ConfigSet>("Loop");
    loop->Patches.push_back(loop);
    loop->Apply();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Config set Loop includes itself"));
    // The set holds a shared pointer to itself, so without this its count would never reach zero
    // and it would leak.
    loop->Patches.clear();
}
