// The game executable: parses the command line, starts the engine and runs the frame loop until quit.
#include <chrono>
#include <iostream>
#include <thread>

#include "app/farm/Game.h"
#include "app/farm/Options.h"
#include "engine/services/SharedLibrary.h"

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
    int status = farm::RunGame(parsed.options);
    // A library still opening on its helper thread (a start-up that stopped early) is let finish first.
    engine::SharedLibrary::FinishBackgroundOpenings();
    return status;
}
