/*
 * Checks that text survives enciphering and deciphering, and that the key and the vector come from
 * the environment when it sets valid ones. The tests compare cipher texts directly, which works
 * because equal text, key and vector give equal bytes. TearDown clears both variables, since the
 * environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "config/ConfigCipher.h"
#include "tests/support/EngineFixture.h"

using farm::ConfigCipher;

namespace {

class ConfigCipherTest : public engine::testing::EngineFixture {
protected:
    void TearDown() override {
        ::unsetenv("FARM_CONFIG_KEY");
        ::unsetenv("FARM_CONFIG_IV");
        EngineFixture::TearDown();
    }
};

}  // namespace

TEST_F(ConfigCipherTest, TextRoundTripsAsBareBlocksAndALeadingByteOrderMarkIsDropped) {
    const std::string text = "panel A 50\n  x = \"é\"\n";
    std::string cipher = ConfigCipher::Encrypt(text);
    EXPECT_EQ(cipher.size(), 32u);  // 22 bytes padded to two blocks, nothing around them
    EXPECT_EQ(ConfigCipher::Decrypt(cipher), text);
    EXPECT_EQ(ConfigCipher::Decrypt(ConfigCipher::Encrypt("\xEF\xBB\xBF" + text)), text);
    EXPECT_EQ(ConfigCipher::Decrypt(ConfigCipher::Encrypt("")), "");
    // 5 and 33 bytes are not whole 16-byte blocks. The 16-byte case is one whole block, but the
    // padding was in the second one, so what is left ends in text.
    for (const std::string& bad : {std::string("short"), cipher.substr(0, 16), cipher + "x"})
        EXPECT_THROW(ConfigCipher::Decrypt(bad), std::runtime_error) << bad.size();
}

TEST_F(ConfigCipherTest, KeyAndVectorAreSettingsTheEnvironmentMayOverride) {
    const std::string built = ConfigCipher::Encrypt("text");
    ::setenv("FARM_CONFIG_KEY", "0123456789abcdef", 1);
    EXPECT_EQ(ConfigCipher::Key(), "0123456789abcdef");
    // Nothing is restarted between the two calls: the key is looked up again after the first use,
    // so a changed variable takes effect at once.
    const std::string other = ConfigCipher::Encrypt("text");
    EXPECT_NE(other, built);
    EXPECT_EQ(ConfigCipher::Decrypt(other), "text");
    ::setenv("FARM_CONFIG_IV", "fedcba9876543210", 1);
    EXPECT_NE(ConfigCipher::Encrypt("text"), other);
    // A value of the wrong length is refused with an error; the build's value stays in use.
    ::setenv("FARM_CONFIG_KEY", "too short", 1);
    ::unsetenv("FARM_CONFIG_IV");
    EXPECT_EQ(ConfigCipher::Encrypt("text"), built);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "FARM_CONFIG_KEY must hold 16 characters"));
}
