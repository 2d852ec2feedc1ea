/*
 * Stands in for a sound device by keeping the settings of live voices and a log of starts. Nothing
 * is played, so a voice stays live until Stop is called, and the setters change its live settings
 * but not its record.
 */
#include "platform/audio/null_audio_backend.h"

#include "platform/core/engine.h"

namespace bh {

VoiceId NullAudioBackend::Start(const VoiceDesc& desc) {
    VoiceId id = nextVoice_++;
    voices_[id] = desc;
    // With 10000 records the oldest 5000 go at once, so the cost of shifting the rest falls on few
    // plays.
    if (plays_.size() >= kMaxRecords) plays_.erase(plays_.begin(), plays_.begin() + kMaxRecords / 2);
    PlayRecord r;
    r.voice = id;
    r.clip = desc.clip ? desc.clip->Name() : "";
    r.source = desc.sourceName;
    r.volume = desc.gain;
    r.pitch = desc.pitch;
    r.oneShot = desc.oneShot;
    r.loop = desc.loop;
    r.startTime = desc.startTime;
    // Without a current engine the record keeps time 0 and frame 0.
    if (Engine* e = Engine::CurrentOrNull()) {
        r.realTime = e->RealTime();
        r.frame = e->FrameCount();
    }
    plays_.push_back(std::move(r));
    ++totalPlays_;
    return id;
}

void NullAudioBackend::Stop(VoiceId voice) { voices_.erase(voice); }

void NullAudioBackend::SetPitch(VoiceId voice, float pitch) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.pitch = pitch;
}

void NullAudioBackend::SetGain(VoiceId voice, float gain) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.gain = gain;
}

void NullAudioBackend::SetLooping(VoiceId voice, bool loop) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.loop = loop;
}

void NullAudioBackend::SetTime(VoiceId voice, float seconds) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.startTime = seconds;
}

// The pointer holds until that voice is stopped; starting other voices does not move map entries.
const VoiceDesc* NullAudioBackend::Voice(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

}  // namespace bh
