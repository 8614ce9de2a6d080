// The shearing game's stroke over the sheep's fleece (the game's own template and mesh): the brush over
// the wool and the painted share counted again, within 0.5 ms; and the same with the finger's ray that
// finds the wool first, as the cutter does it each stroke.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/math/Color.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "minigames/MiniGameSheep.h"
#include "minigames/Paintable.h"

using namespace engine;
using namespace farm;

namespace {

// The shearing scene on its own, its wool unpainted.
Paintable* Fleece() {
    SceneManager::Shutdown();
    Tweens::KillAll();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    Resources::SetRoot(FARM_BENCH_RESOURCES);
    GameObject* copy = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/MiniGames/Sheep"));
    auto* game = copy->GetComponent<MiniGameSheep>();
    SheepWoolCutter* cutter = game ? game->SheepWoolCutter.get() : nullptr;
    if (!cutter) return nullptr;
    cutter->SetEnabled(false);  // the benchmark strokes by itself
    cutter->Init();
    Engine::Step(1.0 / 60.0);
    return cutter->Wool();
}

void BM_ShearingStroke(benchmark::State& state) {
    Paintable* wool = Fleece();
    if (!wool) {
        state.SkipWithError("no shearing template");
        return;
    }
    const auto& verts = wool->Vertices();
    Transform* t = wool->transform();
    size_t i = 0;
    for (auto _ : state) {
        Vector3 at = t->TransformPoint(verts[(i += 97) % verts.size()]);
        benchmark::DoNotOptimize(wool->Paint(at, SheepWoolCutter::BRUSH_RADIUS, Color::white(),
                                             SheepWoolCutter::BRUSH_INTENSITY));
        benchmark::DoNotOptimize(wool->Completion());
    }
    state.counters["vertices"] = static_cast<double>(verts.size());
}
BENCHMARK(BM_ShearingStroke)->Unit(benchmark::kMicrosecond);

void BM_ShearingStrokeWithTheFingersRay(benchmark::State& state) {
    Paintable* wool = Fleece();
    if (!wool) {
        state.SkipWithError("no shearing template");
        return;
    }
    const auto& verts = wool->Vertices();
    Transform* t = wool->transform();
    Vector3 centre = t->position();
    uint32_t mask = LayerMask::GetMask({"MiniGame"});
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        Vector3 target = t->TransformPoint(verts[(i += 97) % verts.size()]);
        Vector3 from = centre + (target - centre) * 4;  // outside the fleece, looking at the point
        RaycastHit hit;
        if (Physics::Raycast(from, (target - from).normalized(), hit, 100, mask)) {
            ++hits;
            benchmark::DoNotOptimize(wool->Paint(hit.point, SheepWoolCutter::BRUSH_RADIUS, Color::white(),
                                                 SheepWoolCutter::BRUSH_INTENSITY));
            benchmark::DoNotOptimize(wool->Completion());
        }
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(std::max<size_t>(1, i / 97));
}
BENCHMARK(BM_ShearingStrokeWithTheFingersRay)->Unit(benchmark::kMicrosecond);

}  // namespace
