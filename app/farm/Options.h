// The game executable's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace farm {

struct GameOptions {
    bool headless = false;
    std::optional<long> frames;      // quit after this many frames
    std::optional<double> seconds;   // quit after this much game time
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> resourcesDir;
    std::optional<std::string> configUrl;
    std::optional<int> seed;
    std::optional<std::filesystem::path> screenshot;
    bool console = false;
    std::vector<std::string> exec;  // console lines run after start-up
    bool help = false;
};

struct ParseResult {
    GameOptions options;
    std::string error;  // empty when the line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace farm
