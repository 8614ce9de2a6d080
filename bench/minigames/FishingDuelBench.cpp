// One frame of the fishing duel: the game's frame with a hooked fish (the pointer read, the pull step,
// the haul, the drawn line through the water) and the six fish swimming, as the engine runs it, with a
// tap every tenth of a second. The fish is never landed: the line's tension is held where it is.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "minigames/MiniGameFishing.h"

using namespace engine;
using namespace farm;

namespace {

void DuelFrame(benchmark::State& state) {
    SceneManager::Shutdown();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    if (const char* res = std::getenv("FARM_RESOURCES")) Resources::SetRoot(res);
    GameObject* templ = Resources::Load<GameObject>("Prefabs/MiniGames/MiniGameFishing");
    if (!templ) {
        state.SkipWithError("no Prefabs/MiniGames/MiniGameFishing (set FARM_RESOURCES to the build's resources)");
        return;
    }
    GameObject* go = GameObject::Instantiate(templ);
    go->transform()->SetPosition({0, 4, 0});
    auto* game = go->GetComponent<MiniGameFishing>();
    game->ReleaseTensionSpeed = 0;
    game->SpawnFishes();
    game->ThrowBait();
    // The cast (1 s + 4 s) and the sinking (4 s), then the bite.
    for (int i = 0; i < 110 && !game->CaughtFish(); ++i) Engine::Step(0.1);
    if (!game->CaughtFish()) {
        state.SkipWithError("no fish bit");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        if (frame % 6 == 0) Input::Inject::MouseButton(0, true);
        if (frame % 6 == 3) Input::Inject::MouseButton(0, false);
        Engine::Step(1.0 / 60);
        ++frame;
    }
    Input::Reset();
    SceneManager::Shutdown();
}
BENCHMARK(DuelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
