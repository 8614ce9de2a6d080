// Builds the creative camera's panel on its own screen canvas and puts the flight behaviour beside the game
// camera's rig: the manager, the tab bar, the thumbstick with the eight hold buttons, the path recorder and
// the settings tab, wired as the game's scene has them. The panel stays hidden until the mode is switched on.
#pragma once

#include "engine/core/GameObject.h"

namespace CreativeCamera {

class CreativeCameraManager;

// `cameraController` is the object of the game camera's controller (the rig); null leaves the panel
// without a flight behaviour.
CreativeCameraManager* BuildCreativePanel(engine::GameObject* cameraController);

}  // namespace CreativeCamera
