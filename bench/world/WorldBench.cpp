// The island's costs: loading island 0 (as a new player and with every parcel unlocked, as a save that
// bought everything replays it) within 50 ms; a shortest path through the largest section within 50 us;
// one game-logic frame of the fully unlocked island with every field growing within 0.5 ms.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "world/Field.h"
#include "world/Parcel.h"
#include "world/PathFinding.h"
#include "world/World.h"
#include "world/WorldController.h"

using namespace engine;
using namespace farm;

namespace {

WorldController* Fresh() {
    SceneManager::Shutdown();
    Tweens::KillAll();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    Resources::SetRoot(FARM_BENCH_RESOURCES);
    auto* wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
    Engine::Step(1.0 / 60.0);
    return wc;
}

// Every parcel unlocked as the load's replay of a save does it, then set up.
void UnlockEverythingAsReplayed(WorldController* wc) {
    for (Parcel* p : wc->Parcels) p->Unlock(true);
    for (Parcel* p : wc->Parcels) p->Init(true);
    wc->RefreshParcels();
}

void BM_LoadIslandZero(benchmark::State& state) {
    WorldController* wc = Fresh();
    wc->LoadWorld(0);  // the template is read once and cached, as in the game
    for (auto _ : state) {
        state.PauseTiming();
        wc->UnloadWorld();  // the island before goes first, outside the load
        state.ResumeTiming();
        wc->LoadWorld(0);
        benchmark::DoNotOptimize(wc->CurrentWorld());
    }
    state.counters["parcels"] = static_cast<double>(wc->Parcels.size());
}
BENCHMARK(BM_LoadIslandZero)->Unit(benchmark::kMillisecond);

void BM_LoadIslandZeroEverythingUnlocked(benchmark::State& state) {
    WorldController* wc = Fresh();
    wc->LoadWorld(0);
    size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        wc->UnloadWorld();
        state.ResumeTiming();
        wc->LoadWorld(0);
        UnlockEverythingAsReplayed(wc);
        benchmark::DoNotOptimize(wc->CurrentWorld());
    }
    for (Field* f : wc->Fields) cells += f->FieldCells.size();
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_LoadIslandZeroEverythingUnlocked)->Unit(benchmark::kMillisecond);

void BM_ShortestPathThroughTheLargestSection(benchmark::State& state) {
    WorldController* wc = Fresh();
    wc->LoadWorld(0);
    UnlockEverythingAsReplayed(wc);
    WorldSection* largest = wc->Sections[0];
    for (WorldSection* s : wc->Sections)
        if (s->UnlockedParcels().size() > largest->UnlockedParcels().size()) largest = s;
    Parcel* from = largest->UnlockedParcels().front();
    Parcel* to = largest->UnlockedParcels().back();
    for (auto _ : state) {
        largest->ClearPathFindingCache();
        auto path = from->FindPathTo(to);
        benchmark::DoNotOptimize(path);
    }
    state.counters["parcels"] = static_cast<double>(largest->UnlockedParcels().size());
}
BENCHMARK(BM_ShortestPathThroughTheLargestSection)->Unit(benchmark::kMicrosecond);

// The same search over every parcel of the island linked as one grid (the island's sections keep their
// graphs apart; this is the size a whole-island search would have).
void BM_ShortestPathAcrossTheWholeIsland(benchmark::State& state) {
    WorldController* wc = Fresh();
    wc->LoadWorld(0);
    std::vector<Dijkstra::PathNode> nodes(wc->Parcels.size());
    std::vector<Dijkstra::PathNode*> list;
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].PathFindingId = static_cast<int>(i);
        list.push_back(&nodes[i]);
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            auto a = wc->Parcels[i]->Index(), b = wc->Parcels[j]->Index();
            if (std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1) Dijkstra::PathNode::Link(nodes[i], nodes[j]);
        }
    std::vector<int> pi;
    for (auto _ : state) {
        Dijkstra::DijkstraAlgorithm::Dijkstra(pi, list, 0);
        auto path = Dijkstra::DijkstraAlgorithm::ResolvePath(static_cast<int>(nodes.size()) - 1, 0, pi);
        benchmark::DoNotOptimize(path);
    }
    state.counters["parcels"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_ShortestPathAcrossTheWholeIsland)->Unit(benchmark::kMicrosecond);

void BM_FrameOfTheUnlockedIslandWithEveryFieldGrowing(benchmark::State& state) {
    WorldController* wc = Fresh();
    wc->LoadWorld(0);
    UnlockEverythingAsReplayed(wc);
    for (WorldSection* s : wc->Sections) s->SetIsAwake(true);
    int frame = 0;
    for (auto _ : state) {
        // Every few frames the fields move on a stage, so their plants keep growing in.
        if (frame++ % 30 == 0) {
            state.PauseTiming();
            wc->GrowAllFields();
            state.ResumeTiming();
        }
        Engine::Step(1.0 / 60.0);
    }
}
BENCHMARK(BM_FrameOfTheUnlockedIslandWithEveryFieldGrowing)->Unit(benchmark::kMicrosecond);

}  // namespace
