// The frames that follow an unlock in a headless farm session (HUD, camera, farmer, tutorial over): after
// `UnlockAll`, and after single parcels bought next to the farmer (one a field of its own, one joining the
// start's field). Every frame is timed on its own; no frame may take above 1 ms (goal 0.33 ms).
//
// Saves are counted apart: each save's time is taken out of the frame it runs in and reported as
// `saves` and `save_ms` (the median run's), with `save_each_ms` the main thread's cost of one over every
// run's saves (wall clock) and `save_each_cpu_ms` the main thread's own time of one (the save writer has
// its own benchmark). A frame's figure is the main thread's own time (`worst_wall_ms` is the wall clock's, waits of
// a loaded machine included); the counters are those of the median run by its worst frame;
// `command_frame_ms` and `unlock_frame_ms` are the frames that ran the command or the purchase (not in the
// other counters).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "characters/PlayerController.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

using namespace engine;
using namespace farm;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }
// The main thread's own time: what a frame costs, without the waits of a shared machine.
double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The game's controller with every save timed.
class TimedSaves : public GameController {
public:
    bool SaveGame() override {
        auto t0 = Clock::now();
        double c0 = ThreadMs();
        bool ok = GameController::SaveGame();
        saveMs += Since(t0);
        saveCpuMs += ThreadMs() - c0;
        ++saves;
        return ok;
    }
    static inline double saveMs = 0, saveCpuMs = 0;
    static inline int saves = 0;
};

// Frame times (main-thread time and wall time) with the saves of each frame taken out.
struct Frames {
    double worst = 0, worstWall = 0, apart = 0;
    int over033 = 0, over1 = 0, count = 0;
    // The saves made in these frames: how many, their wall time and their main-thread time.
    double saveMs = 0, saveCpuMs = 0;
    int saves = 0;
    // `counted apart`: the frame that runs the command or the purchase, reported on its own.
    template <class F> void Time(F&& f, bool countedApart = false) {
        double saved = TimedSaves::saveMs, savedCpu = TimedSaves::saveCpuMs;
        int savesBefore = TimedSaves::saves;
        auto t0 = Clock::now();
        double c0 = ThreadMs();
        f();
        double ms = ThreadMs() - c0 - (TimedSaves::saveCpuMs - savedCpu);
        double wall = Since(t0) - (TimedSaves::saveMs - saved);
        saveMs += TimedSaves::saveMs - saved;
        saveCpuMs += TimedSaves::saveCpuMs - savedCpu;
        saves += TimedSaves::saves - savesBefore;
        if (countedApart) {
            apart = std::max(apart, ms);
            return;
        }
        ++count;
        worst = std::max(worst, ms);
        worstWall = std::max(worstWall, wall);
        over033 += ms > 0.33;
        over1 += ms > 1.0;
    }
};

// The figures of the median run (by its worst frame).
void Report(benchmark::State& state, std::vector<Frames> runs, const char* apartName) {
    if (runs.empty()) return;
    double saveMs = 0, saveCpuMs = 0;
    int saves = 0;
    for (const Frames& run : runs) saveMs += run.saveMs, saveCpuMs += run.saveCpuMs, saves += run.saves;
    std::sort(runs.begin(), runs.end(), [](const Frames& a, const Frames& b) { return a.worst < b.worst; });
    const Frames& f = runs[runs.size() / 2];
    state.counters["worst_ms"] = f.worst;
    state.counters["worst_wall_ms"] = f.worstWall;
    state.counters[apartName] = f.apart;
    state.counters["frames"] = f.count;
    state.counters["over_0.33ms"] = f.over033;
    state.counters["over_1ms"] = f.over1;
    state.counters["saves"] = f.saves;
    state.counters["save_ms"] = f.saveMs;
    // Over every run's saves: one run's two or three saves are too few for a figure.
    state.counters["save_each_ms"] = saves > 0 ? saveMs / saves : 0.0;
    state.counters["save_each_cpu_ms"] = saves > 0 ? saveCpuMs / saves : 0.0;
}

struct Session {
    WorldController* wc = nullptr;
    GameController* gc = nullptr;
    Transform* farmer = nullptr;
};

bool StartSession(benchmark::State& state, Session& s) {
    SceneManager::Shutdown();
    Tweens::KillAll();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    static std::filesystem::path data = [] {
        auto p = std::filesystem::temp_directory_path() / ("farm-unlock-bench-" + std::to_string(::getpid()));
        return p;
    }();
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
    s.farmer = s.gc->Player->transform();
    if (TutoManager* tuto = TutoManager::Instance()) Object::Destroy(tuto);
    for (int i = 0; i < 30; ++i) Engine::Step(1.0 / 60);
    TimedSaves::saveMs = 0;
    TimedSaves::saves = 0;
    return true;
}

void RunSeconds(Frames& frames, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) frames.Time([] { Engine::Step(1.0 / 60); });
}

// The console's `UnlockAll` in one frame, then 8 s of play near the start field.
void BM_FramesAfterUnlockAll(benchmark::State& state) {
    std::vector<Frames> runs;
    for (auto _ : state) {
        state.PauseTiming();
        Session s;
        if (!StartSession(state, s)) return;
        s.farmer->SetPosition({3, 0, -15});
        Engine::Step(1.0 / 60);
        Frames frames;
        state.ResumeTiming();
        frames.Time([&] {
            s.wc->UnlockAll();
            Engine::Step(1.0 / 60);
        }, true);
        RunSeconds(frames, 8);
        runs.push_back(frames);
    }
    Report(state, runs, "command_frame_ms");
    SceneManager::Shutdown();
}
BENCHMARK(BM_FramesAfterUnlockAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// Two fields bought beside the farmer, one after the other, 4 s of play after each.
void BM_FramesAfterAParcelBoughtInPlay(benchmark::State& state) {
    std::vector<Frames> runs;
    for (auto _ : state) {
        state.PauseTiming();
        Session s;
        if (!StartSession(state, s)) return;
        s.farmer->SetPosition({3, 0, -15});
        Engine::Step(1.0 / 60);
        Frames frames;
        state.ResumeTiming();
        for (auto [x, z] : {std::pair{0, -2}, std::pair{1, -2}}) {
            Parcel* p = s.wc->GetParcelAtIndex(x, z);
            if (!p || !p->IsLocked) {
                state.SkipWithError("the start's neighbours are not locked fields");
                return;
            }
            frames.Time([&] {
                p->Unlock(false);
                Engine::Step(1.0 / 60);
            }, true);
            RunSeconds(frames, 4);
        }
        runs.push_back(frames);
    }
    Report(state, runs, "unlock_frame_ms");
    SceneManager::Shutdown();
}
BENCHMARK(BM_FramesAfterAParcelBoughtInPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
