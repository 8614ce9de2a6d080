// A decoded sound: interleaved float samples with a channel count and a sample rate. Clips are shared
// assets (held by std::shared_ptr); sources play them, the device gets a copy when they first play. A clip
// loaded from a file reads only its header at load; its samples are decoded when first asked for, so a
// game without a sound device (headless) never holds them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip : public std::enable_shared_from_this<AudioClip> {
public:
    // A .wav or .ogg file (anything libsndfile reads): its header now, its samples on first use. Null with
    // `error` set when the file cannot be opened or its header is out of range.
    static std::shared_ptr<AudioClip> Load(const std::filesystem::path& path, std::string& error);
    // Decodes an encoded file held in memory; `name` names the clip.
    static std::shared_ptr<AudioClip> LoadFromMemory(std::string name, std::span<const uint8_t> bytes,
                                                     std::string& error);
    // A silent clip of `lengthSamples` frames, filled later with SetData (generated sounds, tests).
    // Null when a count or the rate is out of range (channels 1..8, frequency 1..384000).
    static std::shared_ptr<AudioClip> Create(std::string name, int32_t lengthSamples, int32_t channels,
                                             int32_t frequency);
    ~AudioClip();

    const std::string& name() const { return _name; }
    // Seconds at pitch 1.
    float length() const;
    int32_t channels() const { return _channels; }
    int32_t frequency() const { return _frequency; }
    // Frames (one sample per channel each).
    int32_t samples() const { return _samples; }

    // Interleaved samples from frame `offsetSamples` on; false (nothing copied) when they do not fit.
    bool GetData(std::span<float> out, int32_t offsetSamples) const;
    bool SetData(std::span<const float> data, int32_t offsetSamples);
    const std::vector<float>& data() const {
        if (!_source.empty()) DecodeSource();
        return _data;
    }
    // Grows on every SetData, so the device knows when to upload again.
    uint64_t version() const { return _version; }

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

private:
    AudioClip() = default;
    // Reads the samples of the file the clip was loaded from; a file that no longer decodes leaves silence
    // (and an error in the log).
    void DecodeSource() const;

    std::string _name;
    int32_t _channels = 1;
    int32_t _frequency = 44100;
    int32_t _samples = 0;
    mutable std::vector<float> _data;
    mutable std::filesystem::path _source;  // the file whose samples are still to read
    uint64_t _version = 0;
};

}  // namespace engine
