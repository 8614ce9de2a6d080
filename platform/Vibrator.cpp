/*
 * Builds vibration effects and turns each vibrator call into a line of text, which one
 * implementation logs and the other stores for tests. Both use the same helpers to describe
 * patterns and effects, so a change to the wording there alters the log and the recorded calls
 * together.
 */
#include "platform/Vibrator.h"

#include "engine/services/Log.h"

namespace farm::platform {

namespace {

// Not owned: the installed vibrator must outlive its use, and null switches back to the logging
// default.
IVibrator* g_vibrator = nullptr;

LoggingVibrator& DefaultVibrator() {
    static LoggingVibrator vibrator;
    return vibrator;
}

std::string JoinInts(const std::vector<int>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
    return out;
}

// Timings {0,40} with amplitudes {0,200} and repeat 0 give "waveform 0,40 [0,200] 0". Empty
// amplitudes still print as "[]", so the fields keep their places.
std::string Describe(const VibrationEffect& e) {
    if (e.kind == VibrationEffect::Kind::OneShot)
        return "oneshot " + std::to_string(e.milliseconds) + " " + std::to_string(e.amplitude);
    return "waveform " + JoinTimings(e.timings) + " [" + JoinInts(e.amplitudes) + "] " + std::to_string(e.repeat);
}

}  // namespace

std::string JoinTimings(const std::vector<int64_t>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
    return out;
}

// Stores the values as given, without limiting them; the waveform fields keep their defaults.
VibrationEffect VibrationEffect::CreateOneShot(int64_t milliseconds, int amplitude) {
    VibrationEffect e;
    e.kind = Kind::OneShot;
    e.milliseconds = milliseconds;
    e.amplitude = amplitude;
    return e;
}

VibrationEffect VibrationEffect::CreateWaveform(std::vector<int64_t> timings, int repeat) {
    VibrationEffect e;
    e.kind = Kind::Waveform;
    e.timings = std::move(timings);
    e.repeat = repeat;
    return e;
}

VibrationEffect VibrationEffect::CreateWaveform(std::vector<int64_t> timings, std::vector<int> amplitudes, int repeat) {
    // Builds on the version without strengths, which leaves the amplitudes empty to mean the
    // default strength, and then fills them in.
    VibrationEffect e = CreateWaveform(std::move(timings), repeat);
    e.amplitudes = std::move(amplitudes);
    return e;
}

IVibrator& Vibrator() { return g_vibrator ? *g_vibrator : DefaultVibrator(); }
void SetVibrator(IVibrator* vibrator) { g_vibrator = vibrator; }

void LoggingVibrator::Vibrate(int64_t milliseconds) {
    engine::Log::Message("[Vibrator] vibrate " + std::to_string(milliseconds));
}
void LoggingVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    engine::Log::Message("[Vibrator] pattern " + JoinTimings(pattern) + " " + std::to_string(repeat));
}
void LoggingVibrator::Vibrate(const VibrationEffect& effect) { engine::Log::Message("[Vibrator] " + Describe(effect)); }
void LoggingVibrator::Cancel() { engine::Log::Message("[Vibrator] cancel"); }

void RecordingVibrator::Vibrate(int64_t milliseconds) { calls.push_back("vibrate " + std::to_string(milliseconds)); }
void RecordingVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    calls.push_back("pattern " + JoinTimings(pattern) + " " + std::to_string(repeat));
}
void RecordingVibrator::Vibrate(const VibrationEffect& effect) {
    // Effects are recorded twice, as text and as the object. The other calls add text only, so
    // positions in the two lists need not match.
    calls.push_back(Describe(effect));
    effects.push_back(effect);
}
void RecordingVibrator::Cancel() { calls.push_back("cancel"); }

}  // namespace farm::platform
