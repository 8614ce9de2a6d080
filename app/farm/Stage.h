// The parts of the game scene that every scene of the game shares: the sun (the camera is the rig's).
#pragma once

namespace farm {

void BuildStage();

}  // namespace farm
