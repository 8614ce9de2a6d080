#include <gtest/gtest.h>

#include "app/farm/Options.h"

using farm::ParseOptions;

TEST(OptionsTest, KnownOptions) {
    auto r = ParseOptions({"--headless", "--frames", "600", "--data-dir", "/tmp/x", "--seed", "-7", "--seconds",
                           "2.5", "--console", "--exec", "AddMoney 5", "--exec", "Save"});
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
        {{"--config-url", "http://example.org/c.txt"}, "--config-url needs an https address, not \"http://example.org/c.txt\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseOptions(c.args).error, c.error) << c.args[0];
}
