// The game's own reading of a .wav header, by a table of small files: what it understands it must read
// exactly as the sound file library does (a clip's length is checked against the library's when its
// samples are decoded), and everything else it leaves to the library.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavHeader.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A chunk with its size field (`size`, or the body's length when negative) and the body padded to even.
void Chunk(Bytes& b, const char* id, const Bytes& body, int64_t size = -1) {
    PutId(b, id);
    Put32(b, static_cast<uint32_t>(size < 0 ? body.size() : size));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
    uint16_t align = static_cast<uint16_t>(blockAlign < 0 ? channels * (bits / 8) : blockAlign);
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return b;
}

// The extensible layout with the given encoding (1 PCM, 3 float) and valid bits.
Bytes Extensible(uint16_t sub, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t validBits) {
    Bytes b = Fmt(0xFFFE, channels, rate, bits);
    Put16(b, 22);
    Put16(b, validBits);
    Put32(b, channels == 1 ? 0x4 : 0x3);
    Put16(b, sub);
    for (uint8_t v : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        b.push_back(v);
    return b;
}

// RIFF/WAVE around the chunks.
Bytes Riff(const Bytes& chunks) {
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, static_cast<uint32_t>(chunks.size() + 4));
    PutId(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

Bytes Wav(const Bytes& fmt, size_t dataBytes) {
    Bytes chunks;
    Chunk(chunks, "fmt ", fmt);
    Chunk(chunks, "data", Bytes(dataBytes, 0));
    return Riff(chunks);
}

struct Good {
    const char* name;
    Bytes file;
    WavFormat expect;
};

std::vector<Good> GoodFiles() {
    std::vector<Good> cases = {
        {"pcm8 mono", Wav(Fmt(1, 1, 8000, 8), 100), {1, 8000, 100}},
        {"pcm16 stereo", Wav(Fmt(1, 2, 44100, 16), 400), {2, 44100, 100}},
        {"pcm24", Wav(Fmt(1, 2, 48000, 24), 6 * 50), {2, 48000, 50}},
        {"pcm32", Wav(Fmt(1, 1, 22050, 32), 4 * 30), {1, 22050, 30}},
        {"float32", Wav(Fmt(3, 2, 44100, 32), 8 * 25), {2, 44100, 25}},
        {"float64", Wav(Fmt(3, 1, 44100, 64), 8 * 25), {1, 44100, 25}},
        {"extensible pcm16", Wav(Extensible(1, 2, 44100, 16, 16), 4 * 60), {2, 44100, 60}},
        {"extensible float", Wav(Extensible(3, 1, 48000, 32, 32), 4 * 60), {1, 48000, 60}},
        // A trailing partial frame is not a frame.
        {"partial frame", Wav(Fmt(1, 2, 44100, 16), 4 * 10 + 3), {2, 44100, 10}},
    };
    {
        // Other chunks around the two, one of odd length and padded.
        Bytes chunks;
        Chunk(chunks, "LIST", Bytes(7, 'x'));
        Chunk(chunks, "fmt ", Fmt(1, 1, 16000, 16));
        Chunk(chunks, "cue ", Bytes(4, 0));
        Chunk(chunks, "data", Bytes(2 * 40, 0));
        Chunk(chunks, "LIST", Bytes(5, 'y'));
        cases.push_back({"other chunks, odd sizes", Riff(chunks), {1, 16000, 40}});
    }
    {
        // A data size beyond the file: the frames the file holds.
        Bytes chunks;
        Chunk(chunks, "fmt ", Fmt(1, 1, 44100, 16));
        Chunk(chunks, "data", Bytes(2 * 20, 0), 0x7FFFFFF0);
        cases.push_back({"data beyond the file", Riff(chunks), {1, 44100, 20}});
    }
    return cases;
}

TEST(WavHeaderTest, ReadsWhatTheLibraryReadsAndTheSameWay) {
    testing::TempDir dir;
    for (const Good& c : GoodFiles()) {
        SCOPED_TRACE(c.name);
        WavFormat format;
        std::string why;
        ASSERT_TRUE(ReadWavHeader(c.file, c.file.size(), format, why)) << why;
        EXPECT_EQ(format.channels, c.expect.channels);
        EXPECT_EQ(format.frequency, c.expect.frequency);
        EXPECT_EQ(format.frames, c.expect.frames);

        auto path = dir.path() / "case.wav";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                                     static_cast<std::streamsize>(c.file.size()));
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_close(file);
        EXPECT_EQ(info.channels, format.channels);
        EXPECT_EQ(info.samplerate, format.frequency);
        EXPECT_EQ(info.frames, format.frames);

        // A clip loaded from it has that length, and decodes to it.
        std::string error;
        auto clip = AudioClip::Load(path, error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->samples(), format.frames);
        EXPECT_EQ(clip->data().size(), static_cast<size_t>(format.frames * format.channels));
    }
}

TEST(WavHeaderTest, LeavesWhatItDoesNotUnderstandToTheLibrary) {
    Bytes good = Wav(Fmt(1, 1, 44100, 16), 200);
    Bytes fmtAndTruncated;
    Chunk(fmtAndTruncated, "fmt ", Fmt(1, 1, 44100, 16));
    Bytes noData;
    Chunk(noData, "fmt ", Fmt(1, 1, 44100, 16));
    Bytes noFmt;
    Chunk(noFmt, "LIST", Bytes(8, 0));
    Bytes twoFmt;
    Chunk(twoFmt, "fmt ", Fmt(1, 1, 44100, 16));
    Chunk(twoFmt, "fmt ", Fmt(1, 2, 44100, 16));
    Chunk(twoFmt, "data", Bytes(8, 0));
    Bytes shortFmt;
    Chunk(shortFmt, "fmt ", Bytes(10, 0));
    Chunk(shortFmt, "data", Bytes(8, 0));
    Bytes dataFirst;
    Chunk(dataFirst, "data", Bytes(8, 0));
    Chunk(dataFirst, "fmt ", Fmt(1, 1, 44100, 16));
    Bytes emptyData;
    Chunk(emptyData, "fmt ", Fmt(1, 1, 44100, 16));
    Chunk(emptyData, "data", {});
    Bytes ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};

    struct Bad {
        const char* name;
        Bytes file;
        const char* why;
    };
    std::vector<Bad> cases = {
        {"empty", {}, "not a RIFF/WAVE"},
        {"ogg", ogg, "not a RIFF/WAVE"},
        {"header cut short", Bytes(good.begin(), good.begin() + 30), "cut short"},
        {"chunk header cut short", Riff(Bytes(fmtAndTruncated.begin(), fmtAndTruncated.begin() + 4)), "no format"},
        {"no data chunk", Riff(noData), "no data chunk"},
        {"no format chunk", Riff(noFmt), "no format chunk"},
        {"data before format", Riff(dataFirst), "data comes before the format"},
        {"two format chunks", Riff(twoFmt), "two format"},
        {"format too short", Riff(shortFmt), "too short"},
        {"empty data (an unfinished file)", Riff(emptyData), "empty data"},
        {"zero channels", Wav(Fmt(1, 0, 44100, 16, 2), 8), "out of range"},
        {"zero rate", Wav(Fmt(1, 1, 0, 16), 8), "out of range"},
        {"huge channels", Wav(Fmt(1, 0xFFFF, 44100, 16, 2), 8), "out of range"},
        {"huge rate", Wav(Fmt(1, 1, 0xFFFFFFFF, 16), 8), "out of range"},
        {"block size off", Wav(Fmt(1, 2, 44100, 16, 3), 12), "block size"},
        {"12-bit pcm", Wav(Fmt(1, 1, 44100, 12, 2), 8), "other than PCM or float"},
        {"adpcm", Wav(Fmt(2, 1, 44100, 4, 256), 512), "other than PCM or float"},
        {"extensible, fewer valid bits", Wav(Extensible(1, 1, 44100, 32, 24), 8), "valid bits"},
        {"extensible, other encoding", Wav(Extensible(2, 1, 44100, 16, 16), 8), "other than PCM"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        WavFormat format;
        std::string why;
        EXPECT_FALSE(ReadWavHeader(c.file, c.file.size(), format, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }

    // A header beyond the bytes read is left to the library too, not guessed at.
    WavFormat format;
    std::string why;
    Bytes chunks;
    Chunk(chunks, "LIST", Bytes(64, 0));
    Chunk(chunks, "fmt ", Fmt(1, 1, 44100, 16));
    Chunk(chunks, "data", Bytes(8, 0));
    Bytes late = Riff(chunks);
    EXPECT_FALSE(ReadWavHeader(std::span(late).first(40), late.size(), format, why));
    EXPECT_NE(why.find("beyond the bytes read"), std::string::npos) << why;
}

// The largest data chunk a header can name, in a file that holds it: counted without overflow (the clip
// is then refused by its length).
TEST(WavHeaderTest, TheLargestDataChunkIsCountedWhole) {
    Bytes chunks;
    Chunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
    Chunk(chunks, "data", {}, 0xFFFFFFFE);
    Bytes head = Riff(chunks);
    WavFormat format;
    std::string why;
    ASSERT_TRUE(ReadWavHeader(head, head.size() + 0xFFFFFFFEull, format, why)) << why;
    EXPECT_EQ(format.frames, 0xFFFFFFFEll / 4);
}

// Files the reader leaves to the library load as they did, with the library's errors.
TEST(WavHeaderTest, ClipsTheReaderLeavesLoadThroughTheLibrary) {
    testing::TempDir dir;
    auto write = [&](const char* name, const Bytes& bytes) {
        auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    std::string error;
    auto zero = write("Zero.wav", Wav(Fmt(1, 0, 44100, 16, 2), 8));
    EXPECT_EQ(AudioClip::Load(zero, error), nullptr);
    EXPECT_NE(error.find("Zero.wav"), std::string::npos) << error;

    // The library reads an unfinished file (no data size written) to its end.
    Bytes chunks;
    Chunk(chunks, "fmt ", Fmt(1, 1, 44100, 16));
    Chunk(chunks, "data", Bytes(2 * 30, 0), 0);
    auto unfinished = write("Unfinished.wav", Riff(chunks));
    error.clear();
    auto clip = AudioClip::Load(unfinished, error);
    SF_INFO info{};
    SNDFILE* file = sf_open(unfinished.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    if (clip) {
        EXPECT_EQ(clip->samples(), info.frames);
    }
}

}  // namespace
}  // namespace engine
