/*
 * Turns WAV bytes or ready-made samples into clips of interleaved 16-bit frames. A loader
 * registered during static initialisation reads a file and hands its bytes to FromWavBytes, which
 * walks the chunks first, checks the gathered format next and converts the samples last. A file
 * that cannot be read or parsed gives no clip and an error text, while Create answers bad
 * parameters with an empty clip and a log line.
 */
#include "platform/audio/audio_clip.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/data/data_file.h"

namespace bh {

namespace {

[[maybe_unused]] const bool kLoaderRegistered = [] {
    Assets::RegisterLoader(AudioClip::kAssetType, [](const std::string& full, const std::string& file) {
        AssetLoadResult r;
        std::vector<uint8_t> bytes;
        if (!data_file::ReadBytes(full, &bytes)) {
            r.error = file + ": cannot open file";
            return r;
        }
        // On a failed parse the asset stays null and the parser has filled r.error itself.
        r.asset = AudioClip::FromWavBytes(file, bytes.data(), bytes.size(), &r.error);
        return r;
    });
    return true;
}();

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters: 0x44
// 0xAC gives 0xAC44, which is 44100.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
bool Tag(const uint8_t* p, const char* tag) {
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int sampleRate, int channels,
                                             std::vector<int16_t> samples) {
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    // Returns before the rate, channels and samples are set, so Length() and Frames() are 0 on the
    // clip handed back.
    if ((channels != 1 && channels != 2) || sampleRate <= 0) {
        Log::Error("audio clip " + c->name_ + ": " + std::to_string(channels) + " channels at " +
                   std::to_string(sampleRate) + " Hz cannot be played");
        return c;
    }
    c->sampleRate_ = sampleRate;
    c->channels_ = channels;
    c->frames_ = samples.size() / static_cast<size_t>(channels);
    // Cuts the samples to whole frames: 7 values in stereo make 3 frames and the seventh value
    // goes. This keeps Samples().size() equal to Frames() * Channels().
    samples.resize(c->frames_ * static_cast<size_t>(channels));
    c->samples_ = std::move(samples);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(const std::string& file, const uint8_t* data, size_t size,
                                                   std::string* error) {
    auto fail = [&](const std::string& message) -> std::shared_ptr<AudioClip> {
        if (error) *error = file + ": " + message;
        return nullptr;
    };
    if (size < 12 || !Tag(data, "RIFF") || !Tag(data + 8, "WAVE")) return fail("not a RIFF WAVE file");
    // The RIFF size may be wrong in files written by careless tools; the chunks are read up to
    // the real end of the file.
    size_t end = size;
    size_t pos = 12;
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t sampleRate = 0;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    // Each pass needs a full 8-byte chunk header; fewer bytes left at the end are ignored. The fmt
    // and data chunks may come in either order, and a repeated one replaces the earlier.
    while (pos + 8 <= end) {
        const uint8_t* chunk = data + pos;
        uint32_t chunkSize = U32(chunk + 4);
        size_t body = pos + 8;
        // Compared with the bytes left instead of adding to body, so a huge chunkSize cannot wrap
        // around where size_t has 32 bits. The loop condition keeps body within end, so the
        // subtraction cannot wrap either.
        if (chunkSize > end - body) {
            if (Tag(chunk, "data"))
                return fail("the data chunk holds " + std::to_string(chunkSize) + " bytes but the file ends after " +
                            std::to_string(end - body));
            return fail("chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                        "\" runs past the end of the file");
        }
        if (Tag(chunk, "fmt ")) {
            if (chunkSize < 16) return fail("the fmt chunk is too short (" + std::to_string(chunkSize) + " bytes)");
            const uint8_t* f = data + body;
            format = U16(f);
            channels = U16(f + 2);
            sampleRate = U32(f + 4);
            blockAlign = U16(f + 12);
            bits = U16(f + 14);
            if (format == kFormatExtensible) {
                if (chunkSize < 40) return fail("the extensible fmt chunk is too short");
                format = U16(f + 24);  // the first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            samples = data + body;
            sampleBytes = chunkSize;
        }
        pos = body + chunkSize + (chunkSize & 1u);  // chunks are padded to even sizes
    }
    if (!haveFormat) return fail("no fmt chunk");
    if (format != kFormatPcm) return fail("unsupported sample format " + std::to_string(format) + " (only PCM)");
    if (channels != 1 && channels != 2) return fail(std::to_string(channels) + " channels (only mono or stereo)");
    if (bits != 8 && bits != 16) return fail(std::to_string(bits) + "-bit samples (only 8 or 16)");
    if (sampleRate == 0 || sampleRate > 384000)
        return fail("sample rate " + std::to_string(sampleRate) + " Hz is out of range");
    // 16-bit stereo needs 2 * 16 / 8 = 4 bytes. Past this check blockAlign is at least 1, so the
    // division into frames below never divides by 0.
    if (blockAlign != channels * bits / 8)
        return fail("block size " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
                    " channels of " + std::to_string(bits) + " bits");
    if (!samples) return fail("no data chunk");

    auto c = std::make_shared<AudioClip>();
    c->name_ = std::filesystem::path(file).stem().string();
    c->sampleRate_ = static_cast<int>(sampleRate);
    c->channels_ = channels;
    c->bits_ = bits;
    c->frames_ = sampleBytes / blockAlign;  // a trailing partial frame is dropped
    size_t count = c->frames_ * channels;
    c->samples_.resize(count);
    // Stretches 8 bits over the 16-bit range: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (bits == 8) {
        for (size_t i = 0; i < count; ++i)  // 8-bit WAV is unsigned, centred on 128
            c->samples_[i] = static_cast<int16_t>((static_cast<int>(samples[i]) - 128) * 256);
    } else {
        // The cast brings back the sign: bytes 0xFF 0xFF read as 65535 and become -1.
        for (size_t i = 0; i < count; ++i) c->samples_[i] = static_cast<int16_t>(U16(samples + 2 * i));
    }
    return c;
}

}  // namespace bh
