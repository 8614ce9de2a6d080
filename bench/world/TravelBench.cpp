// Switching islands within 100 ms: the whole change as the game runs it (the save written, the island
// destroyed, the next one loaded and its saved unlocks replayed), between island 0 with every parcel
// bought and island 1 with its first section bought, each way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

using namespace engine;
using namespace farm;

namespace {

// A farm session in a fresh data folder whose save holds both islands.
WorldController* Session(const std::filesystem::path& data) {
    SceneManager::Shutdown();
    Tweens::KillAll();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    Resources::SetRoot(FARM_BENCH_RESOURCES);
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    Application::SetPersistentDataPath(data);
    auto* wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
    wc->WorldDescs.resize(2);
    wc->WorldDescs[0].ID = "Island0";
    wc->WorldDescs[1].ID = "Island1";
    GameObject::Create("Game")->AddComponent<GameController>();
    for (int i = 0; i < 4 && !GameController::IsSessionReady(); ++i) Engine::Step(1.0 / 60.0);
    FarmSave* save = GameController::GameSave();
    for (int island : {0, 1}) {
        wc->LoadWorld(island);
        WorldSave* record = save->GetWorldSave(island, true);
        for (Parcel* p : wc->Parcels)
            if (island == 0 || p->SectionIndex == 0) record->UnlockedParcels.push_back(ParcelPosition(p->Index().x, p->Index().y));
    }
    wc->LoadWorld(0);
    Engine::Step(1.0 / 60.0);
    return wc;
}

void BM_SwitchIslands(benchmark::State& state) {
    auto data = std::filesystem::temp_directory_path() / "farm_bench_travel";
    WorldController* wc = Session(data);
    int to = 1;
    for (auto _ : state) {
        wc->ChangeWorld(to);
        // The change ends at the end of the frame it started in.
        Engine::Step(1.0 / 60.0);
        if (wc->CurrentWorldIndex != to || !wc->CurrentWorld()) state.SkipWithError("the island did not change");
        state.PauseTiming();
        Engine::Step(1.0 / 60.0);  // the new island's first frame, outside the change
        to = 1 - to;
        state.ResumeTiming();
    }
    state.counters["parcels"] = static_cast<double>(wc->Parcels.size());
    SceneManager::Shutdown();
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_SwitchIslands)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
