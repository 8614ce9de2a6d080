/*
 * Checks how VantryConfigMapper turns stored texts into script literals and runs its bindings with
 * them. A value is read from PlayerPrefs under DV_ and the key, converted by the key's first
 * letter, then put in place of $val or assigned to the member the binding names. The last test
 * looks at DVR alone and the defaults it takes through the publisher SDK. Preferences, DVR and the
 * SDK pointer are shared state, so tests that change them must put them back.
 */
#include <gtest/gtest.h>

#include "config/DVR.h"
#include "config/VantryConfigMapper.h"
#include "engine/services/PlayerPrefs.h"
#include "platform/PublisherSdk.h"
#include "tests/config/ConfigTestSupport.h"

using namespace farm;
using engine::LogLevel;
using engine::PlayerPrefs;

namespace {

class VantryConfigMapperTest : public farm::testing::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // Values stored by an earlier test would otherwise be found by the bindings of this one.
        PlayerPrefs::DeleteAll();
        mapper = engine::GameObject::Create("Vantry")->AddComponent<VantryConfigMapper>();
    }
    VantryConfigMapper* mapper = nullptr;
};

}  // namespace

TEST_F(VantryConfigMapperTest, ValuesBecomeLiteralsOfTheirKeysType) {
    struct Case {
        const char* key;
        const char* value;
        std::optional<std::string> literal;
    };
    // The prefix counts in either case. Booleans are trimmed, numbers must match as a whole ("1."
    // lacks digits after the point), and whatever does not fit gives no literal. Texts always get
    // one: quotes, backslashes, control characters and the Unicode line breaks U+2028 and U+0085
    // are escaped, so the literal stays on one line.
    const Case cases[] = {
        {"B_FLAG", "True ", "true"},
        {"b_flag", " FALSE", "false"},
        {"B_FLAG", "yes", std::nullopt},
        {"F_RATE", "-1.25e+3", "-1.25e+3"},
        {"I_COUNT", "42", "42"},
        {"I_COUNT", "4 2", std::nullopt},
        {"F_RATE", "1.", std::nullopt},
        {"I_COUNT", "0); Evil(", std::nullopt},
        {"S_NAME", "plain", "\"plain\""},
        {"s_name", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"S_NAME", "line\nbreak\r\x01", "\"line\\u000Abreak\\u000D\\u0001\""},
        {"S_NAME",
         "sep\xE2\x80\xA8"
         "x\xC2\x85",
         "\"sep\\u2028x\\u0085\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VantryConfigMapper::MakeLiteral(c.key, c.value), c.literal) << c.key << " " << c.value;
}

TEST_F(VantryConfigMapperTest, ATextValueCannotRunAsScript) {
    // The value holds a closing quote, a line break and a final backslash that would escape the
    // literal's own end quote. Getting it back unchanged shows that it stayed one string.
    const std::string hostile = "x\"); Console.WriteLine(\"injected\"); //\\\nConsole.WriteLine(\"second line\");\\";
    PlayerPrefs::SetString("DV_S_HOSTILE", hostile);
    mapper->Bind("S_HOSTILE", "Console.WriteLine($val)");
    mapper->Apply();
    EXPECT_EQ(Output(), hostile + "\n");
}

TEST_F(VantryConfigMapperTest, BindingsApplyInOrderAndAFailureDoesNotStopTheRest) {
    ReflectionPatcher::AddAlias("Rate", "DVR.GAINS_MULTIPLIER");
    PlayerPrefs::SetString("DV_F_RATE", "2.5");
    PlayerPrefs::SetString("DV_I_TWICE", "21");
    PlayerPrefs::SetString("DV_B_BROKEN", "true");
    PlayerPrefs::SetString("DV_S_EMPTY", "");
    mapper->Bind("f_rate", "Console.WriteLine(\"first\")");  // rebound below, keeping its place
    mapper->Bind("B_BROKEN", "Nobody.Knows = $val");
    mapper->Bind("I_TWICE", "Console.WriteLine($val + $val)");
    mapper->Bind("S_MISSING", "x");
    mapper->Bind("S_EMPTY", "Console.WriteLine(\"never\")");
    // No $val here: the value is assigned to the member that the alias Rate stands for.
    mapper->Bind("f_rate", "Rate");
    mapper->Apply();
    EXPECT_DOUBLE_EQ(DVR::Get().GAINS_MULTIPLIER, 2.5);
    // 21 + 21 is the whole output: "first" was replaced by the second Bind, and the empty value
    // did not run its script.
    EXPECT_EQ(Output(), "42\n");
    EXPECT_TRUE(log().Contains(LogLevel::Message, "Applying Vantry Config"));
    EXPECT_TRUE(log().Contains(LogLevel::Message, "Vantry binding > DV_F_RATE = 2.5"));
    EXPECT_TRUE(log().Contains(LogLevel::Message, "Vantry binding > DV_S_MISSING not found"));
    EXPECT_GE(log().Count(LogLevel::Exception), 1u);  // B_BROKEN
    // DVR is static; without the reset the 2.5 would reach later tests.
    DVR::Reset();
}

TEST_F(VantryConfigMapperTest, ConfigurationScriptsBindApplyAndHearTheEnd) {
    PlayerPrefs::SetString("DV_I_SECONDS_BETWEEN_IVS", "33");
    Manager().ParseConfig(
        "#script\n"
        "VantryConfigMapper.Instance.AfterVantryApply.AddCallback(() => Console.WriteLine(\"applied \" + "
        "DVR.SECONDS_BETWEEN_IVS));\n"
        "VantryConfigMapper.Instance.Bind(\"I_SECONDS_BETWEEN_IVS\", \"DVR.SECONDS_BETWEEN_IVS\");\n"
        "VantryConfigMapper.Instance.Apply();\n"
        "#endscript\n");
    // No panel has this name, so the global script alone runs. It adds its callback before Apply,
    // and the callback already sees the new 33.
    Manager().ApplyPanel("none");
    EXPECT_EQ(Output(), "applied 33\n");
    DVR::Reset();
}

TEST_F(VantryConfigMapperTest, WithoutPublisherValuesEveryRemoteVariableHoldsItsDefault) {
    platform::RecordingPublisherSdk sdk;
    platform::SetPublisherSdk(&sdk);
    // Drops values read earlier, so that the next Get reads them again, now through the recorder.
    DVR::Reset();
    const DVR& d = DVR::Get();
    EXPECT_EQ(sdk.reads.size(), 20u);
    EXPECT_FALSE(d.ENABLE_GDPR);
    EXPECT_TRUE(d.ENABLE_IDFA);
    EXPECT_FALSE(d.BANNER_DISABLED);
    EXPECT_EQ(d.FIRST_IV_MULTIPLIER, 1.3);
    EXPECT_EQ(d.SECONDS_BEFORE_FIRST_IV, 100);
    EXPECT_EQ(d.COSTS_HARMONISATION, "100;100;100;100;100;100;100");
    EXPECT_TRUE(d.ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY);
    // The recorder lives on this test's stack, so it must be unhooked before the test returns.
    DVR::Reset();
    platform::SetPublisherSdk(nullptr);
}
