// Physics costs: sphere overlap and ray cast among 5,000 static colliders, and one fixed step with 500
// kinematic triggers moving among them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"

using namespace engine;

// Every allocation through operator new is counted, so that a benchmark can report how many its loop
// makes (Bullet's own arrays go through malloc and are not counted). The replacements pair malloc with
// free, which the compiler cannot see through inlined standard containers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<int64_t> g_allocations{0};
}
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Counts the overlaps its trigger reports, as a game's trigger listener would.
class OverlapCounter : public Component {
public:
    ENGINE_COMPONENT(OverlapCounter)
    static inline int64_t count = 0;
    void OnTriggerEnter(Collider*) override { ++count; }
    void OnTriggerStay(Collider*) override { ++count; }
};

void Reset() {
    Engine::Reset();
    Application::SetHeadless(true);
    Log::SetStderr(false);
}

// 5,000 static colliders (boxes, spheres and capsules by turns) on a 100 x 50 grid, 2 units apart, over a
// ground slab: a farm's scenery.
void BuildScenery() {
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({100, -0.5f, 50});
    ground->AddComponent<BoxCollider>()->SetSize({220, 1, 120});
    for (int i = 0; i < 5000; ++i) {
        GameObject* go = GameObject::Create("Prop");
        go->transform()->SetPosition({2.0f * static_cast<float>(i % 100), 0.5f, 2.0f * static_cast<float>(i / 100)});
        go->SetLayer(i % 3 == 0 ? 17 : 0);
        switch (i % 3) {
            case 0: go->AddComponent<BoxCollider>()->SetSize({0.8f, 1, 0.8f}); break;
            case 1: go->AddComponent<SphereCollider>()->SetRadius(0.4f); break;
            default: go->AddComponent<CapsuleCollider>()->SetRadius(0.3f); break;
        }
    }
    // As in a running game: the broadphase settles the scenery over a few steps.
    for (int i = 0; i < 100; ++i) Physics::Simulate(0.02f);
}

// Query points spread over the grid, fixed so that every run asks the same questions.
std::vector<Vector3> Points(int n) {
    std::vector<Vector3> out;
    uint32_t s = 12345;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < n; ++i) out.push_back({next() * 198.0f, 0.5f + next(), next() * 98.0f});
    return out;
}

void BM_OverlapSphereAmong5kStatic(benchmark::State& state) {
    Reset();
    BuildScenery();
    auto points = Points(1024);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        auto hits = Physics::OverlapSphere(points[i++ & 1023], 1.25f);
        found += hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["colliders_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    Reset();
}
BENCHMARK(BM_OverlapSphereAmong5kStatic)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphereNonAllocAmong5kStatic(benchmark::State& state) {
    Reset();
    BuildScenery();
    auto points = Points(1024);
    std::vector<Collider*> buffer(16);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Physics::OverlapSphereNonAlloc(points[i++ & 1023], 1.25f, buffer));
    Reset();
}
BENCHMARK(BM_OverlapSphereNonAllocAmong5kStatic)->Unit(benchmark::kMicrosecond);

// The same query right after a transform without a collider moved (a character's model, a UI panel):
// the physics has nothing to push, and the query costs what one after no move does.
void BM_OverlapSphereAfterAMoveAmong5kStatic(benchmark::State& state) {
    Reset();
    BuildScenery();
    auto points = Points(1024);
    Transform* mover = GameObject::Create("Mover")->transform();
    size_t i = 0;
    for (auto _ : state) {
        mover->SetPosition(points[i & 1023]);
        benchmark::DoNotOptimize(Physics::OverlapSphere(points[i++ & 1023], 1.25f).size());
    }
    Reset();
}
BENCHMARK(BM_OverlapSphereAfterAMoveAmong5kStatic)->Unit(benchmark::kMicrosecond);

// The same query right after one of the 5,000 colliders moved (a character moving, then looking around):
// that one collider is pushed into the world first.
void BM_OverlapSphereAfterAColliderMovedAmong5kStatic(benchmark::State& state) {
    Reset();
    BuildScenery();
    auto points = Points(1024);
    Transform* prop = GameObject::Find("Prop")->transform();
    const Vector3 home = prop->position();
    size_t i = 0;
    for (auto _ : state) {
        prop->SetPosition(home + Vector3(0.0f, 0.0f, (i & 1) ? 0.1f : 0.0f));
        benchmark::DoNotOptimize(Physics::OverlapSphere(points[i++ & 1023], 1.25f).size());
    }
    Reset();
}
BENCHMARK(BM_OverlapSphereAfterAColliderMovedAmong5kStatic)->Unit(benchmark::kMicrosecond);

// Ground rays as the game casts them: straight down from 10 above, 1000 long.
void BM_RaycastDownAmong5kStatic(benchmark::State& state) {
    Reset();
    BuildScenery();
    auto points = Points(1024);
    size_t i = 0;
    RaycastHit hit;
    for (auto _ : state) {
        Vector3 p = points[i++ & 1023];
        benchmark::DoNotOptimize(Physics::Raycast(p + Vector3(0, 10, 0), Vector3::down(), hit, 1000));
    }
    Reset();
}
BENCHMARK(BM_RaycastDownAmong5kStatic)->Unit(benchmark::kMicrosecond);

// Short rays along the ground between the props.
void BM_RaycastAcrossAmong5kStatic(benchmark::State& state) {
    Reset();
    BuildScenery();
    auto points = Points(1024);
    size_t i = 0;
    RaycastHit hit;
    for (auto _ : state) {
        Vector3 p = points[i++ & 1023];
        benchmark::DoNotOptimize(Physics::Raycast(p, Vector3(1, 0, 0.3f), hit, 3.0f));
    }
    Reset();
}
BENCHMARK(BM_RaycastAcrossAmong5kStatic)->Unit(benchmark::kMicrosecond);

// One fixed step with 500 kinematic sphere triggers, each moved by its transform every step, among the
// 5,000 static colliders (Arg 1) or alone (Arg 0).
void BM_FixedStep500KinematicTriggers(benchmark::State& state) {
    Reset();
    if (state.range(0)) BuildScenery();
    std::vector<Transform*> movers;
    for (int i = 0; i < 500; ++i) {
        GameObject* go = GameObject::Create("Mover");
        go->AddComponent<Rigidbody>()->SetIsKinematic(true);
        auto* c = go->AddComponent<SphereCollider>();
        c->SetRadius(0.5f);
        c->SetIsTrigger(true);
        go->AddComponent<OverlapCounter>();
        movers.push_back(go->transform());
    }
    int step = 0;
    auto move = [&] {
        float t = 0.02f * static_cast<float>(step++);
        for (size_t i = 0; i < movers.size(); ++i) {
            float a = t + static_cast<float>(i);
            float cx = 2.0f * static_cast<float>(i % 100), cz = 2.0f * static_cast<float>(i / 100) * 4.0f;
            movers[i]->SetPosition({cx + 1.5f * std::cos(a), 0.5f, cz + 1.5f * std::sin(a)});
        }
    };
    // A few steps first, so that every pair has begun and every working list has its size.
    for (int i = 0; i < 10; ++i) {
        move();
        Physics::Simulate(0.02f);
    }
    OverlapCounter::count = 0;
    const int64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        move();
        Physics::Simulate(0.02f);
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["overlaps_per_step"] = static_cast<double>(OverlapCounter::count) / steps;
    state.counters["allocations_per_step"] = static_cast<double>(g_allocations.load() - allocationsBefore) / steps;
    Reset();
}
BENCHMARK(BM_FixedStep500KinematicTriggers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
