/*
 * Looks up the key and the initialisation vector anew for each call, hands them to the engine's
 * AES functions and turns an empty result into std::runtime_error.
 */
#include "config/ConfigCipher.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/services/Crypto.h"
#include "engine/services/Log.h"

namespace farm {

namespace {

// The environment's value when it is set and has the right length, else the build's.
std::string Setting(const char* variable, const char* built) {
    const char* env = std::getenv(variable);
    if (env && *env) {
        if (std::string_view(env).size() == ConfigCipher::SIZE) return env;
        static bool warned = false;
        // The settings are read at each cipher call, so without this flag a wrong length would be
        // logged again and again.
        if (!warned)
            engine::Log::Error(std::string("CFG> ") + variable + " must hold 16 characters; the build's value is used");
        warned = true;
    }
    return built;
}

}  // namespace

std::string ConfigCipher::Key() { return Setting("FARM_CONFIG_KEY", FARM_CONFIG_KEY_DEFAULT); }
std::string ConfigCipher::Salt() { return Setting("FARM_CONFIG_IV", FARM_CONFIG_IV_DEFAULT); }

std::string ConfigCipher::Encrypt(std::string_view text) {
    std::optional<std::string> cipher = engine::Aes128Cbc::Encrypt(text, Key(), Salt());
    if (!cipher) throw std::runtime_error("The configuration key or initialisation vector is not 16 bytes");
    return *cipher;
}

std::string ConfigCipher::Decrypt(std::string_view data) {
    std::optional<std::string> plain = engine::Aes128Cbc::Decrypt(data, Key(), Salt());
    if (!plain) throw std::runtime_error("The configuration cipher text is not valid (length or padding)");
    // Left in, these three bytes would stick to the document's first word, because the parser
    // trims only ASCII white space, and that line's directive would not be recognised.
    if (plain->starts_with("\xEF\xBB\xBF")) plain->erase(0, 3);
    return *plain;
}

}  // namespace farm
