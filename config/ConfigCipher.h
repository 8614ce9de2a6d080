#pragma once
// The cipher of ".bin" configuration documents and of the configuration cache: AES-128-CBC with PKCS #7
// padding, a fixed initialisation vector and no header, length or checksum around the cipher text.
//
// The key and the initialisation vector are settings, not part of the code: each is 16 ASCII characters
// given at build time (FARM_CONFIG_KEY and FARM_CONFIG_IV, with development defaults) and overridable at
// run time by the environment variables of the same names. The server that enciphers ".bin" documents
// must use the same two values.

#include <string>
#include <string_view>

namespace farm {

class ConfigCipher {
public:
    static constexpr size_t SIZE = 16;

    // The values in use: the environment's when it holds 16 characters, else the build's.
    static std::string Key();
    static std::string Salt();

    // The UTF-8 text enciphered (no byte-order mark added).
    static std::string Encrypt(std::string_view text);
    // The text of a cipher text; a leading byte-order mark is dropped. Throws std::runtime_error for a
    // length that is not whole blocks or bad padding.
    static std::string Decrypt(std::string_view data);
};

}  // namespace farm
