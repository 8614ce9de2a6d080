#pragma once
// Ciphers, digests and encodings over byte strings (std::string holds any bytes): AES-128-CBC with
// PKCS#7 padding, SHA-256, HMAC-SHA-256, Base64 and hexadecimal.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Aes128Cbc {
public:
    static constexpr size_t KEY_SIZE = 16;
    static constexpr size_t BLOCK_SIZE = 16;
    // nullopt when the key or the initialisation vector is not 16 bytes.
    static std::optional<std::string> Encrypt(std::string_view plain, std::string_view key, std::string_view iv);
    // nullopt for a wrong key or vector size, a length that is not whole blocks, or bad padding.
    static std::optional<std::string> Decrypt(std::string_view cipher, std::string_view key, std::string_view iv);
};

class Base64 {
public:
    static std::string Encode(std::string_view bytes);
    // The standard alphabet with "=" padding; white space is skipped, anything else malformed gives nullopt.
    static std::optional<std::string> Decode(std::string_view text);
};

// 32-byte digests.
std::string Sha256(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);

// Lower-case hexadecimal of the bytes.
std::string ToHex(std::string_view bytes);
// nullopt for an odd length or a character that is not a hexadecimal digit.
std::optional<std::string> FromHex(std::string_view hex);

}  // namespace engine
