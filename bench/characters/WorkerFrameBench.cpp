// The workers' cost in a headless farm session of island 0 (HUD, camera, farmer, tutorial over):
//   BM_IslandFrameWithAllWorkers  a game-logic frame with every parcel unlocked, all 21 workers hired and
//                                 at work, every pen full and every tree growing; the farmer stands in the
//                                 middle section, so three sections (nine workers) are awake, as in play.
//                                 Goal: at most 0.5 ms a frame (0.33 ms aimed). Counters: the mean and the
//                                 worst frame of the median run (by its mean) and its frames over 0.33 and
//                                 0.5 ms, in main-thread time; saves taken out.
//   BM_WorkerPathRequest          one worker's way to its field (JoinField's route and waypoints) from the
//                                 barn to the farthest field of its section, through the section's route
//                                 cache; `_Uncached` clears the cache before each request. Goal: 20 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "characters/PlayerController.h"
#include "characters/WorkerController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

using namespace engine;
using namespace farm;

namespace {

double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The game's controller with the saves' time counted apart.
class TimedSaves : public GameController {
public:
    bool SaveGame() override {
        double c0 = ThreadMs();
        bool ok = GameController::SaveGame();
        saveMs += ThreadMs() - c0;
        return ok;
    }
    static inline double saveMs = 0;
};

struct Session {
    WorldController* wc = nullptr;
    GameController* gc = nullptr;
    std::vector<WorkerController*> workers;
};

// Island 0 all bought, every barn's three workers hired at level 10, the farmer in the middle section.
bool StartSession(benchmark::State& state, Session& s) {
    SceneManager::Shutdown();
    Tweens::KillAll();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    static std::filesystem::path data = std::filesystem::temp_directory_path() /
                                        ("farm-worker-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    Application::SetPersistentDataPath(data);
    const char* res = std::getenv("FARM_RESOURCES");
    Resources::SetRoot(res ? res : FARM_BENCH_RESOURCES);
    GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    GameObject* canvas = CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
    UIController* ui = canvas->AddComponent<UIController>();
    GameObject* hud = Resources::Load<GameObject>("Prefabs/HUD");
    if (!hud) {
        state.SkipWithError("no Prefabs/HUD (set FARM_RESOURCES to the build's resources folder)");
        return false;
    }
    ui->BindHud(GameObject::Instantiate(hud, canvas->transform()));
    for (const char* prefab : {"Prefabs/CameraRig", "Prefabs/Player"})
        if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p);
    s.wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
    s.gc = GameObject::Create("Game")->AddComponent<TimedSaves>();
    for (int i = 0; i < 3; ++i) Engine::Step(1.0 / 60);
    if (!GameController::IsSessionReady() || !s.gc->Player) {
        state.SkipWithError("the farm session did not start");
        return false;
    }
    if (TutoManager* tuto = TutoManager::Instance()) Object::Destroy(tuto);
    s.wc->UnlockAll();
    for (int i = 0; i < 180; ++i) Engine::Step(1.0 / 60);  // the unlocks spread over frames
    for (WorldSection* section : s.wc->Sections) {
        Barn* barn = section ? section->SectionBarn() : nullptr;
        BarnSave* save = barn ? barn->Save() : nullptr;
        if (!save) continue;
        for (int i = 0; i < Barn::NB_WORKERS; ++i) {
            save->WorkersUpgradesIndexes[i] = 10;
            barn->UpgradeBought(i);
            if (auto* w = dynamic_cast<WorkerController*>(barn->Workers[i].get())) s.workers.push_back(w);
        }
    }
    if (s.workers.size() != 21) {
        state.SkipWithError("island 0 does not hire 21 workers");
        return false;
    }
    // The middle section (Hills) and its neighbours stay awake.
    s.gc->Player->transform()->SetPosition({63, 0, -9});
    for (int i = 0; i < 600; ++i) Engine::Step(1.0 / 60);  // the workers reach their fields and work
    TimedSaves::saveMs = 0;
    return true;
}

void BM_IslandFrameWithAllWorkers(benchmark::State& state) {
    struct Run {
        double mean = 0, worst = 0;
        int working = 0, over033 = 0, over05 = 0;
    };
    std::vector<Run> runs;
    for (auto _ : state) {
        state.PauseTiming();
        Session s;
        if (!StartSession(state, s)) return;
        state.ResumeTiming();
        Run run;
        const int frames = 600;
        for (int i = 0; i < frames; ++i) {
            double saved = TimedSaves::saveMs;
            double c0 = ThreadMs();
            Engine::Step(1.0 / 60);
            double ms = ThreadMs() - c0 - (TimedSaves::saveMs - saved);
            run.mean += ms / frames;
            run.worst = std::max(run.worst, ms);
            run.over033 += ms > 0.33;
            run.over05 += ms > 0.5;
        }
        for (WorkerController* w : s.workers)
            run.working += w->isActiveAndEnabled() && w->State != WorkerController::StateMachine::Idle;
        runs.push_back(run);
    }
    if (runs.empty()) return;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.mean < b.mean; });
    const Run& r = runs[runs.size() / 2];
    state.counters["mean_ms"] = r.mean;
    state.counters["worst_ms"] = r.worst;
    state.counters["awake_working"] = r.working;
    state.counters["over_0.33ms"] = r.over033;
    state.counters["over_0.5ms"] = r.over05;
    SceneManager::Shutdown();
}
BENCHMARK(BM_IslandFrameWithAllWorkers)->Unit(benchmark::kMillisecond)->Iterations(3);

// The route a worker asks for: from its barn to the farthest field of the section, turned into waypoints.
void PathRequest(benchmark::State& state, bool uncached) {
    Session s;
    if (!StartSession(state, s)) return;
    WorldSection* section = s.wc->Sections.back();
    for (WorldSection* candidate : s.wc->Sections)
        if (candidate && candidate->UnlockedParcels().size() > section->UnlockedParcels().size()) section = candidate;
    Barn* barn = section->SectionBarn();
    Parcel* from = barn ? barn->Parcel.get() : nullptr;
    Parcel* to = nullptr;
    float farthest = -1;
    for (Parcel* p : section->UnlockedParcels())
        if (p->Field && from) {
            float d = (p->transform()->position() - from->transform()->position()).sqrMagnitude();
            if (d > farthest) farthest = d, to = p;
        }
    if (!from || !to) {
        state.SkipWithError("no barn and field to walk between");
        return;
    }
    std::vector<Vector3> path;
    size_t steps = 0;
    for (auto _ : state) {
        if (uncached) section->ClearPathFindingCache();
        auto route = from->FindPathTo(to);
        path.clear();
        if (route)
            for (Parcel* p : *route) path.push_back(p->transform()->position());
        steps = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["waypoints"] = static_cast<double>(steps);
    state.counters["section_parcels"] = static_cast<double>(section->UnlockedParcels().size());
    SceneManager::Shutdown();
}
void BM_WorkerPathRequest(benchmark::State& state) { PathRequest(state, false); }
void BM_WorkerPathRequest_Uncached(benchmark::State& state) { PathRequest(state, true); }
BENCHMARK(BM_WorkerPathRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerPathRequest_Uncached)->Unit(benchmark::kMicrosecond);

}  // namespace
