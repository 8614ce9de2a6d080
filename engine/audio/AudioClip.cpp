/*
 * Makes audio clips from a file, from bytes in memory or as blank buffers, and copies interleaved
 * float samples in and out of them. A clip loaded from a path starts with only its length and
 * format plus the path in _source; the first GetData or SetData runs DecodeSource, which fills
 * _data and clears _source. Clips from memory are decoded at once through libsndfile's virtual
 * file callbacks, and clips from Create start as silence. FormatError and Create apply the same
 * channel, rate and size limits, which later buffer sizes and 32-bit casts rely on.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SndfileLibrary.h"
#include "engine/audio/WavHeader.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

constexpr int32_t MAX_CHANNELS = 8;
constexpr int32_t MAX_FREQUENCY = 384000;
// Ten minutes of 48 kHz stereo: far above any sound of the game, low enough to refuse a broken header.
constexpr int64_t MAX_SAMPLE_VALUES = int64_t{10} * 60 * 48000 * 2 * 4;

// A read cursor over bytes it does not own, handed to libsndfile as the user pointer. The bytes
// and this struct must both outlive the open file; LoadFromMemory keeps it on its stack until
// Decode has closed the file.
struct MemoryFile {
    std::span<const uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
// Refuses a target outside 0..size and leaves the cursor where it was. The end itself is allowed,
// so position stays within the span and MemRead's remaining count cannot go negative.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : size;
    sf_count_t to = base + offset;
    if (to < 0 || to > size) return -1;
    f->position = to;
    return to;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->position;
    // A read past the end is shortened, not failed: with 10 bytes left, a request for 16 copies 10
    // and returns 10.
    sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0) std::memcpy(ptr, f->bytes.data() + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}
// Needed only to fill the callback table; the file is opened for reading, so nothing is written.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

// Why an open file's length and format make no clip; empty when they make one.
static std::string FormatError(const SF_INFO& info) {
    int64_t values = static_cast<int64_t>(info.frames) * info.channels;
    if (info.channels < 1 || info.channels > MAX_CHANNELS || info.samplerate < 1 || info.samplerate > MAX_FREQUENCY)
        return "unsupported channel count or sample rate";
    // The limit counts values, not frames. With at least one channel, a passing frame count also
    // fits in int32_t, which the casts in ClipFor and Load depend on.
    if (info.frames < 0 || values > MAX_SAMPLE_VALUES) return "sound is too long";
    return {};
}

// A new clip of an open file's length and format, or null with `error` set.
static std::shared_ptr<AudioClip> ClipFor(const SF_INFO& info, std::string name, std::string& error) {
    error = FormatError(info);
    if (!error.empty()) return nullptr;
    auto clip = AudioClip::Create(std::move(name), static_cast<int32_t>(info.frames), info.channels, info.samplerate);
    if (!clip) error = "unsupported sound format";
    return clip;
}

// Every frame of an open file, or nothing when the file holds fewer than its header says.
static std::optional<std::vector<float>> ReadFrames(SNDFILE* file, const SF_INFO& info) {
    // Sized from the header, so info must have passed the limits first: ClipFor checks it in
    // Decode, and DecodeSource compares it with a clip already accepted.
    std::vector<float> data(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    // sf_readf_float counts frames, not single values: 1000 stereo frames fill 2000 floats and
    // return 1000.
    if (sf_readf_float(file, data.data(), info.frames) != info.frames) return std::nullopt;
    return data;
}

// Reads every frame of an open file into a new clip; closes the file.
static std::shared_ptr<AudioClip> Decode(SNDFILE* file, const SF_INFO& info, std::string name, std::string& error) {
    std::shared_ptr<AudioClip> clip = ClipFor(info, std::move(name), error);
    if (clip) {
        if (auto data = ReadFrames(file, info)) {
            clip->SetData(*data, 0);
        } else {
            error = "sound data is truncated";
            clip.reset();
        }
    }
    // Reached on success and on both failures, so the caller must not use or close the handle
    // afterwards.
    sf_close(file);
    return clip;
}

// The length and format of a .wav file that the game reads itself, without the sound file library.
static std::optional<WavFormat> ReadWavFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (!in || ec) return std::nullopt;
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, WAV_HEADER_BYTES)));
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // Keeps only the bytes really read, so the header parser never sees zero padding as file
    // content.
    head.resize(static_cast<size_t>(in.gcount()));
    WavFormat format;
    std::string why;
    // The reason is dropped because Load then tries the sound file library, whose error is the one
    // reported.
    if (!ReadWavHeader(head, size, format, why)) return std::nullopt;
    return format;
}

// The length and format of any file the sound file library reads; false with `error` set.
static bool ReadWithLibrary(const std::filesystem::path& path, SF_INFO& info, std::string& error) {
    if (!sndfile::Load(error)) return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // A failed open leaves no handle to ask, so the library's error is read with a null one.
        error = sf_strerror(nullptr);
        return false;
    }
    sf_close(file);
    return true;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& path, std::string& error) {
    SF_INFO info{};
    if (std::optional<WavFormat> wav = ReadWavFile(path)) {
        info.frames = wav->frames;
        info.channels = wav->channels;
        info.samplerate = wav->frequency;
    } else if (std::string why; !ReadWithLibrary(path, info, why)) {
        error = path.string() + ": " + why;
        return nullptr;
    }
    std::string reason = FormatError(info);
    if (!reason.empty()) {
        error = path.string() + ": " + reason;
        return nullptr;
    }
    // The length and format only: no samples are held (nor made room for) until they are asked for.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->_name = path.stem().string();
    clip->_samples = static_cast<int32_t>(info.frames);
    clip->_channels = info.channels;
    clip->_frequency = info.samplerate;
    // A non-empty _source marks the clip as not decoded yet. The file must therefore still be
    // there when samples are first asked for.
    clip->_source = path;
    return clip;
}

// Replaces the promise of samples with real ones, for a const clip too. _version does not change
// here.
void AudioClip::DecodeSource() const {
    // Clearing _source first makes this a single attempt: after a failure the clip stays silent
    // and later calls do not open the file again.
    std::filesystem::path path = std::exchange(_source, {});
    // Silence of the full size goes in before anything can fail, so offsets stay valid either way.
    // A clip of 48000 stereo frames gets 96000 zeros.
    _data.assign(static_cast<size_t>(_samples) * static_cast<size_t>(_channels), 0.0f);
    std::string error;
    if (!sndfile::Load(error)) {
        Log::Error("AudioClip: " + path.string() + " cannot be decoded (" + error + "); it plays silent");
        return;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::optional<std::vector<float>> data;
    // The file may have changed since Load. Samples are taken only if length, channels and rate
    // still match what the clip has already reported.
    if (file && info.frames == _samples && info.channels == _channels && info.samplerate == _frequency)
        data = ReadFrames(file, info);
    if (file) sf_close(file);
    if (data)
        _data = std::move(*data);
    else
        Log::Error("AudioClip: " + path.string() + " no longer decodes as it did when loaded; it plays silent");
}

std::shared_ptr<AudioClip> AudioClip::LoadFromMemory(std::string name, std::span<const uint8_t> bytes,
                                                     std::string& error) {
    if (std::string why; !sndfile::Load(why)) {
        error = name + ": " + why;
        return nullptr;
    }
    MemoryFile mem{bytes, 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!file) {
        error = name + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    std::string reason;
    // Decode takes the name by move, so a copy is kept for the error text.
    std::string label = name;
    auto clip = Decode(file, info, std::move(name), reason);
    if (!clip) error = label + ": " + reason;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int32_t lengthSamples, int32_t channels,
                                             int32_t frequency) {
    // A length of zero is accepted and gives a clip with no samples.
    if (lengthSamples < 0 || channels < 1 || channels > MAX_CHANNELS || frequency < 1 || frequency > MAX_FREQUENCY)
        return nullptr;
    if (static_cast<int64_t>(lengthSamples) * channels > MAX_SAMPLE_VALUES) return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->_name = std::move(name);
    clip->_samples = lengthSamples;
    clip->_channels = channels;
    clip->_frequency = frequency;
    clip->_data.assign(static_cast<size_t>(lengthSamples) * static_cast<size_t>(channels), 0.0f);
    return clip;
}

// Also runs for a clip that Decode drops after a truncated read, so the audio system can be told
// of clips no caller received.
AudioClip::~AudioClip() { AudioSystem::Internal::ClipDestroyed(this); }

// Divides in double because a float cannot hold every sample count above 16777216 exactly. 66150
// samples at 44100 Hz give 1.5 seconds.
float AudioClip::length() const { return static_cast<float>(static_cast<double>(_samples) / _frequency); }

bool AudioClip::GetData(std::span<float> out, int32_t offsetSamples) const {
    if (offsetSamples < 0) return false;
    if (!_source.empty()) DecodeSource();
    size_t start = static_cast<size_t>(offsetSamples) * static_cast<size_t>(_channels);
    // The offset is in frames but out is counted in values: offset 100 of a stereo clip starts at
    // value 200. Comparing with the room left avoids overflow in a sum. A range past the end
    // copies nothing and returns false; it does not wrap.
    if (start > _data.size() || out.size() > _data.size() - start) return false;
    std::copy_n(_data.begin() + static_cast<std::ptrdiff_t>(start), out.size(), out.begin());
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int32_t offsetSamples) {
    if (offsetSamples < 0) return false;
    // Decoding must come before the write; otherwise _data would still be empty, and a later
    // decode would overwrite the new samples.
    if (!_source.empty()) DecodeSource();
    size_t start = static_cast<size_t>(offsetSamples) * static_cast<size_t>(_channels);
    if (start > _data.size() || data.size() > _data.size() - start) return false;
    std::copy(data.begin(), data.end(), _data.begin() + static_cast<std::ptrdiff_t>(start));
    // Counts successful writes only, so a refused range leaves the version as it was.
    ++_version;
    return true;
}

}  // namespace engine
