/*
 * Passes vibration requests to the platform vibrator, choosing by SDK level on each call: plain
 * durations and patterns below EFFECTS_API_LEVEL, VibrationEffect objects from it on. The default
 * amplitude is one static value shared by all instances; it stays 0 until OnEnable reads it, so
 * OnEnable has to run before the one-argument CreateOneShot.
 */
#include "framework/AndroidTriggerHaptics.h"
#include "engine/reflect/Builder.h"

namespace farm {

int32_t AndroidTriggerHaptics::defaultAmplitude = 0;

namespace {
platform::IVibrator& Service() { return platform::Vibrator(); }
}  // namespace

void AndroidTriggerHaptics::OnEnable() {
    defaultAmplitude = getSDKInt() >= EFFECTS_API_LEVEL ? Service().DefaultAmplitude() : 0;
}

int AndroidTriggerHaptics::getSDKInt() { return Service().SdkInt(); }

void AndroidTriggerHaptics::CreateOneShot(int64_t milliseconds) {
    if (getSDKInt() < EFFECTS_API_LEVEL)
        Service().Vibrate(milliseconds);
    else
        CreateOneShot(milliseconds, defaultAmplitude);
}

// Below EFFECTS_API_LEVEL the amplitude is dropped and only the duration counts.
void AndroidTriggerHaptics::CreateOneShot(int64_t milliseconds, int amplitude) {
    if (getSDKInt() < EFFECTS_API_LEVEL)
        Service().Vibrate(milliseconds);
    else
        Service().Vibrate(platform::VibrationEffect::CreateOneShot(milliseconds, amplitude));
}

void AndroidTriggerHaptics::CreateWaveform(const std::vector<int64_t>& timings, int repeat) {
    if (getSDKInt() < EFFECTS_API_LEVEL)
        Service().Vibrate(timings, repeat);
    else
        Service().Vibrate(platform::VibrationEffect::CreateWaveform(timings, repeat));
}

// On older levels the timings still play but the amplitudes are ignored, so a pattern told apart
// only by strength loses its difference.
void AndroidTriggerHaptics::CreateWaveform(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes,
                                           int repeat) {
    if (getSDKInt() < EFFECTS_API_LEVEL)
        Service().Vibrate(timings, repeat);
    else
        Service().Vibrate(platform::VibrationEffect::CreateWaveform(timings, amplitudes, repeat));
}

bool AndroidTriggerHaptics::HasVibrator() { return Service().HasVibrator(); }

// The level is tested first, so older devices answer false without the service being asked.
bool AndroidTriggerHaptics::HasAmplituideControl() {
    return getSDKInt() >= EFFECTS_API_LEVEL && Service().HasAmplitudeControl();
}

void AndroidTriggerHaptics::Cancel() { Service().Cancel(); }

namespace {
const auto HAPTICS = engine::reflect::Class<AndroidTriggerHaptics>("AndroidTriggerHaptics").Base<engine::Component>();
}  // namespace

}  // namespace farm
