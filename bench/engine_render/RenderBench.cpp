// Drawing costs: the per-frame CPU work of culling and collecting a farm-sized scene, particle
// simulation, and (when a display is available, e.g. under scripts/with-xvfb) whole drawn frames.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"

using namespace engine;

namespace {

// A grid of coloured low-poly shapes like a farm of fields, trees and props, seen from above.
Camera* BuildFarm(int count) {
    // Renderers are collected from a global list, so what an earlier benchmark left must go first.
    SceneManager::Shutdown();
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    // From 25 up and 30 back, a 40 degree downward pitch meets the ground about 29.8 ahead, close
    // to the origin where the grid is centred.
    camGo->transform()->SetPosition({0, 25, -30});
    camGo->transform()->SetEulerAngles({40, 0, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
    const PrimitiveType types[] = {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Cylinder,
                                   PrimitiveType::Capsule};
    // Shapes repeat every 4 objects and materials every 8, so each material only ever appears on
    // one shape: eight combinations in all.
    std::vector<std::shared_ptr<Material>> mats;
    for (int i = 0; i < 8; ++i)
        mats.push_back(Material::Create(ShaderKind::Lit, Color::HSVToRGB(i / 8.0f, 0.6f, 0.9f)));
    // Finds the smallest square grid that holds count: 2000 gives 45, since 44 x 44 is only 1936.
    // The last row may stay partly empty.
    int side = 1;
    while (side * side < count) ++side;
    for (int i = 0; i < count; ++i) {
        GameObject* go = CreatePrimitive(types[i % 4]);
        // Integer division centres the grid: with side 45, columns 0 to 44 run from x = -33 to 33.
        go->transform()->SetPosition({(i % side - side / 2) * 1.5f, 0.5f, (i / side - side / 2) * 1.5f});
        go->GetComponent<MeshRenderer>()->SetSharedMaterial(mats[i % mats.size()]);
    }
    return cam;
}

void BM_CullAndCollect(benchmark::State& state) {
    Camera* cam = BuildFarm(static_cast<int>(state.range(0)));
    std::vector<DrawItem> items;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later passes do not pay for growing it again.
        items.clear();
        // The view matrix stands on the right because it applies first, taking world points into
        // camera space before projection.
        Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
        for (const Renderer* r : Renderer::enabledRenderers())
            if (BoundsInFrustum(viewProj, r->bounds())) r->CollectDraws(*cam, items);
        benchmark::DoNotOptimize(items.data());
    }
    // Holds the last pass's draws; nothing moves, so that stands for every pass.
    state.counters["drawn"] = static_cast<double>(items.size());
    SceneManager::Shutdown();
}
BENCHMARK(BM_CullAndCollect)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ParticleSimulate(benchmark::State& state) {
    SceneManager::Shutdown();
    auto* ps = GameObject::Create("FX")->AddComponent<ParticleSystem>();
    ps->maxParticles = static_cast<int>(state.range(0));
    // At 1/60 a pass this lifetime lasts 60 million passes, so the particle count stays steady
    // while timing runs.
    ps->startLifetime = 1e6f;
    ps->gravityModifier = 1;
    ps->Emit(ps->maxParticles);
    for (auto _ : state) ps->Simulate(1.0f / 60.0f);
    SceneManager::Shutdown();
}
BENCHMARK(BM_ParticleSimulate)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DrawnFrame(benchmark::State& state) {
    LogCapture quiet;
    Application::SetHeadless(false);
    WindowOptions o;
    // With vsync on, each frame could wait for the display and the figure would show its refresh
    // rate.
    o.vsync = false;
    if (!Window::Open(o)) {
        state.SkipWithError("no display (run under scripts/with-xvfb)");
        return;
    }
    BuildFarm(static_cast<int>(state.range(0)));
    // The shadow distance is a global setting, so it is saved here and put back after the loop for
    // the runs that follow.
    float shadows = RenderSettings::shadowDistance;
    if (state.range(1) == 0) RenderSettings::shadowDistance = 0;
    // A fixed time step advances the scene equally each frame, however long drawing really takes.
    for (auto _ : state) Engine::Step(1.0 / 60.0);
    RenderSettings::shadowDistance = shadows;
    SceneManager::Shutdown();
    Window::Close();
}
// Second argument: shadows on (1) or off (0).
BENCHMARK(BM_DrawnFrame)
    ->Args({500, 1})
    ->Args({500, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
