#pragma once
// The backend of the headless runner and the tests: no sound, but a record of every voice
// started, so tests can read what was played, by whom, how loud, at what pitch and when.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/core/pool.h"

namespace bh {

struct PlayRecord {
    VoiceId voice = 0;
    std::string clip;    // the clip's name
    std::string source;  // the audio source's object name
    float volume = 1;
    float pitch = 1;
    bool oneShot = false;
    bool loop = false;
    float startTime = 0;  // seconds into the clip
    double realTime = 0;  // the engine's real clock when it started
    uint64_t frame = 0;   // the engine's frame number when it started
};

class NullAudioBackend final : public AudioBackend {
public:
    // At most this many records are kept; older ones are dropped (TotalPlays still counts them).
    static constexpr size_t kMaxRecords = 10000;
    // The record list has its full size from the start (address space only until used), so a
    // play never grows it.
    NullAudioBackend() { plays_.reserve(kMaxRecords); }

    VoiceId Start(const VoiceDesc& desc) override;
    void Stop(VoiceId voice) override;
    void SetPitch(VoiceId voice, float pitch) override;
    void SetGain(VoiceId voice, float gain) override;
    void SetLooping(VoiceId voice, bool loop) override;
    void SetTime(VoiceId voice, float seconds) override;
    void SetMasterGain(float gain) override { masterGain_ = gain; }

    // Every start, oldest first.
    const std::vector<PlayRecord>& Plays() const { return plays_; }
    size_t TotalPlays() const { return totalPlays_; }
    void ClearPlays() { plays_.clear(); }
    // Voices started and not stopped.
    size_t ActiveVoices() const { return voices_.size(); }
    bool IsActive(VoiceId voice) const { return voices_.count(voice) != 0; }
    // The settings a live voice has now; null for a stopped one.
    const VoiceDesc* Voice(VoiceId voice) const;
    float MasterGain() const { return masterGain_; }

private:
    std::vector<PlayRecord> plays_;
    size_t totalPlays_ = 0;
    // A voice a shot: the map's entries come from the recycled pools.
    std::unordered_map<VoiceId, VoiceDesc, std::hash<VoiceId>, std::equal_to<VoiceId>,
                       PoolAllocator<std::pair<const VoiceId, VoiceDesc>>>
        voices_;
    VoiceId nextVoice_ = 1;
    float masterGain_ = 1;
};

}  // namespace bh
