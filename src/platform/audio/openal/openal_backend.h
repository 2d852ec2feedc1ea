#pragma once
// Sound through OpenAL Soft: each voice of the Audio service is one OpenAL source playing its
// clip's buffer (one buffer per clip, shared by every voice of it), with the voice's pitch, gain
// and looping; the master volume is the listener's gain. Sources are heard as they are, not
// placed in the world (the game's sounds are not positional).
//
// The loopback form renders the mix into memory on request instead of a sound card, so tests
// hear exactly what would be played.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace bh {

class Engine;

class OpenAlBackend final : public AudioBackend {
public:
    // Opens the system's default sound device. Null with the reason in `error` when there is none.
    static std::unique_ptr<OpenAlBackend> OpenDevice(std::string* error);
    // Opens a loopback device that mixes `sampleRate` frames per second of stereo 32-bit float
    // only when Render is called (ALC_SOFT_loopback). Null with the reason when unsupported.
    static std::unique_ptr<OpenAlBackend> OpenLoopback(int sampleRate, std::string* error);
    ~OpenAlBackend() override;

    VoiceId Start(const VoiceDesc& desc) override;
    void Stop(VoiceId voice) override;
    // A pitch of 0 holds the voice where it is (OpenAL has no pitch 0); a later pitch above 0
    // lets it go on.
    void SetPitch(VoiceId voice, float pitch) override;
    void SetGain(VoiceId voice, float gain) override;
    void SetLooping(VoiceId voice, bool loop) override;
    void SetTime(VoiceId voice, float seconds) override;
    void SetMasterGain(float gain) override;
    void Update(float realSeconds) override;

    // Loopback only: mixes the next `frames` frames into `out` (2 floats a frame, left first).
    // False on a device that plays to a sound card.
    bool Render(size_t frames, std::vector<float>* out);
    bool IsLoopback() const;
    // Where the device is in the voice's clip, in seconds; -1 for an unknown or stopped voice.
    float DevicePosition(VoiceId voice) const;
    // The device is sounding the voice now (not stopped, not held by pitch 0).
    bool DevicePlaying(VoiceId voice) const;
    // Voices with an OpenAL source.
    size_t LiveSources() const;
    float MasterGain() const;

    struct Device;

private:
    explicit OpenAlBackend(std::unique_ptr<Device> device);
    std::unique_ptr<Device> d_;
};

// Gives the engine's Audio service the system's sound device. With none, logs one line and
// leaves the silent null backend in place. True when a device was opened.
bool InstallDeviceAudio(Engine& engine);

}  // namespace bh
