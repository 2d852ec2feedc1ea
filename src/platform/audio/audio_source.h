#pragma once
// Audio sources: play a clip from their scene object, plus one-shots over it.
//
// A source plays only while it is enabled on an active object: switching it off stops its
// sounds but keeps its playback position (Time() goes on reporting it). Switching it back on
// resumes nothing by itself, except with playOnAwake, which starts the clip from the position
// set — also when the source first becomes active. Play, PlayOneShot and UnPause on a source
// that is off do nothing. Positions advance in real time (see audio.h).
#include "platform/audio/audio_backend.h"
#include "platform/core/asset.h"
#include "platform/core/component.h"

namespace bh {

class Audio;

class AudioSource final : public Component {
    BH_COMPONENT(AudioSource, Component)
public:
    AssetRef<AudioClip> clip;
    float volume = 1;          // 0..1
    float pitch = 1;           // playback speed, played within 0 (frozen)..3
    bool loop = false;         // the main sound wraps at the clip's end
    bool playOnAwake = false;  // starts playing whenever it becomes active-and-enabled

    // Plays `clip` as the main sound: from Time() when stopped (0 unless SetTime moved it), from
    // the start when it is playing or paused already.
    void Play();
    // Stops every sound of the source; the position goes back to 0.
    void Stop();
    // Stops the main sound, keeping its position; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Plays a clip once over whatever is playing, at volume x `volumeScale`. Never changes the
    // main sound, IsPlaying or Time(). Without an argument, the source's own clip.
    void PlayOneShot() { PlayOneShot(clip, 1); }
    void PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1);

    // The main sound is playing (one-shots do not count).
    bool IsPlaying() const { return playing; }
    bool IsPaused() const { return paused; }
    // The main sound's playback position in seconds into the clip.
    float Time() const { return time; }
    // Moves the position, clamped to 0..the clip's length; a playing sound jumps there.
    void SetTime(float seconds);

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class Audio;
    void StartMain();
    void StopMain();
    // Called by the service when the main voice ran off the end of a clip.
    void MainEnded();

    float time = 0;
    bool playing = false;
    bool paused = false;
    VoiceId voice_ = 0;
};

}  // namespace bh
