/*
 * Owns the audio output and the lists of active sources and enabled listeners, all in one shared
 * state. The output is opened on first use, silent when headless and otherwise OpenAL with a
 * silent fallback. The first source to play hooks Update into the frame, which reads the
 * listener's filter once and advances the listed sources. Sources must be stopped before the
 * output is replaced or dropped, because their voice ids belong to it.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// Stands in for a device by recording voice settings, so GetVoice reads back what was set. No
// sound is made and no voice ends by itself; the sources keep the time.
class SilentBackend final : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    VoiceId CreateVoice(const std::shared_ptr<const AudioClip>& clip) override {
        if (!clip) return 0;
        VoiceId id = _next++;
        _voices[id] = VoiceInfo{};
        return id;
    }
    void DestroyVoice(VoiceId voice) override { _voices.erase(voice); }
    void SetGain(VoiceId voice, float gain) override {
        With(voice, [&](VoiceInfo& v) { v.gain = gain; });
    }
    void SetPitch(VoiceId voice, float pitch) override {
        With(voice, [&](VoiceInfo& v) { v.pitch = pitch; });
    }
    void SetLooping(VoiceId voice, bool looping) override {
        With(voice, [&](VoiceInfo& v) { v.looping = looping; });
    }
    void SetGainHF(VoiceId voice, float gainHF) override {
        With(voice, [&](VoiceInfo& v) { v.gainHF = gainHF; });
    }
    // The position is not recorded, since VoiceInfo is not used for timing; AudioSource holds it.
    void SetOffset(VoiceId, float) override {}
    void Play(VoiceId voice) override {
        With(voice, [](VoiceInfo& v) { v.playing = true; });
    }
    void Pause(VoiceId voice) override {
        With(voice, [](VoiceInfo& v) { v.playing = false; });
    }
    bool GetVoice(VoiceId voice, VoiceInfo& info) const override {
        auto it = _voices.find(voice);
        if (it == _voices.end()) return false;
        info = it->second;
        return true;
    }
    int voiceCount() const override { return static_cast<int>(_voices.size()); }
    void ForgetClip(const AudioClip*) override {}

private:
    // An unknown or already destroyed id is ignored, 0 included, as ids start at 1.
    template <class F> void With(VoiceId voice, F f) {
        if (auto it = _voices.find(voice); it != _voices.end()) f(it->second);
    }
    std::unordered_map<VoiceId, VoiceInfo> _voices;
    VoiceId _next = 1;
};

struct State {
    std::unique_ptr<AudioBackend> backend;
    AudioBackendKind kind = AudioBackendKind::Silent;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    int phaseHandler = -1;
};

// Never destroyed: clips held by other statics may still go away after main returns.
State& S() {
    static State* state = new State();
    return *state;
}

void Open(AudioBackendKind kind) {
    State& s = S();
    // Lets go of the old output before another is made, so two are not held at once.
    s.backend.reset();
    if (kind == AudioBackendKind::OpenAL) s.backend = MakeOpenALAudioBackend();
    if (s.backend) {
        s.kind = AudioBackendKind::OpenAL;
        // Close the device when the process ends; sources that go away later talk to the silent output.
        static const bool closeAtExit = [] {
            // The static registers the exit handler once, however often OpenAL is opened. The
            // handler puts a silent output in place rather than null, so a late Backend() call
            // does not open the device again.
            std::atexit([] {
                S().backend = MakeSilentAudioBackend();
                S().kind = AudioBackendKind::Silent;
            });
            return true;
        }();
        (void)closeAtExit;
    } else {
        if (kind == AudioBackendKind::OpenAL) Log::Warning("Audio: no sound device, playing silently");
        s.backend = MakeSilentAudioBackend();
        s.kind = AudioBackendKind::Silent;
    }
}

void StopAll() {
    // Stopping a source removes it from the list.
    while (!S().sources.empty()) S().sources.back()->Stop();
}

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentAudioBackend() { return std::make_unique<SilentBackend>(); }

AudioBackend& AudioSystem::Internal::Backend() {
    State& s = S();
    // Also runs after Shutdown: the next use opens a new output.
    if (!s.backend) Open(Application::isHeadless() ? AudioBackendKind::Silent : AudioBackendKind::OpenAL);
    return *s.backend;
}

AudioBackendKind AudioSystem::backendKind() {
    // Opens the output if needed, so that the kind tells what was really opened and not the
    // initial value.
    Internal::Backend();
    return S().kind;
}

const char* AudioSystem::backendName() { return Internal::Backend().name(); }

bool AudioSystem::UseBackend(AudioBackendKind kind) {
    StopAll();
    Open(kind);
    // False when OpenAL was asked for and the silent output took its place; that output is in use
    // all the same.
    return S().kind == kind;
}

void AudioSystem::Shutdown() {
    StopAll();
    S().backend.reset();
}

AudioListener* AudioSystem::listener() {
    // With several enabled listeners, the one enabled first is used.
    for (AudioListener* l : S().listeners)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

float AudioSystem::listenerGainHF() {
    AudioListener* l = listener();
    if (!l) return 1.0f;
    auto* filter = l->GetComponent<AudioLowPassFilter>();
    // No listener, no filter or a disabled filter all leave the high frequencies at full gain.
    return filter && filter->isActiveAndEnabled() ? filter->GainHF() : 1.0f;
}

int AudioSystem::activeSourceCount() { return static_cast<int>(S().sources.size()); }

void AudioSystem::Internal::AddSource(AudioSource* source) {
    State& s = S();
    // The handler is added with the first source and stays, even when the list is empty again.
    if (s.phaseHandler < 0)
        // At the start of the frame, so a sound that ended during the last frame reads as stopped in
        // this frame's updates.
        s.phaseHandler = Engine::AddPhaseHandler(
            FramePhase::PollInput, [] { Update(Time::unscaledDeltaTime()); }, -100);
    s.sources.push_back(source);
}

void AudioSystem::Internal::RemoveSource(AudioSource* source) {
    auto& v = S().sources;
    v.erase(std::remove(v.begin(), v.end(), source), v.end());
}

void AudioSystem::Internal::AddListener(AudioListener* listener) {
    auto& v = S().listeners;
    // Enabling a listener twice must not list it twice or set off the warning.
    if (std::find(v.begin(), v.end(), listener) != v.end()) return;
    v.push_back(listener);
    if (v.size() > 1)
        Log::Warning(
            "There are " + std::to_string(v.size()) +
            " audio listeners in the scene. Please ensure there is always exactly one audio listener in the scene.");
}

void AudioSystem::Internal::RemoveListener(AudioListener* listener) {
    auto& v = S().listeners;
    // Both OnDisable and the destructor come here; the second call finds nothing to erase.
    v.erase(std::remove(v.begin(), v.end(), listener), v.end());
}

void AudioSystem::Internal::ClipDestroyed(const AudioClip* clip) {
    // Looks at the stored output instead of calling Backend(), so a clip that goes away does not
    // open a device.
    if (S().backend) S().backend->ForgetClip(clip);
}

void AudioSystem::Internal::Update(double unscaledDelta) {
    float gainHF = listenerGainHF();
    // A source that ends takes itself off the list (and touches no other source), so walk a copy.
    std::vector<AudioSource*> sources = S().sources;
    for (AudioSource* s : sources) s->Advance(unscaledDelta, gainHF);
}

}  // namespace engine
