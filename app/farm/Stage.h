// The parts of the game scene that every scene of the game shares: the main camera and the sun.
#pragma once

namespace farm {

void BuildStage();

}  // namespace farm
