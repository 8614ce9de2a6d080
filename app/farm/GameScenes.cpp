#include "app/farm/Game.h"

#include "app/farm/Stage.h"
#include "config/ConfigManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "framework/GameManager.h"

namespace farm {

using namespace engine;

namespace {

// The game record while the farm's own record is not in the game yet: the framework's save keys with
// an empty "GameSave".
struct StartupSave : GameSpecificSave {};

// The game manager of the scene until the farm's controller takes its place: the framework start-up,
// with the save written once the game is initialised and again when the game quits.
class StartupGameManager : public GameManager<StartupSave> {
public:
    ENGINE_COMPONENT(StartupGameManager)

    void OnInitialized() override {
        GameManager<StartupSave>::OnInitialized();
        SaveGame();
    }
    void OnApplicationQuit() override {
        if (IsGameInitialized()) SaveGame();
    }
};

}  // namespace

void RegisterGameScenes() {
    SceneManager::RegisterScene("Game", [](Scene&) {
        BuildStage();
        GameObject::Create("ConfigManager")->AddComponent<ConfigManager>();
        GameObject::Create("Game")->AddComponent<StartupGameManager>();
    });
}

}  // namespace farm
