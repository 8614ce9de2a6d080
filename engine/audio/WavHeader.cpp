/*
 * Works out the channels, sample rate and frame count of a RIFF/WAVE file from bytes in memory,
 * without decoding samples. ReadWavHeader checks the file's marks, steps from chunk to chunk and
 * hands the format chunk to ReadFmt, which fills an Fmt or refuses it. The caller's format is
 * written only after both chunks are accepted; a refusal sets why and returns false.
 */
#include "engine/audio/WavHeader.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// The extensible layout names its encoding by a GUID: the format tag, then these fourteen bytes.
constexpr uint8_t GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int32_t MAX_CHANNELS = 8;
constexpr int32_t MAX_FREQUENCY = 384000;

// Builds the number from single bytes, low byte first, so neither the host's byte order nor
// alignment matters: 0x44 0xAC gives 44100. The caller checks that the bytes are there.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

struct Fmt {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

// The fmt chunk's body; false with `why` set when it is not one understood here.
bool ReadFmt(const uint8_t* body, uint32_t size, Fmt& fmt, std::string& why) {
    if (size < 16) return why = "the format chunk is too short", false;
    fmt.tag = U16(body);
    fmt.channels = U16(body + 2);
    fmt.rate = U32(body + 4);
    fmt.blockAlign = U16(body + 12);
    fmt.bits = U16(body + 14);
    if (fmt.tag == FORMAT_EXTENSIBLE) {
        // The sixteen common bytes, a two-byte extension size and the 22-byte extension make 40.
        if (size < 40 || U16(body + 16) < 22) return why = "the extensible format chunk is too short", false;
        uint16_t validBits = U16(body + 18);
        const uint8_t* guid = body + 24;
        uint16_t sub = U16(guid);
        if (std::memcmp(guid + 2, GUID_TAIL, sizeof GUID_TAIL) != 0 || (sub != FORMAT_PCM && sub != FORMAT_FLOAT))
            return why = "an extensible format other than PCM or float", false;
        if (validBits != 0 && validBits != fmt.bits) return why = "fewer valid bits than the sample holds", false;
        // From here both layouts go through the same checks.
        fmt.tag = sub;
    }
    bool pcm = fmt.tag == FORMAT_PCM && (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32);
    bool real = fmt.tag == FORMAT_FLOAT && (fmt.bits == 32 || fmt.bits == 64);
    if (!pcm && !real) return why = "an encoding other than PCM or float", false;
    if (fmt.channels < 1 || fmt.channels > MAX_CHANNELS || fmt.rate < 1 || fmt.rate > MAX_FREQUENCY)
        return why = "a channel count or sample rate out of range", false;
    // Stereo at 16 bits must say 2 * 2 = 4. With at least one channel and 8 bits this also rules
    // out zero, by which ReadWavHeader divides.
    if (fmt.blockAlign != fmt.channels * (fmt.bits / 8)) return why = "a block size that does not fit the samples", false;
    return true;
}

}  // namespace

bool ReadWavHeader(std::span<const uint8_t> head, uint64_t fileSize, WavFormat& format, std::string& why) {
    fileSize = std::max<uint64_t>(fileSize, head.size());
    if (head.size() < 12 || !Is(head.data(), "RIFF") || !Is(head.data() + 8, "WAVE"))
        return why = "not a RIFF/WAVE file", false;
    Fmt fmt;
    bool haveFmt = false;
    uint64_t dataOffset = 0, dataSize = 0;
    bool haveData = false;
    // Chunks: an id, a size, and a body padded to an even length.
    for (uint64_t at = 12; at + 8 <= fileSize && !(haveFmt && haveData);) {
        if (at + 8 > head.size()) return why = "the header goes beyond the bytes read", false;
        const uint8_t* chunk = head.data() + at;
        uint32_t size = U32(chunk + 4);
        if (Is(chunk, "fmt ")) {
            if (haveFmt) return why = "two format chunks", false;
            if (at + 8 + size > head.size()) return why = "the format chunk is cut short", false;
            if (!ReadFmt(chunk + 8, size, fmt, why)) return false;
            haveFmt = true;
        } else if (Is(chunk, "data")) {
            if (haveData) return why = "two data chunks", false;
            if (!haveFmt) return why = "the data comes before the format", false;  // as the library sees it
            if (size == 0) return why = "an empty data chunk", false;  // also the mark of an unfinished file
            haveData = true;
            dataOffset = at + 8;
            // A chunk may claim more than the file holds: a claim of 1000 with 600 bytes left
            // counts 600. The loop condition keeps dataOffset within fileSize, so the subtraction
            // cannot wrap.
            dataSize = std::min<uint64_t>(size, fileSize - dataOffset);
        }
        // Added in 64 bits so a huge size cannot wrap; a size of 5 advances 8 + 5 + 1 = 14.
        at += 8 + uint64_t{size} + (size & 1);
    }
    if (!haveFmt) return why = "no format chunk", false;
    if (!haveData) return why = "no data chunk", false;
    format.channels = fmt.channels;
    format.frequency = static_cast<int32_t>(fmt.rate);
    // An incomplete last frame is dropped: 10 bytes at 4 per frame give 2.
    format.frames = static_cast<int64_t>(dataSize / fmt.blockAlign);
    return true;
}

}  // namespace engine
