// Frame-loop costs: component update dispatch, running tweens, copying and destroying a tree, empty frame.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

class Ticker : public Component {
public:
    ENGINE_COMPONENT(Ticker)
    float value = 0.0f;
    void Update() override { value += Time::deltaTime(); }
};

void Reset() {
    SceneManager::Shutdown();
    Tweens::KillAll();
    Tweens::Update(TweenClock::Scaled, 0.0f);
    Application::SetHeadless(true);
    Log::SetStderr(false);
}

// One frame with 10,000 active components that each have an Update; the figure per component is the
// frame time divided by 10,000.
void BM_FrameWith10kUpdates(benchmark::State& state) {
    Reset();
    for (int i = 0; i < 10000; ++i) GameObject::Create("T")->AddComponent<Ticker>();
    Engine::Step(1.0 / 60.0);
    for (auto _ : state) Engine::Step(1.0 / 60.0);
    state.counters["ns_per_component"] =
        benchmark::Counter(10000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Reset();
}
BENCHMARK(BM_FrameWith10kUpdates)->Unit(benchmark::kMicrosecond);

// 10,000 running position tweens advanced by one frame.
void BM_10kRunningTweens(benchmark::State& state) {
    Reset();
    std::vector<Transform*> ts;
    for (int i = 0; i < 10000; ++i) {
        Transform* t = GameObject::Create("T")->transform();
        DOMove(t, Vector3(1, 2, 3), 1e6f).SetLoops(-1, LoopType::Yoyo);
    }
    Engine::Step(1.0 / 60.0);
    for (auto _ : state) Tweens::Update(TweenClock::Scaled, 1.0f / 60.0f);
    state.counters["ns_per_tween"] =
        benchmark::Counter(10000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Reset();
}
BENCHMARK(BM_10kRunningTweens)->Unit(benchmark::kMicrosecond);

// A 100-object prefab-like tree (10 branches of 9 leaves with a component each) copied and destroyed.
void BM_InstantiateDestroy100(benchmark::State& state) {
    Reset();
    GameObject* root = GameObject::Create("Root", nullptr, &SceneManager::TemplateScene());
    for (int b = 0; b < 11; ++b) {
        GameObject* branch = GameObject::Create("Branch", root->transform());
        branch->AddComponent<Ticker>();
        for (int l = 0; l < 8; ++l) GameObject::Create("Leaf", branch->transform())->AddComponent<Ticker>();
    }
    for (auto _ : state) {
        GameObject* copy = GameObject::Instantiate(root);
        Object::DestroyImmediate(copy);
    }
    Reset();
}
BENCHMARK(BM_InstantiateDestroy100)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
    Reset();
    for (auto _ : state) Engine::Step(1.0 / 60.0);
    Reset();
}
BENCHMARK(BM_EmptyFrame);

}  // namespace
