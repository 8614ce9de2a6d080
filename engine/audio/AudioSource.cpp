/*
 * Runs the play state of a source on its own clock and mirrors it to voices of the audio output.
 * Play and PlayOneShot create voices, AudioSystem calls Advance each frame to move the time and
 * end what has run out, and Stop releases everything. A voice id of 0 is tolerated throughout, so
 * timing does not depend on the output. UpdateRegistration keeps the source on the system's list
 * while it plays, is paused or has one-shots, and must follow a change that could alter that.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/services/Log.h"

namespace engine {

namespace {
// Sums of frame times drift by a few ulps; a clip counts as ended this close to its end.
constexpr double END_EPSILON = 1e-6;

AudioBackend& Out() { return AudioSystem::Internal::Backend(); }
}  // namespace

// State, time, voices and registration keep their defaults, so a copy starts stopped and does not
// share a voice id with the original.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      _clip(other._clip),
      _group(other._group),
      _volume(other._volume),
      _pitch(other._pitch),
      _spatialBlend(other._spatialBlend),
      _loop(other._loop),
      _mute(other._mute),
      _playOnAwake(other._playOnAwake) {}

AudioSource::~AudioSource() {
    ReleaseMain();
    ReleaseOneShots();
    // The system holds raw pointers to sources, so one still on its list must leave before it is
    // gone.
    if (_registered) AudioSystem::Internal::RemoveSource(this);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == _clip) return;
    // Stop also ends the one-shots. One-shots over a main clip that is already stopped go on.
    if (_state != State::Stopped) Stop();
    _clip = std::move(clip);
    _time = 0.0;
}

void AudioSource::SetVolume(float volume) {
    // std::clamp would let a NaN through, so it is turned away first.
    if (std::isnan(volume)) return;
    _volume = std::clamp(volume, 0.0f, 1.0f);
    PushSettings(AudioSystem::listenerGainHF());
}

void AudioSource::SetPitch(float pitch) {
    if (std::isnan(pitch)) return;
    _pitch = std::clamp(pitch, MIN_PITCH, MAX_PITCH);
    PushSettings(AudioSystem::listenerGainHF());
}

void AudioSource::SetLoop(bool loop) {
    _loop = loop;
    // Sent directly, because PushSettings does not compare the looping flag.
    if (_voice) Out().SetLooping(_voice, loop);
}

void AudioSource::SetMute(bool mute) {
    _mute = mute;
    PushSettings(AudioSystem::listenerGainHF());
}

void AudioSource::SetSpatialBlend(float value) {
    if (!std::isnan(value)) _spatialBlend = std::clamp(value, 0.0f, 1.0f);
}

float AudioSource::clipLength() const { return _clip ? _clip->length() : 0.0f; }

float AudioSource::outputGain() const {
    if (_mute) return 0.0f;
    return _volume * (_group ? _group->Gain() : 1.0f);
}

bool AudioSource::isPlaying() const {
    return _state == State::Playing || (_state != State::Paused && !_oneShots.empty());
}

void AudioSource::Play() {
    if (!_clip) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source");
        return;
    }
    // After SetTime(2) a stopped source starts 2 seconds in; a playing or paused one starts again
    // at 0. This must be read before the state changes below.
    double start = _state == State::Stopped ? std::clamp(_time, 0.0, static_cast<double>(_clip->length())) : 0.0;
    bool wasPaused = _state == State::Paused;
    _pausedOneShotsOnly = false;
    ReleaseMain();
    _state = State::Playing;
    _time = start;
    AudioBackend& out = Out();
    _voice = out.CreateVoice(_clip);
    // Without a voice the state is still Playing, and Advance ends the clip on time.
    if (_voice) {
        out.SetLooping(_voice, _loop);
        out.SetPitch(_voice, _pitch);
        out.SetGain(_voice, outputGain());
        out.SetGainHF(_voice, AudioSystem::listenerGainHF());
        if (start > 0.0) out.SetOffset(_voice, static_cast<float>(start));
        out.Play(_voice);
    }
    // One-shots that were paused with the source go on again.
    if (wasPaused)
        for (auto& shot : _oneShots)
            if (shot.voice) out.Play(shot.voice);
    UpdateRegistration();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source");
        return;
    }
    OneShot shot;
    shot.clip = std::move(clip);
    // NaN counts as 1 and a negative scale as 0; there is no upper bound.
    shot.volumeScale = std::isnan(volumeScale) ? 1.0f : std::max(volumeScale, 0.0f);
    AudioBackend& out = Out();
    shot.voice = out.CreateVoice(shot.clip);
    if (shot.voice) {
        out.SetPitch(shot.voice, _pitch);
        out.SetGain(shot.voice, outputGain() * shot.volumeScale);
        out.SetGainHF(shot.voice, AudioSystem::listenerGainHF());
        // On a paused source the shot waits with its voice unstarted until Play or UnPause.
        if (_state != State::Paused) out.Play(shot.voice);
    }
    _oneShots.push_back(std::move(shot));
    UpdateRegistration();
}

void AudioSource::Stop() {
    ReleaseMain();
    ReleaseOneShots();
    _state = State::Stopped;
    _time = 0.0;
    UpdateRegistration();
}

void AudioSource::Pause() {
    if (_state == State::Paused || (_state == State::Stopped && _oneShots.empty())) return;
    // The flag records that the main clip was not playing, so UnPause goes back to Stopped and not
    // to Playing.
    if (_state == State::Stopped) {
        // Only one-shots play: they pause, and UnPause resumes them without starting the clip.
        for (auto& shot : _oneShots)
            if (shot.voice) Out().Pause(shot.voice);
        _pausedOneShotsOnly = true;
        _state = State::Paused;
        return;
    }
    _state = State::Paused;
    if (_voice) Out().Pause(_voice);
    for (auto& shot : _oneShots)
        if (shot.voice) Out().Pause(shot.voice);
}

void AudioSource::UnPause() {
    if (_state != State::Paused) return;
    _state = _pausedOneShotsOnly ? State::Stopped : State::Playing;
    _pausedOneShotsOnly = false;
    if (_voice) Out().Play(_voice);
    for (auto& shot : _oneShots)
        if (shot.voice) Out().Play(shot.voice);
}

void AudioSource::SetTime(float seconds) {
    if (std::isnan(seconds)) return;
    double length = _clip ? _clip->length() : 0.0;
    // Without a clip the length is 0, and so is the time. One-shots keep their own positions.
    _time = std::clamp(static_cast<double>(seconds), 0.0, length);
    if (_voice) Out().SetOffset(_voice, static_cast<float>(_time));
}

void AudioSource::OnEnable() {
    if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Advance(double dt, float gainHF) {
    if (_state == State::Paused) return;
    // The pitch scales clip time: a frame of 0.1 s at pitch 2 moves 0.2 s.
    double step = dt * _pitch;
    if (_state == State::Playing) {
        double length = _clip ? _clip->length() : 0.0;
        _time += step;
        if (_time + END_EPSILON >= length) {
            if (_loop && length > 0.0) {
                // Keeps the overshoot: a 3 s clip at 2.9 s with a step of 0.4 reaches 3.3 and
                // wraps to 0.3. A sum just short of the length is left unchanged by fmod, so the
                // next line sets it to 0.
                _time = std::fmod(_time, length);
                if (_time + END_EPSILON >= length) _time = 0.0;
            } else {
                ReleaseMain();
                _state = State::Stopped;
                _time = 0.0;
            }
        }
    }
    for (auto it = _oneShots.begin(); it != _oneShots.end();) {
        it->time += step;
        if (it->time + END_EPSILON >= it->clip->length()) {
            if (it->voice) Out().DestroyVoice(it->voice);
            it = _oneShots.erase(it);
        } else {
            ++it;
        }
    }
    // Changes to a group's volume or the listener's filter do not notify the source; this
    // per-frame push is how they reach its voices.
    PushSettings(gainHF);
    UpdateRegistration();
}

// Compares with what the output reports and sends just the differences. A voice the output does
// not know is skipped.
void AudioSource::PushSettings(float gainHF) {
    if (!_voice && _oneShots.empty()) return;
    AudioBackend& out = Out();
    float gain = outputGain();
    AudioBackend::VoiceInfo info;
    auto push = [&](AudioBackend::VoiceId voice, float g) {
        if (!voice || !out.GetVoice(voice, info)) return;
        if (info.gain != g) out.SetGain(voice, g);
        if (info.pitch != _pitch) out.SetPitch(voice, _pitch);
        if (info.gainHF != gainHF) out.SetGainHF(voice, gainHF);
    };
    push(_voice, gain);
    for (auto& shot : _oneShots) push(shot.voice, gain * shot.volumeScale);
}

void AudioSource::ReleaseMain() {
    if (_voice) Out().DestroyVoice(_voice);
    _voice = 0;
}

void AudioSource::ReleaseOneShots() {
    // Out() opens an output when there is none, so it is not called for a source with nothing to
    // release.
    if (!_oneShots.empty()) {
        AudioBackend& out = Out();
        for (auto& shot : _oneShots)
            if (shot.voice) out.DestroyVoice(shot.voice);
    }
    _oneShots.clear();
    _pausedOneShotsOnly = false;
}

void AudioSource::UpdateRegistration() {
    bool active = _state != State::Stopped || !_oneShots.empty();
    // AddSource does not look for duplicates; the flag keeps the source from being listed twice.
    if (active && !_registered) AudioSystem::Internal::AddSource(this);
    if (!active && _registered) AudioSystem::Internal::RemoveSource(this);
    _registered = active;
}

}  // namespace engine
