// The length and format of a RIFF/WAVE file, read from its first bytes without the sound file library:
// loading the game's clips reads only their headers, and the library is opened when a clip is first
// decoded. Only what the library reads the same way is understood (integer PCM of 8, 16, 24 or 32 bits,
// IEEE float of 32 or 64, also in the extensible layout); anything else is left to the library.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

struct WavFormat {
    int32_t channels = 0;
    int32_t frequency = 0;
    int64_t frames = 0;  // whole frames of the data chunk, or of what the file holds of it
};

// Reads the header of a file of `fileSize` bytes from `head`, its first bytes. False with `why` set when
// the bytes are not a header understood here (not RIFF/WAVE, cut short, another encoding, a count out of
// range): the file then goes to the sound file library, which reads it or says what is wrong with it.
bool ReadWavHeader(std::span<const uint8_t> head, uint64_t fileSize, WavFormat& format, std::string& why);

// How many first bytes of a file ReadWavHeader is given: enough for the chunks before a file's samples.
inline constexpr size_t WAV_HEADER_BYTES = 4096;

}  // namespace engine
