/*
 * Keeps one shared clock state that the frame loop advances and game code reads. BeginFrame moves
 * the scaled, unscaled and real clocks. BeginFixedStep and EndFixedStep bracket a fixed step, and
 * between them the general time and delta reads answer with the fixed-step values.
 */
#include "engine/time/Time.h"

#include <cmath>
#include <stdexcept>

namespace engine {

Time::State Time::_state;

double Time::timeAsDouble() { return _state.inFixedStep ? _state.fixedTime : _state.time; }

float Time::deltaTime() { return static_cast<float>(_state.inFixedStep ? _state.fixedDeltaTime : _state.deltaTime); }

void Time::SetTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0.0f)
        throw std::invalid_argument("time scale must be finite and not negative");
    _state.timeScale = scale;
}

void Time::Internal::BeginFrame(double unscaledDelta) {
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0) unscaledDelta = 0.0;
    State& s = _state;
    s.inFixedStep = false;
    ++s.frameCount;
    s.unscaledDeltaTime = unscaledDelta;
    s.unscaledTime += unscaledDelta;
    s.realtime += unscaledDelta;
    // The cap keeps one long hitch (loading, a debugger) from turning into a huge game-time jump.
    double capped = unscaledDelta < s.maximumDeltaTime ? unscaledDelta : s.maximumDeltaTime;
    // The scale applies after the cap: a 2 second hitch with cap 0.3333 and scale 0.5 adds about
    // 0.167 to game time.
    s.deltaTime = capped * s.timeScale;
    s.time += s.deltaTime;
}

void Time::Internal::BeginFixedStep() {
    // Fixed time moves on entry, so code in the first default step reads 0.02, not 0.
    _state.fixedTime += _state.fixedDeltaTime;
    _state.inFixedStep = true;
}

void Time::Internal::EndFixedStep() { _state.inFixedStep = false; }

void Time::Internal::Reset() { _state = State{}; }

void Time::Internal::ResetLevelTime() { _state.levelLoadTime = _state.time; }

void Time::Internal::SetMaximumDeltaTime(double seconds) {
    if (std::isfinite(seconds) && seconds > 0.0) _state.maximumDeltaTime = seconds;
}

}  // namespace engine
