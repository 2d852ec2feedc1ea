/*
 * Drives AudioSource components through an Engine and checks what arrives at the null backend,
 * which records plays and keeps track of voices. Tests step the engine to let time pass, then
 * compare the source's own position and state with the recorded plays, voices and gains. The clips
 * are silent, since only their names and lengths matter. The master volume belongs to the process
 * rather than to an engine, so it is put back to 1 after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/data/snapshot_json.h"
#include "support/support.h"

#include <nlohmann/json.hpp>

namespace bh {
namespace {

using test::kFrame;

// At 1000 Hz in mono there is one sample for each millisecond, so 0.5 s is 500 zero samples.
AssetRef<AudioClip> Clip(const char* name, float seconds) {
    return AssetRef<AudioClip>(
        AudioClip::Create(name, 1000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 0)));
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        Audio::SetMasterVolume(1);
    }
    void TearDown() override { Audio::SetMasterVolume(1); }

    // The object is switched off before the source is added, so with activeAtFirst false a test
    // can set fields and position before the source is first activated. The engine owns the
    // object; the pointer is good until that is destroyed.
    AudioSource* MakeSource(const char* name, AssetRef<AudioClip> clip, bool activeAtFirst = true) {
        GameObject* g = engine.CreateObject(name);
        if (!activeAtFirst) g->SetActive(false);
        auto* s = g->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    void Run(double seconds) { test::StepSeconds(engine, seconds); }
    // Asks the engine for the service each time. Recorder gives a pointer, and the tests count on
    // it not being null here.
    NullAudioBackend& Recorder() { return *engine.Get<Audio>().Recorder(); }

    Engine engine;
};

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheMainSound) {
    AudioSource* gun = MakeSource("M1 Garand", Clip("shot", 0.3f));
    gun->volume = 0.5f;
    gun->pitch = 1.1f;
    AssetRef<AudioClip> ding = Clip("ding", 0.5f);
    gun->Play();
    // Without arguments a one-shot plays the source's own clip at its own volume.
    gun->PlayOneShot();
    engine.Step(kFrame);
    gun->PlayOneShot(ding, 0.5f);

    const auto& plays = Recorder().Plays();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_FALSE(plays[0].oneShot);
    EXPECT_TRUE(plays[1].oneShot);
    EXPECT_EQ(plays[1].clip, "shot");
    EXPECT_EQ(plays[1].source, "M1 Garand");
    EXPECT_FLOAT_EQ(plays[1].volume, 0.5f);
    EXPECT_FLOAT_EQ(plays[1].pitch, 1.1f);
    EXPECT_EQ(plays[2].clip, "ding");
    EXPECT_FLOAT_EQ(plays[2].volume, 0.25f);  // volume x scale
    // One step came before this play, so it is recorded in frame 1, while the first two belong to
    // frame 0.
    EXPECT_EQ(plays[2].frame, 1u);
    EXPECT_EQ(Recorder().ActiveVoices(), 3u);  // all three at once
    // One-shots leave the main sound's state alone.
    EXPECT_TRUE(gun->IsPlaying());
    // The position counts seconds of the clip, not of the clock, so one frame moves it by the
    // frame time times the pitch.
    EXPECT_NEAR(gun->Time(), kFrame * 1.1, 1e-5);

    // Each ends with its own clip: the shots after 0.3 s of sound, the ding after 0.5 s.
    Run(0.3);
    // At pitch 1.1 a 0.3 s clip is over after about 0.27 s of real time, so both shots have ended
    // and only the ding is left.
    EXPECT_EQ(Recorder().ActiveVoices(), 1u);
    EXPECT_FALSE(gun->IsPlaying());
    Run(0.2);
    EXPECT_EQ(Recorder().ActiveVoices(), 0u);
}

TEST_F(AudioSourceTest, PositionAdvancesByRealTimeTimesPitch) {
    AudioSource* normal = MakeSource("Normal", Clip("music", 10));
    AudioSource* fast = MakeSource("Fast", Clip("music", 10));
    fast->pitch = 2;
    normal->Play();
    fast->Play();
    Run(0.5);
    EXPECT_NEAR(normal->Time(), 0.5, 1e-4);
    EXPECT_NEAR(fast->Time(), 1.0, 1e-4);
    // Paused game: sound goes on.
    engine.SetTimeScale(0);
    Run(0.5);
    EXPECT_NEAR(normal->Time(), 1.0, 1e-4);
    EXPECT_NEAR(fast->Time(), 2.0, 1e-4);
    // A pitch change reaches the playing voice.
    fast->pitch = 0.5f;
    engine.Step(kFrame);
    // Plays()[1] is the second play, that of the fast source; its voice number leads from the
    // record to the voice still sounding. The new pitch is handed over during the step.
    EXPECT_FLOAT_EQ(Recorder().Voice(Recorder().Plays()[1].voice)->pitch, 0.5f);
}

TEST_F(AudioSourceTest, OutOfRangePitchAndVolumePlayWithinLimits) {
    // Pitch is held within 0 to 3 and volume within 0 to 1, and NaN counts as 0 for both. Pitch 10
    // therefore moves the position 3 s in one second, and pitch -1 leaves it where it was.
    const struct {
        float pitch, volume;
        float advanced, gain;  // after one second
    } rows[] = {{-1, 0.5f, 0, 0.5f}, {NAN, NAN, 0, 0}, {10, 2, 3, 1}, {INFINITY, -1, 3, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pitch);
        // The clip is far longer than the 3 s covered at the highest pitch, so no row reaches its
        // end.
        AudioSource* s = MakeSource("S", Clip("a", 100));
        s->pitch = row.pitch;
        s->volume = row.volume;
        s->Play();
        Run(1);
        EXPECT_NEAR(s->Time(), row.advanced, 1e-3);
        EXPECT_FLOAT_EQ(Recorder().Plays().back().volume, row.gain);
        s->Stop();
    }
}

TEST_F(AudioSourceTest, ClipEndStopsOrWraps) {
    AudioSource* once = MakeSource("Once", Clip("a", 1));
    AudioSource* looped = MakeSource("Loop", Clip("b", 1));
    looped->loop = true;
    once->Play();
    looped->Play();
    Run(1.25);
    EXPECT_FALSE(once->IsPlaying());
    // A sound that runs out goes back to position 0, while the looped one carries the surplus
    // over: 1.25 - 1 = 0.25.
    EXPECT_EQ(once->Time(), 0);
    EXPECT_TRUE(looped->IsPlaying());
    EXPECT_NEAR(looped->Time(), 0.25, 1e-4);
    EXPECT_EQ(Recorder().ActiveVoices(), 1u);
    // Play again on a stopped source starts from the position, so from 0 after the end.
    once->Play();
    EXPECT_EQ(Recorder().Plays().back().startTime, 0);
}

TEST_F(AudioSourceTest, DisabledSourceKeepsAndReportsItsPosition) {
    AudioSource* music = MakeSource("Music", Clip("music", 10));
    music->Play();
    Run(0.5);
    music->SetEnabled(false);
    // The source is off for this whole second, which must not count towards its position.
    Run(1);
    EXPECT_NEAR(music->Time(), 0.5, 1e-4);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(Recorder().ActiveVoices(), 0u);
    // Off, it plays nothing.
    size_t plays = Recorder().TotalPlays();
    music->Play();
    music->PlayOneShot();
    // Neither call is recorded at all, so the source itself drops them and the backend never hears
    // of them.
    EXPECT_EQ(Recorder().TotalPlays(), plays);
    // Without playOnAwake, switching it on again resumes nothing.
    music->SetEnabled(true);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_NEAR(music->Time(), 0.5, 1e-4);
    // Deactivating the object counts as switching off too.
    music->Play();
    Run(0.5);
    music->gameObject()->SetActive(false);
    // Play went on from the kept 0.5 and half a second was added. The position is already right at
    // once, with no step after switching off.
    EXPECT_NEAR(music->Time(), 1.0, 1e-4);
}

// The menu music: positions remembered while a level plays, set before the source comes back.
TEST_F(AudioSourceTest, PlayOnAwakeResumesFromThePositionSet) {
    AudioSource* music = MakeSource("Music", Clip("music", 10), false);
    music->playOnAwake = true;
    music->loop = true;
    music->SetTime(2.5f);  // before its first activation
    music->gameObject()->SetActive(true);
    // Activation starts the sound straight away, without waiting for a step.
    ASSERT_TRUE(music->IsPlaying());
    EXPECT_FLOAT_EQ(Recorder().Plays().back().startTime, 2.5f);
    Run(0.5);
    EXPECT_NEAR(music->Time(), 3.0, 1e-4);

    music->SetEnabled(false);
    // A position set while the source is off replaces the one it kept, and the next start uses it.
    music->SetTime(7);
    music->SetEnabled(true);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FLOAT_EQ(Recorder().Plays().back().startTime, 7);
    Run(0.5);
    EXPECT_NEAR(music->Time(), 7.5, 1e-4);
    // Moving a playing source jumps its voice there.
    music->SetTime(1);
    EXPECT_FLOAT_EQ(Recorder().Voice(Recorder().Plays().back().voice)->startTime, 1);
    // Positions beyond the clip are clamped to it.
    music->SetTime(50);
    // Clamped to the length even though this source loops: 50 gives 10, not a wrapped position.
    EXPECT_FLOAT_EQ(music->Time(), 10);
}

TEST_F(AudioSourceTest, StopPauseAndRestart) {
    AudioSource* s = MakeSource("S", Clip("a", 10));
    s->Play();
    Run(1);
    s->Pause();
    EXPECT_FALSE(s->IsPlaying());
    Run(1);
    s->UnPause();
    // Resuming is recorded as a new play that starts at the paused position, so the second spent
    // paused is not counted.
    EXPECT_FLOAT_EQ(Recorder().Plays().back().startTime, s->Time());
    EXPECT_NEAR(s->Time(), 1, 1e-4);
    // A restart from 0 happens only because the sound is playing; on a stopped or switched-off
    // source Play goes on from the position it has.
    s->Play();  // while playing: from the start
    EXPECT_EQ(s->Time(), 0);
    Run(1);
    s->PlayOneShot();
    s->Stop();
    EXPECT_EQ(s->Time(), 0);
    // Stop ends the one-shot as well as the main sound, so no voice is left.
    EXPECT_EQ(Recorder().ActiveVoices(), 0u);
    // Destroying a playing source silences it.
    s->Play();
    engine.Destroy(s->gameObject());
    // The voice count is taken after a step, once the engine has had a frame to carry out the
    // destruction.
    engine.Step(kFrame);
    EXPECT_EQ(Recorder().ActiveVoices(), 0u);
}

TEST_F(AudioSourceTest, MasterVolumeIsClampedAndGlobal) {
    const struct { float set, read; } rows[] = {{0.5f, 0.5f}, {1.5f, 1}, {-2, 0}, {NAN, 0}, {0, 0}, {1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.set);
        Audio::SetMasterVolume(row.set);
        EXPECT_EQ(Audio::MasterVolume(), row.read);
    }
    Audio::SetMasterVolume(0.25f);
    // This test makes no source, so the service is asked for here to have it in place before the
    // step.
    engine.Get<Audio>();
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(Recorder().MasterGain(), 0.25f);
    nlohmann::json s = snapshot_json::Take(engine, "Test")["audio"];
    // 0.25 has an exact binary form, so the float compares equal to the number in the snapshot.
    EXPECT_EQ(s["masterVolume"], 0.25);
}

TEST(AudioGlobalTest, MasterVolumeOutlivesTheEngine) {
    Log::SetEcho(false);
    {
        Engine engine;
        // The inner engine is gone at the closing brace, and the value has to survive it.
        Audio::SetMasterVolume(0.3f);
    }
    Engine engine;
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 0.3f);
    // A new audio service hands it to its backend from the start.
    EXPECT_FLOAT_EQ(engine.Get<Audio>().Recorder()->MasterGain(), 0.3f);
    // This test has no fixture to put the volume back, so it does so itself for the tests that
    // follow.
    Audio::SetMasterVolume(1);
}

TEST_F(AudioSourceTest, ClonedPlayingSourceStartsSilentUnlessItPlaysOnAwake) {
    AudioSource* s = MakeSource("Orig", Clip("a", 10));
    s->Play();
    Run(0.5);
    GameObject* copy = engine.Clone(s->gameObject(), {}, {});
    auto* c = copy->GetComponent<AudioSource>();
    EXPECT_FALSE(c->IsPlaying());
    // The one voice is the original's: copying an object that is playing must not double its
    // sound.
    EXPECT_EQ(Recorder().ActiveVoices(), 1u);
}

}  // namespace
}  // namespace bh
