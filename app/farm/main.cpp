// The game executable: parses the command line, starts the engine and runs the frame loop until quit.
#include <chrono>
#include <iostream>
#include <thread>

#include "app/farm/Game.h"
#include "app/farm/Options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    farm::ParseResult parsed = farm::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "farm: " << parsed.error << "\n" << farm::UsageText();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << farm::UsageText();
        return 0;
    }
    return farm::RunGame(parsed.options);
}
