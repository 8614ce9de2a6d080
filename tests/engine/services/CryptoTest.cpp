/*
 * Checks the cipher, Base64, digest, hex and zlib helpers against known answers, round trips and
 * malformed input. Bad input is reported by an empty optional, and ZlibInflate can also explain
 * the refusal through an error string. The AES tests share one key and IV, decoded from hex into
 * raw bytes. Binary data travels in std::string throughout, so embedded zero bytes need an
 * explicit length when written as literals.
 */
#include <gtest/gtest.h>

#include "engine/services/Compression.h"
#include "engine/services/Crypto.h"

using namespace engine;

namespace {

// The result is dereferenced unchecked, so pass only valid hex with an even number of digits.
std::string Hex(std::string_view hex) { return *FromHex(hex); }

// Made with: openssl enc -aes-128-cbc -K 000102030405060708090a0b0c0d0e0f -iv f0e0d0c0b0a090807060504030201000
const std::string KEY = Hex("000102030405060708090a0b0c0d0e0f");
const std::string IV = Hex("f0e0d0c0b0a090807060504030201000");

}  // namespace

TEST(Aes128Cbc, MatchesOpenSslVectorsBothWays) {
    // Padding adds at least one byte, so the 16-byte text in the last row grows to 32 bytes of
    // cipher text.
    struct Case {
        std::string plain;
        const char* cipherHex;
    } cases[] = {
        {"Config: panels {\"A\":1}\n", "658818d6b4f0cccaab359ea7aee04743c249b6c3c9c2f0bcff9ac94777b49605"},
        {"", "6431995611c0a30f53df1710cfc3eb76"},  // a whole block of padding
        {"0123456789abcdef", "88c75281d5a69df422751c7f6bd7d57add55166408a1cd14ddb57b69e6e26253"},
    };
    for (const Case& c : cases) {
        auto cipher = Aes128Cbc::Encrypt(c.plain, KEY, IV);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(ToHex(*cipher), c.cipherHex);
        // Decrypts the listed bytes rather than the fresh result, so an error shared by both
        // directions cannot cancel itself out.
        EXPECT_EQ(Aes128Cbc::Decrypt(Hex(c.cipherHex), KEY, IV), c.plain);
    }
    EXPECT_EQ(Base64::Encode(*Aes128Cbc::Encrypt(cases[0].plain, KEY, IV)),
              "ZYgY1rTwzMqrNZ6nruBHQ8JJtsPJwvC8/5rJR3e0lgU=");
}

TEST(Aes128Cbc, RejectsBadKeyLengthAndPadding) {
    std::string cipher = Hex("658818d6b4f0cccaab359ea7aee04743c249b6c3c9c2f0bcff9ac94777b49605");
    EXPECT_FALSE(Aes128Cbc::Encrypt("x", KEY.substr(0, 15), IV));
    EXPECT_FALSE(Aes128Cbc::Decrypt(cipher, KEY, IV + "x"));
    EXPECT_FALSE(Aes128Cbc::Decrypt(cipher.substr(0, 31), KEY, IV));  // not whole blocks
    // Even an empty text encrypts to one 16-byte block, so empty cipher text is never valid.
    EXPECT_FALSE(Aes128Cbc::Decrypt("", KEY, IV));
    std::string wrongKey = KEY;
    wrongKey[0] ^= 1;
    // A wrong key almost always leaves invalid padding; this one does.
    EXPECT_FALSE(Aes128Cbc::Decrypt(cipher, wrongKey, IV));
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
    for (std::string bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                              std::string("foob"), std::string("\0\xff\x10", 3)})
        EXPECT_EQ(Base64::Decode(Base64::Encode(bytes)), bytes);
    EXPECT_EQ(Base64::Encode("foobar"), "Zm9vYmFy");
    // Line breaks inside the text are skipped: "Zm9v" gives "foo" and "YmE=" gives "ba".
    EXPECT_EQ(Base64::Decode("Zm9v\r\nYmE="), "fooba");
    // In order: a short group, a foreign character, data after padding, too much padding, leading
    // padding, two joined texts, and padding after a complete group.
    for (const char* bad : {"Zm9", "Zm9v!A==", "Zg=a", "Z===", "=Zm9", "Zg==Zg==", "Zm9vYmFy="})
        EXPECT_FALSE(Base64::Decode(bad)) << bad;
}

TEST(Digests, Sha256AndHmacKnownAnswers) {
    EXPECT_EQ(ToHex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ToHex(HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // An odd number of digits is refused, as are characters that are not hex digits.
    EXPECT_FALSE(FromHex("abc"));
    EXPECT_FALSE(FromHex("zz"));
    EXPECT_EQ(FromHex("00FF"), std::string("\0\xff", 2));
}

TEST(Zlib, RoundTripWithinTheCap) {
    std::string save(100000, 'x');
    for (size_t i = 0; i < save.size(); i += 7) save[i] = char('a' + i % 26);
    std::string packed = ZlibCompress(save);
    EXPECT_LT(packed.size(), save.size());
    EXPECT_EQ(uint8_t(packed[0]), 0x78);  // a zlib header, not gzip or raw deflate
    // The cap equals the exact size, which shows that the limit is inclusive.
    EXPECT_EQ(ZlibInflate(packed, save.size()), save);
    EXPECT_EQ(ZlibInflate(ZlibCompress(""), 0), "");
}

TEST(Zlib, InflateRefusesOversizedCorruptTruncatedAndTrailingData) {
    // One byte over the 8 MiB cap, yet under 20000 bytes when packed, so the size of the input
    // gives no hint of the size of the output.
    std::string bomb = ZlibCompress(std::string(8 * 1024 * 1024 + 1, '\0'), 9);
    ASSERT_LT(bomb.size(), 20000u);
    std::string error;
    EXPECT_FALSE(ZlibInflate(bomb, 8 * 1024 * 1024, &error));
    EXPECT_NE(error.find("exceeds"), std::string::npos);

    std::string packed = ZlibCompress("hello hello hello");
    struct Case {
        std::string data;
        // Text that the error must contain. An empty reason is found in any string, so that row
        // checks only the refusal.
        const char* reason;
    } cases[] = {
        {packed.substr(0, packed.size() - 3), "truncated"},
        {"not a zlib stream", ""},
        {"", "truncated"},
        {packed + "tail", "after the end"},
    };
    for (const Case& c : cases) {
        // Without this, a message left by the previous row could satisfy the search.
        error.clear();
        EXPECT_FALSE(ZlibInflate(c.data, 1 << 20, &error)) << c.data;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string flipped = packed;
    // A zlib stream ends with a checksum of the unpacked data. The compressed part is intact here,
    // so only comparing that checksum can reveal the change.
    flipped[flipped.size() - 1] ^= 0x55;  // checksum
    EXPECT_FALSE(ZlibInflate(flipped, 1 << 20));
}
