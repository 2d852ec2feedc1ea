// The OpenAL backend on OpenAL Soft's loopback device: the mix is rendered into memory, frame
// by frame, in step with the engine, so what would be heard is checked exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/openal/openal_backend.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace bh {
namespace {

constexpr int kRate = 48000;
constexpr double kFrame = 0.025;  // 1200 device frames a frame
constexpr size_t kDeviceFrames = 1200;

// A constant level (a quarter of full scale) for `seconds`, so the mix's level is easy to read.
AssetRef<AudioClip> Level(const char* name, float seconds, int16_t value = 8192) {
    return AssetRef<AudioClip>(
        AudioClip::Create(name, kRate, 1, std::vector<int16_t>(static_cast<size_t>(seconds * kRate), value)));
}

class OpenAlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        Audio::SetMasterVolume(1);
        std::string error;
        auto backend = OpenAlBackend::OpenLoopback(kRate, &error);
        ASSERT_TRUE(backend) << error;
        al = backend.get();
        engine.Get<Audio>().SetBackend(std::move(backend));
    }
    void TearDown() override { Audio::SetMasterVolume(1); }

    AudioSource* MakeSource(const char* name, AssetRef<AudioClip> clip) {
        GameObject* g = engine.CreateObject(name);
        auto* s = g->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    // Steps the engine and mixes the same stretch of time; returns the left channel's level at
    // the end of it (past any gain ramp).
    float Run(int frames) {
        float level = 0;
        for (int i = 0; i < frames; ++i) {
            engine.Step(kFrame);
            std::vector<float> mix;
            EXPECT_TRUE(al->Render(kDeviceFrames, &mix));
            level = mix[2 * (kDeviceFrames - 1)];
        }
        return level;
    }

    Engine engine;
    OpenAlBackend* al = nullptr;
};

// The backend numbers its voices in start order from 1; the tests name voices that way.
TEST_F(OpenAlTest, PitchTwoAdvancesThePlaybackPositionTwiceAsFast) {
    AudioSource* normal = MakeSource("Normal", Level("a", 4));
    AudioSource* fast = MakeSource("Fast", Level("b", 4));
    fast->pitch = 2;
    normal->Play();
    fast->Play();
    Run(20);  // half a second
    EXPECT_NEAR(al->DevicePosition(1), 0.5f, 1e-3f);
    EXPECT_NEAR(al->DevicePosition(2), 1.0f, 1e-3f);
    // The engine's positions, which the game reads, agree with the device's.
    EXPECT_NEAR(normal->Time(), 0.5f, 1e-4f);
    EXPECT_NEAR(fast->Time(), 1.0f, 1e-4f);

    // A pitch change mid-play: the fast one now runs at half speed.
    fast->pitch = 0.5f;
    Run(20);
    EXPECT_NEAR(al->DevicePosition(2), 1.25f, 2e-3f);
    EXPECT_NEAR(fast->Time(), 1.25f, 1e-4f);
}

TEST_F(OpenAlTest, PitchZeroHoldsTheSoundWhereItIsAndSilencesIt) {
    AudioSource* s = MakeSource("Held", Level("a", 4));
    s->Play();
    float playing = Run(8);  // 0.2 s
    EXPECT_GT(playing, 0.1f);
    s->pitch = 0;
    float held = Run(8);
    EXPECT_NEAR(al->DevicePosition(1), 0.2f, 1e-3f);
    EXPECT_FALSE(al->DevicePlaying(1));
    EXPECT_EQ(held, 0.0f);
    s->pitch = 1;
    Run(8);
    EXPECT_NEAR(al->DevicePosition(1), 0.4f, 1e-3f);
}

TEST_F(OpenAlTest, TheMasterVolumeScalesTheOutput) {
    AudioSource* s = MakeSource("Radio", Level("a", 4));
    s->Play();
    float full = Run(4);
    ASSERT_GT(full, 0.05f);
    Audio::SetMasterVolume(0.5f);
    float half = Run(4);
    EXPECT_NEAR(half / full, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(al->MasterGain(), 0.5f);
    Audio::SetMasterVolume(0);
    EXPECT_EQ(Run(4), 0.0f);
    // Silence does not stop anything: the sound goes on underneath.
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(al->DevicePosition(1), 0.3f, 1e-3f);
}

TEST_F(OpenAlTest, OneShotsOverlapEachOtherAndTheMainSound) {
    AudioSource* gun = MakeSource("M1 Garand", Level("hum", 4));
    AssetRef<AudioClip> shot = Level("shot", 1);
    gun->Play();
    float main = Run(2);
    gun->PlayOneShot(shot);
    float withOne = Run(2);
    gun->PlayOneShot(shot);
    float withTwo = Run(2);
    EXPECT_EQ(al->LiveSources(), 3u);
    EXPECT_NEAR(withOne / main, 2.0f, 1e-3f);
    EXPECT_NEAR(withTwo / main, 3.0f, 1e-3f);
    // The main sound played on through both, from where it was.
    EXPECT_TRUE(gun->IsPlaying());
    EXPECT_NEAR(al->DevicePosition(1), 0.15f, 1e-3f);
    // The one-shots end at their clip's end and leave the main sound alone.
    Run(40);
    EXPECT_EQ(al->LiveSources(), 1u);
    EXPECT_NEAR(Run(1) / main, 1.0f, 1e-3f);
}

TEST_F(OpenAlTest, ADisabledSourceKeepsItsPositionAndResumesFromIt) {
    AudioSource* music = MakeSource("Music", Level("theme", 4));
    music->playOnAwake = true;
    music->loop = true;
    music->Play();
    Run(20);
    music->SetEnabled(false);
    Run(1);
    EXPECT_EQ(al->LiveSources(), 0u);
    EXPECT_NEAR(music->Time(), 0.5f, 1e-4f);
    Run(20);  // time passes while it is off
    EXPECT_NEAR(music->Time(), 0.5f, 1e-4f);
    music->SetEnabled(true);
    EXPECT_EQ(al->LiveSources(), 1u);
    VoiceId resumed = 2;
    EXPECT_NEAR(al->DevicePosition(resumed), 0.5f, 1e-3f);
    Run(4);
    EXPECT_NEAR(al->DevicePosition(resumed), 0.6f, 1e-3f);
    EXPECT_NEAR(music->Time(), 0.6f, 1e-4f);
}

TEST_F(OpenAlTest, SeekingMovesThePlayingSound) {
    AudioSource* s = MakeSource("Menu Music", Level("theme", 4));
    s->Play();
    Run(4);
    s->SetTime(2.5f);
    EXPECT_NEAR(al->DevicePosition(1), 2.5f, 1e-3f);
    Run(4);
    EXPECT_NEAR(al->DevicePosition(1), 2.6f, 1e-3f);
}

TEST_F(OpenAlTest, EmptyClipsAreSilentVoicesAndNothingBreaks) {
    AudioSource* s = MakeSource("Empty", AssetRef<AudioClip>(AudioClip::Create("none", kRate, 1, {})));
    s->Play();
    s->PlayOneShot();
    EXPECT_EQ(Run(2), 0.0f);
    EXPECT_EQ(al->LiveSources(), 0u);
    EXPECT_EQ(al->DevicePosition(1), -1.0f);
}

}  // namespace
}  // namespace bh
