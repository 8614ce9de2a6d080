// The frames that follow an unlock in a headless farm session (HUD, camera, farmer, tutorial over): after
// `UnlockAll`, and after single parcels bought next to the farmer (one a field of its own, one joining the
// start's field). Every frame is timed on its own; no frame may take above 1 ms (goal 0.33 ms).
//
// Saves are counted apart: each save's time is taken out of the frame it runs in and reported as
// `saves` and `save_ms` (the save writer has its own benchmark).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The game's controller with every save timed.
class TimedSaves : public GameController {
public:
    bool SaveGame() override {
        auto t0 = Clock::now();
        bool ok = GameController::SaveGame();
        saveMs += Since(t0);
        ++saves;
        return ok;
    }
    static inline double saveMs = 0;
    static inline int saves = 0;
};

// Frame times with the saves of each frame taken out.
struct Frames {
    double worst = 0, total = 0;
    int over033 = 0, over1 = 0, count = 0;
    void Add(double ms) {
        worst = std::max(worst, ms);
        total += ms;
        over033 += ms > 0.33;
        over1 += ms > 1.0;
        ++count;
    }
    template <class F> void Time(F&& f) {
        double saved = TimedSaves::saveMs;
        auto t0 = Clock::now();
        f();
        Add(Since(t0) - (TimedSaves::saveMs - saved));
    }
    void Report(benchmark::State& state) const {
        state.counters["worst_ms"] = worst;
        state.counters["frames"] = count;
        state.counters["over_0.33ms"] = over033;
        state.counters["over_1ms"] = over1;
        state.counters["saves"] = TimedSaves::saves;
        state.counters["save_ms"] = TimedSaves::saveMs;
    }
};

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
    Frames frames;
    for (auto _ : state) {
        state.PauseTiming();
        Session s;
        if (!StartSession(state, s)) return;
        s.farmer->SetPosition({3, 0, -15});
        Engine::Step(1.0 / 60);
        frames = Frames{};
        state.ResumeTiming();
        frames.Time([&] {
            s.wc->UnlockAll();
            Engine::Step(1.0 / 60);
        });
        RunSeconds(frames, 8);
    }
    frames.Report(state);
}
BENCHMARK(BM_FramesAfterUnlockAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two fields bought beside the farmer, one after the other, 4 s of play after each.
void BM_FramesAfterAParcelBoughtInPlay(benchmark::State& state) {
    Frames frames;
    for (auto _ : state) {
        state.PauseTiming();
        Session s;
        if (!StartSession(state, s)) return;
        s.farmer->SetPosition({3, 0, -15});
        Engine::Step(1.0 / 60);
        frames = Frames{};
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
            });
            RunSeconds(frames, 4);
        }
    }
    frames.Report(state);
}
BENCHMARK(BM_FramesAfterAParcelBoughtInPlay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
