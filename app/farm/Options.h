// The game executable's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace farm {

struct GameOptions {
    bool headless = false;
    std::optional<long> frames;     // quit after this many frames
    std::optional<double> seconds;  // quit after this much game time
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> resourcesDir;
    std::optional<std::string> configUrl;
    std::optional<std::filesystem::path> caFile;  // trusted for https besides the system's certificates
    std::optional<std::filesystem::path> cloudDatabase;  // default: cloud.sqlite in the data directory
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

// Reads the command line (without the program name). A value is never empty nor the next option.
ParseResult ParseOptions(const std::vector<std::string>& args);
// The usage text, one line per option, from the same table as the parser.
std::string UsageText();
// Every option the parser knows, in the usage text's order.
std::vector<std::string> OptionNames();

}  // namespace farm
