#pragma once
// What plays sound: a device backend (audio/openal/) or the null backend that only records.
// The engine side (the Audio service) owns every rule — positions, looping, clip ends, the
// master volume — and tells the backend which voices to start and stop and how to set them.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"

namespace bh {

// A playing sound. 0 is never a voice.
using VoiceId = uint64_t;

struct VoiceDesc {
    std::shared_ptr<const AudioClip> clip;
    std::string sourceName;  // the audio source's object name (for records and diagnostics)
    float gain = 1;          // the source's volume, times the one-shot scale; 0..1
    float pitch = 1;         // playback speed, >= 0
    bool loop = false;
    bool oneShot = false;  // played over the source's main sound
    float startTime = 0;   // seconds into the clip
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts a voice and returns its id (never 0).
    virtual VoiceId Start(const VoiceDesc& desc) = 0;
    // Stops a voice and forgets it. An unknown or stopped id does nothing.
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetPitch(VoiceId voice, float pitch) = 0;
    virtual void SetGain(VoiceId voice, float gain) = 0;
    virtual void SetLooping(VoiceId voice, bool loop) = 0;
    // Moves a voice's playback to `seconds` into its clip.
    virtual void SetTime(VoiceId voice, float seconds) = 0;
    // The gain of everything: the master volume, 0..1.
    virtual void SetMasterGain(float gain) = 0;
    // Once a frame after the frame's changes, with the real frame time in seconds.
    virtual void Update(float /*realSeconds*/) {}
};

}  // namespace bh
