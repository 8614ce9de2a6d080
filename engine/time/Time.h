#pragma once
// Frame time for game code: scaled game time (stops while timeScale is 0, e.g. during an ad), unscaled
// time, frame count and the fixed step. The frame loop drives it through Time::Internal; under the
// headless runner it is stepped with a chosen delta, so every reading is deterministic.

namespace engine {

class Time {
public:
    static constexpr double DEFAULT_FIXED_DELTA_TIME = 0.02;
    static constexpr double DEFAULT_MAXIMUM_DELTA_TIME = 0.3333;

    // Scaled seconds since start; inside a fixed step, the fixed-step time.
    static float time() { return static_cast<float>(timeAsDouble()); }
    static double timeAsDouble();
    // Scaled seconds of this frame (capped by the maximum delta time); fixedDeltaTime() inside a fixed step.
    static float deltaTime();
    static float unscaledTime() { return static_cast<float>(_state.unscaledTime); }
    static double unscaledTimeAsDouble() { return _state.unscaledTime; }
    static float unscaledDeltaTime() { return static_cast<float>(_state.unscaledDeltaTime); }
    static float fixedDeltaTime() { return static_cast<float>(_state.fixedDeltaTime); }
    static float fixedTime() { return static_cast<float>(_state.fixedTime); }
    static double fixedTimeAsDouble() { return _state.fixedTime; }
    static float timeScale() { return _state.timeScale; }
    // Frames begun so far; the first frame is 1.
    static int frameCount() { return _state.frameCount; }
    // Seconds of real time since start, fed by the frame loop (wall time in the window, the step headless).
    static float realtimeSinceStartup() { return static_cast<float>(_state.realtime); }
    static double realtimeSinceStartupAsDouble() { return _state.realtime; }
    // Scaled seconds since the active scene was (re)loaded.
    static float timeSinceLevelLoad() { return static_cast<float>(timeAsDouble() - _state.levelLoadTime); }
    static float maximumDeltaTime() { return static_cast<float>(_state.maximumDeltaTime); }

    // 0 pauses scaled time, 1 is normal speed. A negative or non-finite scale throws std::invalid_argument
    // and leaves the scale as it was.
    static void SetTimeScale(float scale);

    // Called by the frame loop and by tests, never by game code.
    struct Internal {
        // Starts a frame that took unscaledDelta real seconds (negative or non-finite counts as 0).
        static void BeginFrame(double unscaledDelta);
        static void BeginFixedStep();
        static void EndFixedStep();
        // Back to the state at start-up (time 0, frame 0, scale 1, default step and cap).
        static void Reset();
        // Starts timeSinceLevelLoad again, on scene (re)load.
        static void ResetLevelTime();
        // Caps the scaled delta of one frame; values that are not positive are ignored.
        static void SetMaximumDeltaTime(double seconds);
    };

private:
    struct State {
        double time = 0;
        double deltaTime = 0;
        double unscaledTime = 0;
        double unscaledDeltaTime = 0;
        double realtime = 0;
        double fixedTime = 0;
        double fixedDeltaTime = DEFAULT_FIXED_DELTA_TIME;
        double levelLoadTime = 0;
        double maximumDeltaTime = DEFAULT_MAXIMUM_DELTA_TIME;
        float timeScale = 1;
        int frameCount = 0;
        bool inFixedStep = false;
    };
    static State _state;
};

}  // namespace engine
