// configcipher: enciphers a configuration text into the ".bin" form the game downloads and caches, or
// deciphers one back, with the game's configuration key and initialisation vector (the build's values,
// or FARM_CONFIG_KEY and FARM_CONFIG_IV from the environment).
//
//   configcipher INPUT OUTPUT            encipher
//   configcipher --decipher INPUT OUTPUT decipher
//   ("-" reads standard input or writes standard output)
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigCipher.h"

namespace {

int Usage() {
    std::cerr << "usage: configcipher [--decipher] INPUT OUTPUT   (\"-\" for standard input or output)\n";
    return 2;
}

bool Read(const std::string& name, std::string& out) {
    if (name == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool Write(const std::string& name, const std::string& data) {
    if (name == "-") {
        std::cout.write(data.data(), static_cast<std::streamsize>(data.size()));
        return static_cast<bool>(std::cout.flush());
    }
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool decipher = !args.empty() && args[0] == "--decipher";
    if (decipher) args.erase(args.begin());
    if (args.size() != 2) return Usage();
    std::string input;
    if (!Read(args[0], input)) {
        std::cerr << "configcipher: cannot read " << args[0] << "\n";
        return 1;
    }
    try {
        std::string output = decipher ? farm::ConfigCipher::Decrypt(input) : farm::ConfigCipher::Encrypt(input);
        if (!Write(args[1], output)) {
            std::cerr << "configcipher: cannot write " << args[1] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "configcipher: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
