// The frame loop: one call of Step runs one frame of the whole engine, in a fixed order.
#pragma once

#include <functional>

namespace engine {

// Points in the frame where engine systems above the core (input, physics, routines, tweens, drawing)
// hook in. Order of a frame:
//   main-thread queue, PollInput, starts, fixed steps (component FixedUpdate, then Physics handlers),
//   starts, Update, AfterUpdate (routines), Tweens, LateUpdate, AfterLateUpdate, Draw, EndOfFrame,
//   destruction queue, scene loading.
enum class FramePhase { PollInput, Physics, AfterUpdate, Tweens, AfterLateUpdate, Draw, EndOfFrame, COUNT };

class Engine {
public:
    // Runs one frame; `unscaledDelta` is the real time since the last frame (or the headless step).
    static void Step(double unscaledDelta);
    // Headless runs: `frames` frames of `delta` seconds each.
    static void RunFrames(int frames, double delta = 1.0 / 60.0);

    // Handlers run in ascending `order`, then in registration order. Returns an id for removal.
    static int AddPhaseHandler(FramePhase phase, std::function<void()> handler, int order = 0);
    static void RemovePhaseHandler(int id);

    static void SendApplicationPause(bool paused);
    static void SendApplicationFocus(bool focused);
    // Sends the quit hook to every component (the game saves there).
    static void SendApplicationQuit();

    // Returns the engine to its start state, as between two tests: every scene destroyed (their hooks run),
    // scene builders and scene-loaded callbacks forgotten, tweens, routines and queued main-thread jobs
    // dropped without their callbacks, time, clock and settings (physics, input, screen, frame loop) back
    // to their defaults. Each system adds its part with AddReset from its own source file; frame-phase
    // handlers stay, as they belong to the code, not to a run.
    static void Reset();
    // Adds a part of Reset. Parts run in ascending `order`, then in the order they were added: scenes go
    // first (their destroy hooks may still start tweens or post jobs), clocks last. Returns a value for
    // registration from a source file: `const int g_reset = Engine::AddReset(...);`.
    static constexpr int RESET_SCENES = -100, RESET_CLOCKS = 100;
    static int AddReset(std::function<void()> part, int order = 0);

    // The number of fixed steps run in the last frame.
    static int fixedStepsLastFrame();
    // At most this many fixed steps run in one frame (a long frame drops the rest).
    static void SetMaxFixedStepsPerFrame(int steps);
};

}  // namespace engine
