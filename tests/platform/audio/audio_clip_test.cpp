/*
 * Gives AudioClip WAV files built in memory, and checks the samples it reads as well as the exact
 * message for each file it refuses. MakeWav turns a WavSpec into the bytes of a RIFF file, and the
 * spec's defaults describe 16-bit mono PCM, so a test sets only what it is about. Further tests
 * load real sounds through Assets and create clips directly from samples.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"

namespace bh {
namespace {

// RIFF numbers are little-endian, with the low byte first: 0xFFFE is written as FE FF.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
// Reads exactly four characters and writes no terminator, so a shorter name has to be padded, as
// in "fmt " with its space.
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}
void PutBytes(std::vector<uint8_t>& b, const std::vector<uint8_t>& bytes) {
    for (uint8_t v : bytes) b.push_back(v);
}

struct WavSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    int blockAlign = -1;  // -1: the right one
    bool extensible = false;
    bool withFormat = true;
    bool withData = true;
    int dataSizeExtra = 0;           // added to the data chunk's stated size
    const char* oddChunk = nullptr;  // an odd-sized chunk before the data
    // The raw bytes of the data chunk, not samples: 16-bit values must be given low byte first.
    std::vector<uint8_t> data;
};

// The body is built first because the RIFF header states its size, which counts everything after
// the first eight bytes, beginning with "WAVE".
std::vector<uint8_t> MakeWav(const WavSpec& s) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    if (s.withFormat) {
        PutTag(body, "fmt ");
        // The extensible header adds 24 bytes to the plain 16: two for the extra size field and
        // the 22 that field announces.
        Put32(body, s.extensible ? 40 : 16);
        Put16(body, s.extensible ? 0xFFFE : s.format);
        Put16(body, s.channels);
        Put32(body, s.rate);
        // Bytes in one frame: 16-bit stereo gives 2 * 16 / 8 = 4. A spec can force a wrong value
        // to test the check on it.
        uint16_t align =
            s.blockAlign >= 0 ? static_cast<uint16_t>(s.blockAlign) : static_cast<uint16_t>(s.channels * s.bits / 8);
        Put32(body, s.rate * align);
        Put16(body, align);
        Put16(body, s.bits);
        if (s.extensible) {
            Put16(body, 22);  // extra size
            Put16(body, s.bits);
            Put32(body, 0);         // channel mask
            Put16(body, s.format);  // sub-format GUID, first two bytes
            // The rest of the 16-byte GUID stays zero, so the reader is expected to tell the
            // format from the first two bytes alone.
            for (int i = 0; i < 14; ++i) body.push_back(0);
        }
    }
    if (s.oddChunk) {
        PutTag(body, "LIST");
        Put32(body, static_cast<uint32_t>(std::strlen(s.oddChunk)));
        for (const char* c = s.oddChunk; *c; ++c) body.push_back(static_cast<uint8_t>(*c));
        // Chunks start at even offsets, and the padding byte is not part of the stated size: "abc"
        // states 3 but takes 4. A reader that skipped only 3 would look for the data chunk one
        // byte too early.
        if (std::strlen(s.oddChunk) % 2) body.push_back(0);
    }
    if (s.withData) {
        PutTag(body, "data");
        // With four bytes of data and 1000 extra, the header states 1004 while the file ends after
        // 4.
        Put32(body, static_cast<uint32_t>(static_cast<int>(s.data.size()) + s.dataSizeExtra));
        PutBytes(body, s.data);
    }
    std::vector<uint8_t> file;
    PutTag(file, "RIFF");
    Put32(file, static_cast<uint32_t>(body.size()));
    PutBytes(file, body);
    return file;
}

TEST(AudioClipTest, ReadsPcmOfEveryKind) {
    {
        WavSpec s;  // 16-bit stereo, two frames
        s.channels = 2;
        s.rate = 4;
        // As little-endian pairs these are 1, -1, -32768 and 32767, which covers both ends of the
        // range. Four samples in two channels are two frames, half a second at 4 Hz.
        s.data = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F};
        std::string error;
        auto c = AudioClip::FromWavBytes("sounds/st.wav", MakeWav(s).data(), MakeWav(s).size(), &error);
        ASSERT_TRUE(c) << error;
        // The clip is named after the file, without its folder and extension.
        EXPECT_EQ(c->Name(), "st");
        EXPECT_EQ(c->Channels(), 2);
        EXPECT_EQ(c->Frames(), 2u);
        EXPECT_FLOAT_EQ(c->Length(), 0.5f);
        EXPECT_EQ(c->Samples(), (std::vector<int16_t>{1, -1, -32768, 32767}));
    }
    {
        WavSpec s;  // 8-bit mono: unsigned around 128, with an odd chunk before the data
        s.bits = 8;
        s.oddChunk = "abc";
        // Each byte v becomes (v - 128) * 256: 128 is silence, 255 gives 32512 and 0 gives -32768.
        s.data = {128, 255, 0};
        std::string error;
        auto bytes = MakeWav(s);
        auto c = AudioClip::FromWavBytes("sounds/m8.wav", bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->SourceBits(), 8);
        EXPECT_EQ(c->Samples(), (std::vector<int16_t>{0, 127 * 256, -128 * 256}));
    }
    {
        WavSpec s;  // the extensible header with a PCM sub-format; a trailing half frame is dropped
        s.extensible = true;
        // Five bytes hold two whole 16-bit samples; the fifth has no partner.
        s.data = {1, 0, 2, 0, 3};
        std::string error;
        auto bytes = MakeWav(s);
        auto c = AudioClip::FromWavBytes("sounds/x.wav", bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->Samples(), (std::vector<int16_t>{1, 2}));
    }
}

TEST(AudioClipTest, BrokenFilesNameTheFileAndTheProblem) {
    WavSpec good;
    good.data = {0, 0, 0, 0};
    // Changes a fresh copy of the good spec, so no row can affect another and each starts from a
    // file with nothing else wrong.
    auto with = [&](auto change) {
        WavSpec s = good;
        change(s);
        return MakeWav(s);
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } rows[] = {
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "sounds/b.wav: not a RIFF WAVE file"},
        {"too short", {'R', 'I', 'F', 'F'}, "sounds/b.wav: not a RIFF WAVE file"},
        {"no format", with([](WavSpec& s) { s.withFormat = false; }), "sounds/b.wav: no fmt chunk"},
        {"no data", with([](WavSpec& s) { s.withData = false; }), "sounds/b.wav: no data chunk"},
        {"float samples", with([](WavSpec& s) {
             // 32 bits would be refused as well, but the message names the format, so the format
             // has to be checked before the sample size.
             s.format = 3;
             s.bits = 32;
         }),
         "sounds/b.wav: unsupported sample format 3 (only PCM)"},
        {"extensible float", with([](WavSpec& s) {
             // The message must name format 3 from the sub-format field, not the 0xFFFE that
             // stands in the header's format field.
             s.extensible = true;
             s.format = 3;
         }),
         "sounds/b.wav: unsupported sample format 3 (only PCM)"},
        {"24-bit", with([](WavSpec& s) {
             s.bits = 24;
             // Three bytes are exactly one 24-bit mono frame, leaving the sample size as the only
             // problem.
             s.data = {0, 0, 0};
         }),
         "sounds/b.wav: 24-bit samples (only 8 or 16)"},
        {"six channels", with([](WavSpec& s) { s.channels = 6; }), "sounds/b.wav: 6 channels (only mono or stereo)"},
        {"no sample rate", with([](WavSpec& s) { s.rate = 0; }), "sounds/b.wav: sample rate 0 Hz is out of range"},
        {"wrong block size", with([](WavSpec& s) { s.blockAlign = 3; }),
         "sounds/b.wav: block size 3 does not match 1 channels of 16 bits"},
        {"data runs past the end", with([](WavSpec& s) { s.dataSizeExtra = 1000; }),
         "sounds/b.wav: the data chunk holds 1004 bytes but the file ends after 4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        EXPECT_FALSE(AudioClip::FromWavBytes("sounds/b.wav", row.bytes.data(), row.bytes.size(), &error));
        EXPECT_EQ(error, row.error);
    }
    std::string error;
    // Goes through Assets rather than from bytes, so this covers a file that is missing
    // altogether.
    EXPECT_FALSE(Assets::Get<AudioClip>("sounds/none.wav", &error));
    EXPECT_EQ(error, "sounds/none.wav: cannot open file");
}

TEST(AudioClipTest, ContentSoundsLoad) {
    const struct {
        const char* path;
        int channels;
        float length;
    } rows[] = {{"sounds/shot.wav", 1, 0.3f}, {"sounds/click.wav", 1, 0.04f}, {"sounds/music_loop.wav", 2, 2.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        std::string error;
        AssetRef<AudioClip> c = Assets::Get<AudioClip>(row.path, &error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->Channels(), row.channels);
        // Lengths may be off by a millisecond, since a file need not hold exactly the named number
        // of seconds.
        EXPECT_NEAR(c->Length(), row.length, 1e-3f);
    }
}

TEST(AudioClipTest, MadeInCodeChecksItsShape) {
    Log::SetEcho(false);
    Log::Clear();
    // Seven samples in two channels make three whole frames, with one sample left over; at 100 Hz
    // that is 0.03 s.
    auto c = AudioClip::Create("tone", 100, 2, std::vector<int16_t>(7, 1));
    EXPECT_EQ(c->Frames(), 3u);
    EXPECT_FLOAT_EQ(c->Length(), 0.03f);
    // A shape that cannot be played still gives a clip object, not null. Its length is 0 and the
    // problem goes to the log, so callers can use the result without a check.
    auto bad = AudioClip::Create("odd", 100, 3, std::vector<int16_t>(6, 1));
    EXPECT_EQ(bad->Length(), 0);
    EXPECT_TRUE(Log::Contains("audio clip odd: 3 channels at 100 Hz cannot be played"));
}

}  // namespace
}  // namespace bh
