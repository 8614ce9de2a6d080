// The phone's vibrations: one-shot pulses and waveforms, with amplitudes from API level 26 on and the
// older duration and pattern calls below it. All state is static and shared by the whole game; the
// component only fills it when it is enabled.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "platform/Vibrator.h"

namespace farm {

class AndroidTriggerHaptics : public engine::Component {
public:
    ENGINE_COMPONENT(AndroidTriggerHaptics)

    void OnEnable() override;

    static void CreateOneShot(int64_t milliseconds);
    static void CreateOneShot(int64_t milliseconds, int amplitude);
    static void CreateWaveform(const std::vector<int64_t>& timings, int repeat);
    static void CreateWaveform(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes, int repeat);
    static bool HasVibrator();
    static bool HasAmplituideControl();
    static void Cancel();

    // The effects' DEFAULT_AMPLITUDE, read when the component is enabled (API level 26 and above; 0
    // otherwise). The vibrator itself is the platform's service (platform::Vibrator()).
    static int32_t defaultAmplitude;

    static constexpr int EFFECTS_API_LEVEL = 26;

private:
    static int getSDKInt();
    static bool isAndroid() { return true; }
};

}  // namespace farm
