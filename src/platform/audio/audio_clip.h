#pragma once
// Sound clips (asset type "AudioClip"): WAV files under content/sounds/, 8- or 16-bit PCM,
// mono or stereo, read by our own small RIFF reader. The samples are kept, as 16-bit
// interleaved frames, for the playing backend.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"

namespace bh {

class AudioClip final : public Asset {
public:
    static constexpr const char* kAssetType = "AudioClip";

    // A clip made in code: `samples` holds `channels` interleaved 16-bit values per frame
    // (a trailing partial frame is dropped). Channels other than 1 or 2, or a sample rate of 0,
    // give an empty clip and an error line.
    static std::shared_ptr<AudioClip> Create(std::string name, int sampleRate, int channels,
                                             std::vector<int16_t> samples);
    // Reads WAV file bytes; `file` names the file in errors ("sounds/x.wav: no data chunk").
    static std::shared_ptr<AudioClip> FromWavBytes(const std::string& file, const uint8_t* data, size_t size,
                                                   std::string* error);

    // The file stem ("shot" for sounds/shot.wav), or the name given to Create.
    const std::string& Name() const { return name_; }
    // Seconds of sound at normal pitch.
    float Length() const { return sampleRate_ ? static_cast<float>(frames_) / static_cast<float>(sampleRate_) : 0; }
    int Frequency() const { return sampleRate_; }  // frames per second
    int Channels() const { return channels_; }
    size_t Frames() const { return frames_; }
    // The bit depth of the file (8 or 16); 16 for clips made in code.
    int SourceBits() const { return bits_; }
    // Frames() * Channels() signed 16-bit values, channels interleaved.
    const std::vector<int16_t>& Samples() const { return samples_; }

private:
    std::string name_;
    int sampleRate_ = 0;
    int channels_ = 0;
    int bits_ = 16;
    size_t frames_ = 0;
    std::vector<int16_t> samples_;
};

}  // namespace bh
