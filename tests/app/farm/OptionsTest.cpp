#include <gtest/gtest.h>

#include "app/farm/Options.h"

using farm::ParseOptions;

TEST(OptionsTest, KnownOptions) {
    auto r = ParseOptions({"--headless", "--frames", "600", "--data-dir", "/tmp/x", "--seed", "-7", "--seconds", "2.5",
                           "--console", "--exec", "AddMoney 5", "--exec", "Save"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 600);
    EXPECT_EQ(r.options.dataDir->string(), "/tmp/x");
    EXPECT_EQ(r.options.seed, -7);
    EXPECT_DOUBLE_EQ(*r.options.seconds, 2.5);
    EXPECT_EQ(r.options.exec, (std::vector<std::string>{"AddMoney 5", "Save"}));
}

TEST(OptionsTest, BadLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--fly"}, "unknown option \"--fly\""},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames takes a whole number of frames, not \"ten\""},
        {{"--frames", "-1"}, "--frames takes a whole number of frames, not \"-1\""},
        {{"--seconds", "nan"}, "--seconds takes a number of seconds, not \"nan\""},
        {{"--seed", "1.5"}, "--seed takes a whole number, not \"1.5\""},
        {{"--exec", "Save"}, "--exec needs --console"},
        {{"--data-dir", "--console"}, "--data-dir needs a value, not the option \"--console\""},
        {{"--resources", "--headless"}, "--resources needs a value, not the option \"--headless\""},
        {{"--data-dir", ""}, "--data-dir needs a name, not an empty text"},
        {{"--resources", ""}, "--resources needs a name, not an empty text"},
        {{"--screenshot", ""}, "--screenshot needs a name, not an empty text"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseOptions(c.args).error, c.error) << c.args[0];
}

TEST(OptionsTest, ConfigUrlIsAWellFormedHttpsAddressAndIsNotRepeatedInTheError) {
    const char* refused[] = {
        "http://example.org/c.txt",
        "https://user:secret@example.org/c.txt",
        "https://user@example.org/c.txt",
        "https://example.org/c.txt\nX-Injected: 1",
        "https://example.org/c\r.txt",
        "https://exa mple.org/c.txt",
        "https://",
        "https:///c.txt",
    };
    for (const char* url : refused) {
        auto r = ParseOptions({"--config-url", url});
        EXPECT_NE(r.error.find("--config-url needs a well-formed https address"), std::string::npos) << url;
        EXPECT_EQ(r.error.find("secret"), std::string::npos);
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        EXPECT_FALSE(r.options.configUrl) << url;
    }
    auto r = ParseOptions({"--config-url", "https://config.example.org:8443/farm/c.txt?v=2"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.configUrl, "https://config.example.org:8443/farm/c.txt?v=2");
}

// The usage text and the parser come from one table: every option the usage shows is understood, and
// every option understood is shown.
TEST(OptionsTest, UsageTextAndParserAgree) {
    std::vector<std::string> shown;
    std::string usage = farm::UsageText();
    for (size_t start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        std::string line = usage.substr(start, end - start);
        if (line.rfind("  -", 0) != 0) continue;
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        shown.push_back(name);
        EXPECT_EQ(ParseOptions({name}).error.find("unknown option"), std::string::npos) << name;
    }
    EXPECT_EQ(shown, farm::OptionNames());
    EXPECT_GE(shown.size(), 11u);
}
