#pragma once
// Sound: the master volume and the Audio service, which plays audio sources' voices through a
// backend (the null backend until a device backend is installed).
//
// Playback positions are kept here, not on the device: once a frame, in the Render phase, each
// playing voice advances by the real (unscaled) frame time x its source's pitch, because sound
// goes on playing on a device while the game is paused (time scale 0). A voice that reaches the
// end of its clip stops — a source's main sound then reads as not playing, at position 0 —
// unless its source loops, in which case the position wraps to the start. Pitch and volume
// changes on a source reach its voices in that same step.
#include <memory>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/engine.h"

namespace bh {

class AudioSource;

class Audio final : public Service {
public:
    explicit Audio(Engine& engine);
    ~Audio() override;

    // The volume of all sound, 0..1. Process-wide: it survives scene changes and engines.
    static float MasterVolume();
    // Clamped to 0..1 (a NaN counts as 0).
    static void SetMasterVolume(float volume);

    AudioBackend& Backend() { return *backend_; }
    // Installs a device backend; every voice of the old one is stopped first. Null installs a
    // fresh null backend.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    // The null backend when it is the one in use, else null.
    NullAudioBackend* Recorder() { return recorder_; }

    // Advances every voice by `realSeconds` (see the top of this file). Runs in the Render
    // phase; tests may call it directly.
    void Advance(float realSeconds);

    // Used by AudioSource.
    // Starts a voice for `source`: its main sound, or a one-shot over it. Returns 0 when the
    // clip is null.
    VoiceId StartVoice(AudioSource* source, std::shared_ptr<const AudioClip> clip, float volumeScale, bool oneShot,
                       float startTime);
    void StopVoice(VoiceId voice);
    // Stops the source's one-shots, or all its voices.
    void StopVoices(AudioSource* source, bool oneShotsOnly);
    void SeekVoice(VoiceId voice, float seconds);
    // Voices playing now (main and one-shot).
    size_t VoiceCount() const { return voices_.size(); }

    struct VoiceInfo {
        const AudioSource* source;
        const AudioClip* clip;
        float position;
        bool oneShot;
    };
    // Every playing voice, in start order (for the snapshot and tests).
    void Voices(std::vector<VoiceInfo>& out) const;

private:
    struct Voice {
        VoiceId id = 0;
        AudioSource* source = nullptr;
        std::shared_ptr<const AudioClip> clip;
        float position = 0;  // one-shots only; a main voice's position is its source's Time()
        float volumeScale = 1;
        bool oneShot = false;
        bool dead = false;
        float pitchSent = 1, gainSent = 1;
        bool loopSent = false;
    };
    void Sweep();

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    NullAudioBackend* recorder_ = nullptr;
    std::vector<Voice> voices_;
    float masterSent_ = -1;
};

}  // namespace bh
