/*
 * Drives the frame: Step advances time, drains main-thread jobs, then alternates calls into the
 * active scene with lists of registered phase handlers. Fixed updates run from an accumulator that
 * carries leftover time between frames. Handler lists and loop counters live in one shared state,
 * and lists changed during a pass settle when it ends. Reset runs a separate ordered list of
 * parts, two of which are registered here during static initialisation.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/services/Application.h"
#include "engine/services/Guarded.h"
#include "engine/services/MainThread.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
struct Handler {
    int id;
    int order;
    std::function<void()> fn;
    bool removed = false;
};
// While a phase runs, its list stays as it is: removals only mark the handler (it no longer runs) and
// additions wait in `pending`; both settle when the pass ends. No copy per frame.
struct PhaseList {
    std::vector<Handler> handlers;
    std::vector<Handler> pending;
    // Depth of passes under way, a count rather than a flag so that a nested pass does not settle
    // the list under the outer one.
    int running = 0;
};
struct LoopState {
    std::array<PhaseList, static_cast<size_t>(FramePhase::COUNT)> phases;
    int nextId = 1;
    double fixedAccumulator = 0.0;
    int fixedStepsLastFrame = 0;
    int maxFixedSteps = 8;
};
LoopState& Loop() {
    static LoopState s;
    return s;
}

struct ResetPart {
    int order;
    std::function<void()> fn;
};
// A function-local static exists from its first use, so other source files can register parts
// during static initialisation in whatever order they are initialised.
std::vector<ResetPart>& ResetParts() {
    static std::vector<ResetPart> parts;
    return parts;
}

void InsertByOrder(std::vector<Handler>& list, Handler h) {
    // upper_bound lands after equal orders, which keeps registration order: a new 0 put into 0, 0,
    // 5 becomes the third entry.
    auto pos = std::upper_bound(list.begin(), list.end(), h.order, [](int o, const Handler& x) { return o < x.order; });
    list.insert(pos, std::move(h));
}

void Settle(PhaseList& pl) {
    std::erase_if(pl.handlers, [](const Handler& h) { return h.removed; });
    for (auto& h : pl.pending) InsertByOrder(pl.handlers, std::move(h));
    pl.pending.clear();
}

void RunPhase(FramePhase phase) {
    PhaseList& pl = Loop().phases[static_cast<size_t>(phase)];
    // Nothing can be waiting in `pending` here, since it is filled only during a pass and emptied
    // when that pass ends.
    if (pl.handlers.empty()) return;
    ++pl.running;
    for (size_t i = 0; i < pl.handlers.size(); ++i) {
        if (pl.handlers[i].removed) continue;
        CallGuarded("frame phase handler", pl.handlers[i].fn);
    }
    if (--pl.running == 0) Settle(pl);
}
}  // namespace

void Engine::Step(double unscaledDelta) {
    auto& loop = Loop();
    Time::Internal::BeginFrame(unscaledDelta);
    MainThreadDispatcher::RunPending();
    RunPhase(FramePhase::PollInput);

    Scene& scene = SceneManager::GetActiveScene();
    scene.RunStarts();

    // Leftover time stays for later frames. With a 0.02 s step and frames of 1/60 s, the first
    // frame runs no step, and the second reaches about 0.0333, runs one and keeps about 0.0133.
    loop.fixedAccumulator += Time::deltaTime();
    const double fixed = Time::fixedDeltaTime();
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the sum a hair below the step
    // length.
    while (loop.fixedAccumulator + 1e-9 >= fixed) {
        if (steps >= loop.maxFixedSteps) {
            // Drops the backlog so that a slow frame does not burden the next ones. With 0.5 s
            // accumulated, a 0.02 s step and a limit of 8, 0.16 s is simulated and the remaining
            // 0.34 s is discarded.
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

    // A second pass, so that starts queued during the fixed steps run before Update.
    scene.RunStarts();
    scene.RunUpdate();
    RunPhase(FramePhase::AfterUpdate);
    RunPhase(FramePhase::Tweens);
    scene.RunLateUpdate();
    RunPhase(FramePhase::AfterLateUpdate);
    RunPhase(FramePhase::Draw);
    RunPhase(FramePhase::EndOfFrame);
    scene.ProcessDestroyQueue();
    // Comes last, after the final use of the `scene` reference taken earlier in the frame.
    SceneManager::ProcessPendingLoad();
}

void Engine::RunFrames(int frames, double delta) {
    for (int i = 0; i < frames; ++i) Step(delta);
}

int Engine::AddPhaseHandler(FramePhase phase, std::function<void()> handler, int order) {
    auto& loop = Loop();
    PhaseList& pl = loop.phases[static_cast<size_t>(phase)];
    int id = loop.nextId++;
    Handler h{id, order, std::move(handler)};
    // Inserting now could reallocate the vector while one of its functions is executing.
    if (pl.running)
        pl.pending.push_back(std::move(h));
    else
        InsertByOrder(pl.handlers, std::move(h));
    return id;
}

// Ids come from one counter shared by all phases, so each list is searched; an unknown id changes
// nothing.
void Engine::RemovePhaseHandler(int id) {
    for (PhaseList& pl : Loop().phases) {
        std::erase_if(pl.pending, [&](const Handler& h) { return h.id == id; });
        for (auto& h : pl.handlers)
            if (h.id == id) h.removed = true;
        if (!pl.running) Settle(pl);
    }
}

void Engine::SendApplicationPause(bool paused) { SceneManager::GetActiveScene().BroadcastApplicationPause(paused); }
void Engine::SendApplicationFocus(bool focused) { SceneManager::GetActiveScene().BroadcastApplicationFocus(focused); }
void Engine::SendApplicationQuit() { SceneManager::GetActiveScene().BroadcastApplicationQuit(); }

void Engine::Reset() {
    // A part added while resetting (a library loaded late) waits for the next reset.
    std::vector<ResetPart> parts = ResetParts();
    for (const ResetPart& part : parts) CallGuarded("engine reset", part.fn);
}

// The returned value is the number of parts so far, not an id; it merely gives a static constant
// something to hold.
int Engine::AddReset(std::function<void()> part, int order) {
    auto& parts = ResetParts();
    auto pos =
        std::upper_bound(parts.begin(), parts.end(), order, [](int o, const ResetPart& p) { return o < p.order; });
    parts.insert(pos, ResetPart{order, std::move(part)});
    return static_cast<int>(parts.size());
}

namespace {
// The frame loop's own state, and the services and clocks below the engine, which cannot see it and are
// reset from here.
const int g_loopReset = Engine::AddReset([] {
    LoopState& loop = Loop();
    loop.fixedAccumulator = 0.0;
    loop.fixedStepsLastFrame = 0;
    // Reads the default from a fresh LoopState, so it is written in one place only. Handlers and
    // `nextId` are left alone, which keeps ids already handed out unique.
    loop.maxFixedSteps = LoopState{}.maxFixedSteps;
    MainThreadDispatcher::Clear();
    MainThreadDispatcher::BindToCurrentThread();
    Application::ClearQuitRequest();
});
const int g_clockReset = Engine::AddReset(
    [] {
        Time::Internal::Reset();
        Clock::SetOverride(std::nullopt);
    },
    Engine::RESET_CLOCKS);
}  // namespace

int Engine::fixedStepsLastFrame() { return Loop().fixedStepsLastFrame; }
// Values below 1 become 1, so a frame with enough accumulated time can still run a fixed step.
void Engine::SetMaxFixedStepsPerFrame(int steps) { Loop().maxFixedSteps = std::max(1, steps); }

}  // namespace engine
