// The OpenAL Soft output: one AL source per voice, one AL buffer per clip (uploaded on first play),
// and the listener's low-pass as an EFX direct filter on every source.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/OpenALLibrary.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

// Owns the device, its context and one filter object. A voice id maps to an AL source and the clip
// it plays; the setters look the id up with Find and ignore an unknown one. Buffers are shared by
// the voices of a clip, and a buffer that was replaced or forgotten waits in _retired until the
// device lets it go.
class OpenALBackend final : public AudioBackend {
public:
    // The order matters: the library is loaded before the first alc call, and the context is made
    // current before any al call, the extension queries included. A failure after the device has
    // opened goes through Close, which undoes the part that was done.
    bool Open() {
        if (std::string error; !openal::Load(error)) {
            Log::Warning("Audio: " + error);
            return false;
        }
        _device = alcOpenDevice(nullptr);
        if (!_device) return false;
        _context = alcCreateContext(_device, nullptr);
        if (!_context || !alcMakeContextCurrent(_context)) {
            Close();
            return false;
        }
        _float32 = alIsExtensionPresent("AL_EXT_FLOAT32");
        // EFX is optional. The filter is used only when all four functions are found and the
        // low-pass type is accepted; otherwise _efx stays false and SetGainHF just remembers its
        // value.
        if (alcIsExtensionPresent(_device, "ALC_EXT_EFX")) {
            _genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
            _deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
            _filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
            _filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
            if (_genFilters && _deleteFilters && _filteri && _filterf) {
                _genFilters(1, &_filter);
                _filteri(_filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
                _efx = alGetError() == AL_NO_ERROR;
            }
        }
        if (!_efx) Log::Warning("Audio: the device has no EFX filters; the low-pass filter is not heard");
        return true;
    }

    ~OpenALBackend() override { Close(); }

    const char* name() const override { return "openal"; }

    // Returns 0 when there is no clip, no buffer or no free source; ids start at 1, so 0 can stand
    // for no voice.
    VoiceId CreateVoice(const std::shared_ptr<const AudioClip>& clip) override {
        if (!clip) return 0;
        ALuint buffer = BufferFor(*clip);
        if (!buffer) return 0;
        // Clears an error left by an earlier call, so the check below judges alGenSources alone.
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return 0;  // out of device voices: this one plays silently
        // The source sits at the listener's own position with no rolloff, so the device adds no
        // distance attenuation and the level comes from SetGain.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        // OpenAL's default maximum gain is 1 and would cap a louder voice; with 16 a gain of 2 is
        // heard as 2.
        alSourcef(source, AL_MAX_GAIN, 16.0f);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        VoiceId id = _next++;
        _voices[id] = Voice{source, clip, 1.0f};
        return id;
    }

    void DestroyVoice(VoiceId voice) override {
        auto it = _voices.find(voice);
        if (it == _voices.end()) return;
        alSourceStop(it->second.source);
        alSourcei(it->second.source, AL_BUFFER, 0);
        alDeleteSources(1, &it->second.source);
        _voices.erase(it);
        // This voice may have been the last user of a retired buffer, so deletion is tried again
        // now.
        DeleteRetired();
    }

    void SetGain(VoiceId voice, float gain) override {
        if (auto* v = Find(voice)) alSourcef(v->source, AL_GAIN, gain);
    }
    void SetPitch(VoiceId voice, float pitch) override {
        if (auto* v = Find(voice)) alSourcef(v->source, AL_PITCH, pitch);
    }
    void SetLooping(VoiceId voice, bool looping) override {
        if (auto* v = Find(voice)) alSourcei(v->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    }
    void SetGainHF(VoiceId voice, float gainHF) override {
        auto* v = Find(voice);
        if (!v) return;
        // Stored even without EFX, because GetVoice reports this value and does not ask the
        // device.
        v->gainHF = gainHF;
        if (!_efx) return;
        if (gainHF >= 1.0f) {
            alSourcei(v->source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        } else {
            // The source keeps a copy of the filter's settings at the time it is attached.
            _filterf(_filter, AL_LOWPASS_GAIN, 1.0f);
            // In this branch gainHF is already below 1, so the clamp acts on negatives: -0.5
            // becomes 0, the lowest value EFX accepts.
            _filterf(_filter, AL_LOWPASS_GAINHF, std::clamp(gainHF, 0.0f, 1.0f));
            alSourcei(v->source, AL_DIRECT_FILTER, static_cast<ALint>(_filter));
        }
    }
    void SetOffset(VoiceId voice, float seconds) override {
        if (auto* v = Find(voice)) alSourcef(v->source, AL_SEC_OFFSET, seconds);
    }
    void Play(VoiceId voice) override {
        if (auto* v = Find(voice)) {
            alSourcePlay(v->source);
            v->started = true;
        }
    }
    void Pause(VoiceId voice) override {
        if (auto* v = Find(voice)) {
            alSourcePause(v->source);
            // Pausing a voice that has reached its end leaves the AL state stopped, so clearing
            // this flag is what makes GetVoice report it as not playing.
            v->started = false;
        }
    }

    bool GetVoice(VoiceId voice, VoiceInfo& info) const override {
        auto it = _voices.find(voice);
        if (it == _voices.end()) return false;
        ALuint s = it->second.source;
        ALint looping = 0, state = 0;
        alGetSourcef(s, AL_GAIN, &info.gain);
        alGetSourcef(s, AL_PITCH, &info.pitch);
        alGetSourcei(s, AL_LOOPING, &looping);
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        info.looping = looping == AL_TRUE;
        // A voice that reached its end on the device counts as started, like the silent one.
        info.playing = state == AL_PLAYING || (state == AL_STOPPED && it->second.started);
        info.gainHF = it->second.gainHF;
        return true;
    }

    int voiceCount() const override { return static_cast<int>(_voices.size()); }

    // The map is keyed by address, so the entry has to go before a new clip can be allocated at
    // the same place and be taken for this one. The pointer is only compared, not followed.
    void ForgetClip(const AudioClip* clip) override {
        auto it = _buffers.find(clip);
        if (it == _buffers.end()) return;
        _retired.push_back(it->second.id);
        _buffers.erase(it);
        DeleteRetired();
    }

private:
    struct Voice {
        ALuint source = 0;
        std::shared_ptr<const AudioClip> clip;  // keeps the buffer's clip alive while it plays
        float gainHF = 1.0f;
        bool started = false;
    };
    struct Buffer {
        ALuint id = 0;
        // The clip's version at upload; BufferFor uploads again when the two differ.
        uint64_t version = 0;
    };

    Voice* Find(VoiceId voice) {
        auto it = _voices.find(voice);
        return it == _voices.end() ? nullptr : &it->second;
    }

    // Returns the cached buffer while the clip's version matches, else uploads the data anew. On 0
    // nothing is cached, so the next CreateVoice for the clip tries again.
    ALuint BufferFor(const AudioClip& clip) {
        auto it = _buffers.find(&clip);
        if (it != _buffers.end() && it->second.version == clip.version()) return it->second.id;
        if (it != _buffers.end()) {
            // The clip's data changed; voices still playing the old data keep the old buffer.
            _retired.push_back(it->second.id);
            _buffers.erase(it);
            DeleteRetired();
        }
        const std::vector<float>& data = clip.data();
        int channels = clip.channels();
        std::vector<float> mixed;
        const float* samples = data.data();
        size_t count = data.size();
        if (channels > 2) {
            // More than stereo: the device gets a mono mix.
            mixed.resize(static_cast<size_t>(clip.samples()));
            for (size_t f = 0; f < mixed.size(); ++f) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c)
                    sum += data[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
                // Dividing by the channel count keeps the mix within the range of its inputs: 1,
                // 1, 0 and 0 give 0.5.
                mixed[f] = sum / static_cast<float>(channels);
            }
            samples = mixed.data();
            count = mixed.size();
            channels = 1;
        }
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return 0;
        if (_float32) {
            alBufferData(id, channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, samples,
                         static_cast<ALsizei>(count * sizeof(float)), clip.frequency());
        } else {
            // Without float buffers the samples become 16-bit. The clamp comes before the scaling
            // because converting a float beyond the integer's range is undefined: 1.5 becomes
            // 32767, and 0.5 becomes 16383 with the fraction dropped.
            std::vector<int16_t> pcm(count);
            for (size_t i = 0; i < count; ++i)
                pcm[i] = static_cast<int16_t>(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
            alBufferData(id, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                         static_cast<ALsizei>(count * sizeof(int16_t)), clip.frequency());
        }
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            Log::Warning("Audio: the device refused the clip " + clip.name());
            return 0;
        }
        _buffers[&clip] = Buffer{id, clip.version()};
        return id;
    }

    // Buffers still attached to a voice cannot be deleted yet; try again later.
    void DeleteRetired() {
        for (auto it = _retired.begin(); it != _retired.end();) {
            // Cleared before each attempt, so a refusal for one buffer is not counted against the
            // next.
            alGetError();
            alDeleteBuffers(1, &*it);
            it = alGetError() == AL_NO_ERROR ? _retired.erase(it) : it + 1;
        }
    }

    // Runs from a failed Open as well as from the destructor, hence the checks and the handles set
    // back to null, which make a second run do nothing. Sources go first because they hold the
    // buffers; buffers and filter go while the context is still current; the device goes last.
    void Close() {
        for (auto& [id, v] : _voices) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
        _voices.clear();
        for (auto& [clip, b] : _buffers) _retired.push_back(b.id);
        _buffers.clear();
        if (_context) DeleteRetired();
        _retired.clear();
        if (_efx && _filter) _deleteFilters(1, &_filter);
        _filter = 0;
        _efx = false;
        if (_context) {
            // A context that is current cannot be destroyed, so it is released first.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(_context);
            _context = nullptr;
        }
        if (_device) {
            alcCloseDevice(_device);
            _device = nullptr;
        }
    }

    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    bool _float32 = false;
    bool _efx = false;
    // One filter object serves all voices: SetGainHF rewrites it before each attach.
    ALuint _filter = 0;
    LPALGENFILTERS _genFilters = nullptr;
    LPALDELETEFILTERS _deleteFilters = nullptr;
    LPALFILTERI _filteri = nullptr;
    LPALFILTERF _filterf = nullptr;
    std::unordered_map<VoiceId, Voice> _voices;
    std::unordered_map<const AudioClip*, Buffer> _buffers;
    // Buffers that left _buffers but may still be attached to a playing source.
    std::vector<ALuint> _retired;
    VoiceId _next = 1;
};

}  // namespace

// When Open fails the backend is destroyed here, so the caller gets either an opened output or
// null.
std::unique_ptr<AudioBackend> MakeOpenALAudioBackend() {
    auto backend = std::make_unique<OpenALBackend>();
    if (!backend->Open()) return nullptr;
    return backend;
}

}  // namespace engine
