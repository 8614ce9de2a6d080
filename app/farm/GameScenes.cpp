#include "app/farm/Game.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace farm {

using namespace engine;

void RegisterGameScenes() {
    SceneManager::RegisterScene("Game", [](Scene&) { GameObject::Create("Game"); });
}

}  // namespace farm
