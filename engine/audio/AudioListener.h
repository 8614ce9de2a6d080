// The ears of the scene (one per scene, usually on the game camera) and the low-pass filter that,
// on the listener's object, muffles every sound (the underwater effect).
#pragma once

#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    ENGINE_COMPONENT(AudioListener)
    AudioListener() = default;
    AudioListener(const AudioListener&) = default;
    ~AudioListener() override;

    void OnEnable() override;
    void OnDisable() override;
};

class AudioLowPassFilter : public Component {
public:
    ENGINE_COMPONENT(AudioLowPassFilter)
    AudioLowPassFilter() = default;
    AudioLowPassFilter(const AudioLowPassFilter&) = default;

    static constexpr float MIN_CUTOFF = 10.0f;
    static constexpr float MAX_CUTOFF = 22000.0f;

    float cutoffFrequency() const { return _cutoffFrequency; }
    // Hertz, held to MIN_CUTOFF..MAX_CUTOFF; a value that is not a number is ignored.
    void SetCutoffFrequency(float hertz);
    // The gain the filter leaves at the output's 5 kHz reference: a second-order low-pass response,
    // 1 at the top of the range.
    float GainHF() const;

private:
    float _cutoffFrequency = 5000.0f;
};

}  // namespace engine
