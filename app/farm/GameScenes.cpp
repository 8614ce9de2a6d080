#include "app/farm/Game.h"

#include "app/farm/Stage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace farm {

using namespace engine;

void RegisterGameScenes() {
    SceneManager::RegisterScene("Game", [](Scene&) {
        BuildStage();
        GameObject::Create("Game");
    });
}

}  // namespace farm
