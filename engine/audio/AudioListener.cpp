#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"

namespace engine {

AudioListener::~AudioListener() { AudioSystem::Internal::RemoveListener(this); }

void AudioListener::OnEnable() { AudioSystem::Internal::AddListener(this); }

void AudioListener::OnDisable() { AudioSystem::Internal::RemoveListener(this); }

void AudioLowPassFilter::SetCutoffFrequency(float hertz) {
    if (std::isnan(hertz)) return;
    _cutoffFrequency = std::clamp(hertz, MIN_CUTOFF, MAX_CUTOFF);
}

float AudioLowPassFilter::GainHF() const {
    if (_cutoffFrequency >= MAX_CUTOFF) return 1.0f;
    // OpenAL's low-pass is a shelf above a 5 kHz reference; take the gain a second-order (Butterworth)
    // low-pass at this cut-off has there. 3444 Hz leaves about 0.43.
    double ratio = 5000.0 / _cutoffFrequency;
    return static_cast<float>(1.0 / std::sqrt(1.0 + ratio * ratio * ratio * ratio));
}

}  // namespace engine
