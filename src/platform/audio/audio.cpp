/*
 * Keeps a list of playing voices, mirrors it to an audio backend and counts each voice's position
 * itself. Starting a voice adds an entry and stopping one only marks it dead; Advance, run in each
 * Render phase, moves the positions, sends changed settings, ends finished clips and then sweeps
 * out the dead. A main voice's position is its AudioSource's `time`, while a one-shot keeps its
 * own. The master volume belongs to the process, not to an Audio, and a snapshot section reports
 * it with the voices and latest plays.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/data/float_json.h"
#include "platform/data/snapshot_json.h"

namespace bh {

using nlohmann::json;

namespace {

// A static inside a function is made on first use, so the volume is ready even for code that runs
// during static initialisation.
float& MasterStorage() {
    static float volume = 1;
    return volume;
}

// Pitch and gain as voices get them: pitch 0..3 and gain 0..1; a NaN from game arithmetic is
// silence.
constexpr float kMaxPitch = 3;
// NaN fails every comparison, so testing for `> 0` sends it to 0 along with negatives; a pitch of
// 5 becomes 3.
float VoicePitch(float pitch) { return pitch > 0 ? (pitch < kMaxPitch ? pitch : kMaxPitch) : 0; }
float VoiceGain(float volume) { return volume > 0 ? (volume < 1 ? volume : 1) : 0; }

// The plays kept in the snapshot: the last few, enough to see what a scene just did.
constexpr size_t kSnapshotPlays = 20;

json AudioSection(Engine& engine) {
    json s = json::object();
    s["masterVolume"] = FloatJson(Audio::MasterVolume());
    json voices = json::array();
    json plays = json::array();
    size_t total = 0;
    // Without an Audio the section still has all its keys, with empty lists and a zero count.
    if (Audio* audio = engine.Find<Audio>()) {
        std::vector<Audio::VoiceInfo> list;
        audio->Voices(list);
        for (const Audio::VoiceInfo& v : list)
            voices.push_back({{"source", v.source->gameObject()->Name()},
                              {"clip", v.clip ? v.clip->Name() : ""},
                              {"position", FloatJson(v.position)},
                              {"oneShot", v.oneShot}});
        if (NullAudioBackend* rec = audio->Recorder()) {
            total = rec->TotalPlays();
            const auto& all = rec->Plays();
            // With 50 plays this starts at 30. The size check keeps the unsigned subtraction from
            // wrapping when there are fewer than 20.
            size_t from = all.size() > kSnapshotPlays ? all.size() - kSnapshotPlays : 0;
            for (size_t i = from; i < all.size(); ++i) {
                const PlayRecord& p = all[i];
                plays.push_back({{"clip", p.clip},
                                 {"source", p.source},
                                 {"volume", FloatJson(p.volume)},
                                 {"pitch", FloatJson(p.pitch)},
                                 {"oneShot", p.oneShot},
                                 {"frame", p.frame}});
            }
        }
    }
    s["voices"] = std::move(voices);
    s["totalPlays"] = total;
    s["lastPlays"] = std::move(plays);
    return s;
}

// Runs at static initialisation. The reset puts the process-wide volume back to 1, so one run's
// setting does not leak into the next.
[[maybe_unused]] const bool kRegistered = [] {
    snapshot_json::AddSection("audio", AudioSection);
    ProcessState::RegisterReset([] { MasterStorage() = 1; });
    return true;
}();

}  // namespace

float Audio::MasterVolume() { return MasterStorage(); }

// Only stores the value; an Audio passes it to its backend in its next Advance.
void Audio::SetMasterVolume(float volume) { MasterStorage() = std::isnan(volume) ? 0.0f : Clamp01(volume); }

Audio::Audio(Engine& engine) : engine_(engine) {
    // Room for a busy scene's voices at once, so that a shot does not grow the list.
    voices_.reserve(64);
    // Null selects the recording null backend, so backend_ is set from here on and the other
    // methods use it unchecked.
    SetBackend(nullptr);
    // Unscaled time keeps sounds at their real speed when the game's time is slowed or paused.
    engine_.AddPhaseHandler(FramePhase::Render, 100, [this] { Advance(engine_.UnscaledDeltaTime()); });
}

Audio::~Audio() {
    for (Voice& v : voices_)
        if (!v.dead) backend_->Stop(v.id);
}

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // A voice id has meaning only in the backend that gave it, so the old voices are stopped
    // before that backend is replaced.
    if (backend_)
        for (Voice& v : voices_)
            if (!v.dead) backend_->Stop(v.id);
    if (!backend) {
        auto null = std::make_unique<NullAudioBackend>();
        recorder_ = null.get();
        backend_ = std::move(null);
    } else {
        // Null for a backend that does not record. recorder_ only points into backend_, which owns
        // the object.
        recorder_ = dynamic_cast<NullAudioBackend*>(backend.get());
        backend_ = std::move(backend);
    }
    backend_->SetMasterGain(MasterVolume());
    masterSent_ = MasterVolume();
    // Voices that were playing go on in the new backend from where they are.
    for (Voice& v : voices_) {
        if (v.dead) continue;
        VoiceDesc d;
        d.clip = v.clip;
        d.sourceName = v.source->gameObject()->Name();
        // Uses the values last sent, not the source's current ones, so the new backend matches
        // what Advance compares against; any change since then is sent there.
        d.gain = v.gainSent;
        d.pitch = v.pitchSent;
        d.loop = v.loopSent;
        d.oneShot = v.oneShot;
        d.startTime = v.oneShot ? v.position : v.source->time;
        VoiceId old = v.id;
        v.id = backend_->Start(d);
        // The source follows to the new id only if this was still its main voice.
        if (!v.oneShot && v.source->voice_ == old) v.source->voice_ = v.id;
    }
}

VoiceId Audio::StartVoice(AudioSource* source, std::shared_ptr<const AudioClip> clip, float volumeScale, bool oneShot,
                          float startTime) {
    // 0 means no voice, and StopVoice ignores it.
    if (!clip) return 0;
    Voice v;
    v.source = source;
    v.clip = std::move(clip);
    v.position = startTime;
    v.volumeScale = volumeScale;
    v.oneShot = oneShot;
    v.pitchSent = VoicePitch(source->pitch);
    // Only the volume is clamped, before scaling: a volume of 2 with a scale of 0.5 gives 0.5.
    v.gainSent = VoiceGain(source->volume) * volumeScale;
    v.loopSent = !oneShot && source->loop;
    VoiceDesc d;
    d.clip = v.clip;
    d.sourceName = source->gameObject()->Name();
    d.gain = v.gainSent;
    d.pitch = v.pitchSent;
    d.loop = v.loopSent;
    d.oneShot = oneShot;
    d.startTime = startTime;
    v.id = backend_->Start(d);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Audio::StopVoice(VoiceId voice) {
    if (voice == 0) return;
    for (Voice& v : voices_)
        if (v.id == voice && !v.dead) {
            backend_->Stop(v.id);
            // Only marked, not erased, so that the places of the other voices do not shift under a
            // loop in Advance.
            v.dead = true;
        }
}

void Audio::StopVoices(AudioSource* source, bool oneShotsOnly) {
    // With oneShotsOnly the source's main voice plays on; without it both kinds stop.
    for (Voice& v : voices_)
        if (v.source == source && !v.dead && (v.oneShot || !oneShotsOnly)) {
            backend_->Stop(v.id);
            v.dead = true;
        }
}

void Audio::SeekVoice(VoiceId voice, float seconds) {
    for (Voice& v : voices_)
        if (v.id == voice && !v.dead) {
            // A main voice's position is the source's `time`, which is not set here; for it only
            // the backend is told.
            if (v.oneShot) v.position = seconds;
            backend_->SetTime(v.id, seconds);
        }
}

void Audio::Voices(std::vector<VoiceInfo>& out) const {
    // Appends without clearing `out`. The clip pointer is not owned and stays good only while
    // something else holds the clip.
    for (const Voice& v : voices_)
        if (!v.dead) out.push_back({v.source, v.clip.get(), v.oneShot ? v.position : v.source->time, v.oneShot});
}

void Audio::Advance(float realSeconds) {
    if (MasterVolume() != masterSent_) {
        masterSent_ = MasterVolume();
        backend_->SetMasterGain(masterSent_);
    }
    // Index loop: a source's end-of-clip handling never starts voices, but stay safe if it did.
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (v.dead) continue;
        AudioSource* s = v.source;
        float pitch = VoicePitch(s->pitch);
        float gain = VoiceGain(s->volume) * v.volumeScale;
        bool loops = !v.oneShot && s->loop;
        if (pitch != v.pitchSent) backend_->SetPitch(v.id, v.pitchSent = pitch);
        if (gain != v.gainSent) backend_->SetGain(v.id, v.gainSent = gain);
        if (loops != v.loopSent) backend_->SetLooping(v.id, v.loopSent = loops);
        float length = v.clip->Length();
        float& position = v.oneShot ? v.position : s->time;
        // Positions are in clip seconds: half a second at pitch 2 moves 1 second, and pitch 0
        // stands still.
        position += realSeconds * pitch;
        if (position < length) continue;
        // A looping clip of zero length ends instead, as fmod by 0 would give NaN. Otherwise the
        // overshoot is kept: 2.3 in a 2-second clip becomes 0.3.
        if (loops && length > 0) {
            position = std::fmod(position, length);
            continue;
        }
        backend_->Stop(v.id);
        // Marked before MainEnded is called, so a StopVoice from there would not stop it twice.
        v.dead = true;
        if (!v.oneShot) s->MainEnded();
    }
    // Erasing waits until the loop is over, since it moves the entries that the index walks.
    Sweep();
    backend_->Update(realSeconds);
}

void Audio::Sweep() {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.dead; }), voices_.end());
}

}  // namespace bh
