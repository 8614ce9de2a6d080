#include "engine/core/Engine.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "engine/services/MainThread.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
struct Handler {
    int id;
    int order;
    std::function<void()> fn;
};
struct LoopState {
    std::array<std::vector<Handler>, static_cast<size_t>(FramePhase::COUNT)> phases;
    int nextId = 1;
    double fixedAccumulator = 0.0;
    int fixedStepsLastFrame = 0;
    int maxFixedSteps = 8;
};
LoopState& Loop() {
    static LoopState s;
    return s;
}

void RunPhase(FramePhase phase) {
    auto& list = Loop().phases[static_cast<size_t>(phase)];
    // Handlers may add or remove handlers; run over a snapshot of ids.
    if (list.empty()) return;
    std::vector<Handler> snapshot = list;
    for (auto& h : snapshot) {
        try {
            h.fn();
        } catch (const std::exception& e) {
            Log::Exception(e, "frame phase handler");
        }
    }
}
}  // namespace

void Engine::Step(double unscaledDelta) {
    auto& loop = Loop();
    Time::Internal::BeginFrame(unscaledDelta);
    MainThreadDispatcher::RunPending();
    RunPhase(FramePhase::PollInput);

    Scene& scene = SceneManager::GetActiveScene();
    scene.RunStarts();

    loop.fixedAccumulator += Time::deltaTime();
    const double fixed = Time::fixedDeltaTime();
    int steps = 0;
    while (loop.fixedAccumulator + 1e-9 >= fixed) {
        if (steps >= loop.maxFixedSteps) {
            loop.fixedAccumulator = 0.0;
            break;
        }
        loop.fixedAccumulator -= fixed;
        Time::Internal::BeginFixedStep();
        scene.RunFixedUpdate();
        RunPhase(FramePhase::Physics);
        Time::Internal::EndFixedStep();
        ++steps;
    }
    loop.fixedStepsLastFrame = steps;

    scene.RunStarts();
    scene.RunUpdate();
    RunPhase(FramePhase::AfterUpdate);
    RunPhase(FramePhase::Tweens);
    scene.RunLateUpdate();
    RunPhase(FramePhase::AfterLateUpdate);
    RunPhase(FramePhase::Draw);
    RunPhase(FramePhase::EndOfFrame);
    scene.ProcessDestroyQueue();
    SceneManager::ProcessPendingLoad();
}

void Engine::RunFrames(int frames, double delta) {
    for (int i = 0; i < frames; ++i) Step(delta);
}

int Engine::AddPhaseHandler(FramePhase phase, std::function<void()> handler, int order) {
    auto& loop = Loop();
    auto& list = loop.phases[static_cast<size_t>(phase)];
    int id = loop.nextId++;
    auto pos = std::upper_bound(list.begin(), list.end(), order, [](int o, const Handler& h) { return o < h.order; });
    list.insert(pos, Handler{id, order, std::move(handler)});
    return id;
}

void Engine::RemovePhaseHandler(int id) {
    for (auto& list : Loop().phases)
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Handler& h) { return h.id == id; }), list.end());
}

void Engine::SendApplicationPause(bool paused) { SceneManager::GetActiveScene().BroadcastApplicationPause(paused); }
void Engine::SendApplicationFocus(bool focused) { SceneManager::GetActiveScene().BroadcastApplicationFocus(focused); }
void Engine::SendApplicationQuit() { SceneManager::GetActiveScene().BroadcastApplicationQuit(); }

int Engine::fixedStepsLastFrame() { return Loop().fixedStepsLastFrame; }
void Engine::SetMaxFixedStepsPerFrame(int steps) { Loop().maxFixedSteps = std::max(1, steps); }

}  // namespace engine
