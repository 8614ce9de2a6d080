// A component that plays a clip through a mixer group: volume, pitch, loop, mute, play on enable,
// one-shots over the main clip. Play state runs on real time (sounds go on while the game is paused)
// and is kept here, so the silent output behaves exactly like the device.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"

namespace engine {

class AudioClip;
class AudioMixerGroup;

class AudioSource : public Component {
public:
    ENGINE_COMPONENT(AudioSource)
    AudioSource() = default;
    // Copies the settings (clip, volume, pitch, group...), never the play state.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return _clip; }
    // A new clip stops what the source was playing.
    void SetClip(std::shared_ptr<AudioClip> clip);
    float volume() const { return _volume; }
    void SetVolume(float volume);  // 0..1
    float pitch() const { return _pitch; }
    // Playback rate: a clip lasts length / pitch seconds. Held to MIN_PITCH..MAX_PITCH.
    void SetPitch(float pitch);
    bool loop() const { return _loop; }
    void SetLoop(bool loop);
    bool mute() const { return _mute; }
    void SetMute(bool mute);
    bool playOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool value) { _playOnAwake = value; }
    // Kept for data; every source plays in 2D.
    float spatialBlend() const { return _spatialBlend; }
    void SetSpatialBlend(float value);
    const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return _group; }
    void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) { _group = std::move(group); }

    // Starts the clip: from time() when stopped, from the start when playing or paused. A source that
    // is disabled or on an inactive object does not play (a warning is logged).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays `clip` once over whatever plays, at volume x volumeScale; Stop ends it too.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

    // Playing, or a one-shot is; false while paused and once a clip that does not loop has ended.
    bool isPlaying() const;
    bool isPaused() const { return _state == State::Paused; }
    // Seconds into the clip.
    float time() const { return static_cast<float>(_time); }
    void SetTime(float seconds);
    // The clip's length at pitch 1; 0 without a clip.
    float clipLength() const;
    // The gain sent to the output: 0 when muted, else volume x the gain of the group and its parents.
    float outputGain() const;
    // The output's voice of the main clip (0 when stopped); for tests and diagnostics.
    AudioBackend::VoiceId voice() const { return _voice; }

    static constexpr float MIN_PITCH = 0.01f;
    static constexpr float MAX_PITCH = 3.0f;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    enum class State { Stopped, Playing, Paused };
    struct OneShot {
        AudioBackend::VoiceId voice = 0;
        std::shared_ptr<AudioClip> clip;
        double time = 0.0;
        float volumeScale = 1.0f;
    };

    void Advance(double dt, float gainHF);
    void PushSettings(float gainHF);
    void ReleaseMain();
    void ReleaseOneShots();
    void UpdateRegistration();

    std::shared_ptr<AudioClip> _clip;
    std::shared_ptr<AudioMixerGroup> _group;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    float _spatialBlend = 0.0f;
    bool _loop = false;
    bool _mute = false;
    bool _playOnAwake = true;

    State _state = State::Stopped;
    double _time = 0.0;
    AudioBackend::VoiceId _voice = 0;
    std::vector<OneShot> _oneShots;
    bool _pausedOneShotsOnly = false;  // paused while only one-shots played
    bool _registered = false;
};

}  // namespace engine
