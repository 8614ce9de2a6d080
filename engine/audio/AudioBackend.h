// The sound output behind the sources: voices that play one clip each. The OpenAL Soft device and the
// silent output (headless runs, machines without a sound device) implement it; the sources keep their
// own play state, so both behave the same.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

class AudioClip;

class AudioBackend {
public:
    using VoiceId = uint32_t;  // 0: no voice

    struct VoiceInfo {
        float gain = 1.0f;
        float pitch = 1.0f;
        float gainHF = 1.0f;  // low-pass: the gain of high frequencies, 1 when unfiltered
        bool looping = false;
        bool playing = false;  // started and not paused (the device may have reached the end already)
    };

    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;

    // A stopped voice for `clip` at offset 0; 0 when the device has no voice left.
    virtual VoiceId CreateVoice(const std::shared_ptr<const AudioClip>& clip) = 0;
    virtual void DestroyVoice(VoiceId voice) = 0;
    virtual void SetGain(VoiceId voice, float gain) = 0;
    virtual void SetPitch(VoiceId voice, float pitch) = 0;
    virtual void SetLooping(VoiceId voice, bool looping) = 0;
    virtual void SetGainHF(VoiceId voice, float gainHF) = 0;
    virtual void SetOffset(VoiceId voice, float seconds) = 0;
    virtual void Play(VoiceId voice) = 0;
    virtual void Pause(VoiceId voice) = 0;
    // The settings a voice holds, read back from the output; false for an unknown voice.
    virtual bool GetVoice(VoiceId voice, VoiceInfo& info) const = 0;
    virtual int voiceCount() const = 0;
    // A clip is going away: drop anything uploaded for it.
    virtual void ForgetClip(const AudioClip* clip) = 0;
};

std::unique_ptr<AudioBackend> MakeSilentAudioBackend();
// Null when no device opens.
std::unique_ptr<AudioBackend> MakeOpenALAudioBackend();

}  // namespace engine
