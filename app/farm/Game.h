// Start-up, frame loop and shut-down of the game process.
#pragma once

#include "app/farm/Options.h"

namespace farm {

// Registers the game's scenes with the scene manager ("Game" is the one the game starts in).
void RegisterGameScenes();
// Runs the game until it quits; returns the process exit code.
int RunGame(const GameOptions& options);

}  // namespace farm
