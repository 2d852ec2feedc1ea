/*
 * Keeps the play state of a source and asks the Audio service for the voices behind it. The main
 * sound has at most one voice, whose id is in voice_ (0 for none), and time outlives that voice,
 * so a later start goes on from it. One-shot ids are not kept; those voices are stopped through
 * the source pointer.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace bh {

BH_REGISTER(AudioSource)
void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Private("time", &AudioSource::time);
    t.Private("playing", &AudioSource::playing);
}

void AudioSource::OnCreate() {
    // A copy of a playing source has no voice of its own yet.
    playing = false;
    paused = false;
    voice_ = 0;
}

void AudioSource::OnEnabled() {
    if (playOnAwake && clip && !playing) {
        paused = false;
        StartMain();
    }
}

void AudioSource::OnDisabled() {
    StopMain();
    if (Audio* a = engine().Find<Audio>()) a->StopVoices(this, true);
    playing = false;
    paused = false;
}

void AudioSource::OnDestroyed() {
    // The service's voices hold a plain pointer to this source, so one-shots must go too, not just
    // the main voice.
    if (Audio* a = engine().Find<Audio>()) a->StopVoices(this, false);
    voice_ = 0;
    playing = false;
}

void AudioSource::StartMain() {
    StopMain();
    voice_ = engine().Get<Audio>().StartVoice(this, std::static_pointer_cast<const AudioClip>(clip.Shared()), 1, false,
                                              time);
    playing = voice_ != 0;
}

void AudioSource::StopMain() {
    if (voice_ == 0) return;
    if (Audio* a = engine().Find<Audio>()) a->StopVoice(voice_);
    voice_ = 0;
}

void AudioSource::MainEnded() {
    voice_ = 0;
    playing = false;
    paused = false;
    time = 0;
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled() || !clip) return;
    // After SetTime(2) on a stopped source this starts at 2; a paused one starts over at 0.
    if (playing || paused) time = 0;
    paused = false;
    StartMain();
}

void AudioSource::Stop() {
    StopMain();
    if (Audio* a = engine().Find<Audio>()) a->StopVoices(this, true);
    playing = false;
    paused = false;
    time = 0;
}

void AudioSource::Pause() {
    if (!playing) return;
    StopMain();
    playing = false;
    paused = true;
}

void AudioSource::UnPause() {
    // Tested before paused is cleared, so a call on a source without a clip leaves it paused and
    // can be repeated.
    if (!paused || !IsActiveAndEnabled() || !clip) return;
    paused = false;
    StartMain();
}

void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale) {
    if (!IsActiveAndEnabled() || !oneShot) return;
    engine().Get<Audio>().StartVoice(this, std::static_pointer_cast<const AudioClip>(oneShot.Shared()),
                                     volumeScale > 0 ? volumeScale : 0, true, 0);
}

void AudioSource::SetTime(float seconds) {
    if (!(seconds > 0)) seconds = 0;  // NaN too
    if (AudioClip* c = clip.Get()) seconds = std::min(seconds, c->Length());
    time = seconds;
    // Without a voice only time changes, and StartMain passes it on later.
    if (voice_ != 0) engine().Get<Audio>().SeekVoice(voice_, seconds);
}

}  // namespace bh
