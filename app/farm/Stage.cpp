#include "app/farm/Stage.h"

#include "engine/core/GameObject.h"
#include "engine/render/Light.h"

namespace farm {

using namespace engine;

// The game camera (with the audio listener) hangs on the camera rig, a prefab of the game scene.
void BuildStage() {
    GameObject* sun = GameObject::Create("Directional Light");
    sun->transform()->SetEulerAngles({50.0f, -30.0f, 0.0f});
    sun->AddComponent<Light>();
}

}  // namespace farm
