/*
 * Wraps OpenSSL's AES-128-CBC, SHA-256 and HMAC, and hand-writes the Base64 and hexadecimal
 * codecs. Both cipher directions go through one routine that differs by a flag. Input that cannot
 * be decoded or deciphered yields nullopt, never a partial result. No state is kept between calls.
 */
#include "engine/services/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace engine {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Sizes are checked before OpenSSL sees the pointers, because it reads 16 bytes from key and iv
// without knowing their lengths. A padded ciphertext holds at least one whole block, hence the
// refusal of empty input when deciphering, while an empty plaintext may be enciphered and gives 16
// bytes.
std::optional<std::string> RunCipher(std::string_view input, std::string_view key, std::string_view iv, bool encrypt) {
    if (key.size() != Aes128Cbc::KEY_SIZE || iv.size() != Aes128Cbc::BLOCK_SIZE) return std::nullopt;
    if (!encrypt && (input.empty() || input.size() % Aes128Cbc::BLOCK_SIZE != 0)) return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    auto keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    auto ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, keyBytes, ivBytes, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes, so a 16-byte plaintext gives 32 bytes. One extra block is the
    // most either direction needs; the resize below trims to what was really written.
    std::string out(input.size() + Aes128Cbc::BLOCK_SIZE, '\0');
    int written = 0, final = 0;
    auto outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         int(input.size())) != 1)
        return std::nullopt;
    // Fails on bad padding when deciphering.
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + written, &final) != 1) return std::nullopt;
    out.resize(size_t(written + final));
    return out;
}

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of ALPHABET: 0 to 63, or -1 for a character outside it. '=' also gives -1, so Decode
// has to deal with padding before asking.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> Aes128Cbc::Encrypt(std::string_view plain, std::string_view key, std::string_view iv) {
    return RunCipher(plain, key, iv, true);
}

std::optional<std::string> Aes128Cbc::Decrypt(std::string_view cipher, std::string_view key, std::string_view iv) {
    return RunCipher(cipher, key, iv, false);
}

std::string Base64::Encode(std::string_view bytes) {
    std::string out;
    // Each started group of 3 bytes becomes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts stop bytes from 0x80 up from being sign-extended over their neighbours
        // where char is signed. v holds 24 bits, so v >> 18 is already below 64 and needs no mask.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += ALPHABET[v >> 18];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += ALPHABET[v & 63];
    }
    // One or two bytes remain. One byte gives two characters and "==", two give three and "=": "f"
    // becomes "Zg==".
    if (size_t left = bytes.size() - i; left > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | (left == 2 ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
        out += ALPHABET[v >> 18];
        out += ALPHABET[(v >> 12) & 63];
        out += left == 2 ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64::Decode(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits += c;
    if (digits.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // The length is a non-zero multiple of 4 here, so looking at the last but one character stays
    // in range.
    if (!digits.empty() && digits.back() == '=') padding = digits[digits.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(digits.size() / 4 * 3);
    for (size_t i = 0; i < digits.size(); i += 4) {
        bool last = i + 4 == digits.size();
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = digits[i + k];
            int value;
            // Padding counts as zero bits only in the closing one or two places of the last group;
            // a '=' anywhere else falls through to Base64Value and refuses the text.
            if (c == '=' && last && k >= 4 - padding) {
                value = 0;
            } else {
                value = Base64Value(c);
                if (value < 0) return std::nullopt;
            }
            v = v << 6 | uint32_t(value);
        }
        // The last group drops one byte per '='. "Zg==" has the values 25, 32, 0, 0, so v >> 16 is
        // 102, which is "f", and the two lower bytes are left out.
        out += char(v >> 16);
        if (!last || padding < 2) out += char((v >> 8) & 0xFF);
        if (!last || padding < 1) out += char(v & 0xFF);
    }
    return out;
}

std::string Sha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), size);
}

std::string HmacSha256(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         digest, &size);
    return std::string(reinterpret_cast<char*>(digest), size);
}

std::string ToHex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Through uint8_t so that the shift cannot bring in sign bits: 0xAB gives index 10, then
        // 11, written "ab".
        out += DIGITS[uint8_t(c) >> 4];
        out += DIGITS[uint8_t(c) & 15];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi << 4 | lo);
    }
    return out;
}

}  // namespace engine
