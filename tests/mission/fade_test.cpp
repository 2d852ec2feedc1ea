// The fades, the level intro, the victory picture, the death menu with its lives and the
// loading screen behind "Retry" and "Quit", driven through real frames and taps.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "mission/fade_gui.h"
#include "platform/app/standard_services.h"
#include "platform/audio/audio.h"
#include "platform/gui/gui.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"
#include "support/support.h"

namespace bh {
namespace {

using test::kFrame;

// The fade level, the preferences, the content folder and the registry outlive an engine, so they
// are reset around every test. Each test then builds its own level and steps it frame by frame.
class FadeTest : public test::QuietLogTest {
protected:
    void SetUp() override {
        test::QuietLogTest::SetUp();
        ProcessState::ResetAll();
        // Preferences are kept in memory, so setting "Muted" in a test leaves no file changed.
        Prefs::OpenInMemory();
        oldContent_ = ContentDir();
        SetContentDir(std::string(BH_TEST_DIR) + "/platform/scene/content");
        SceneRegistry::Load();
    }
    void TearDown() override {
        SetContentDir(oldContent_);
        SceneRegistry::Load();
        ProcessState::ResetAll();
    }
    // A level: "One" loaded, with a player and a FadeGUI under it.
    FadeGUI* MakeLevel() {
        AddStandardServices(engine);
        EXPECT_TRUE(engine.Get<SceneManager>().LoadSceneNow("One"));
        GameObject* player = engine.CreateObject("Player");
        // The player stays inactive while its child is put together. The FadeGUI therefore starts
        // only once objToActivate is filled, when the player is switched on at the end.
        player->SetActive(false);
        pc = player->AddComponent<PlayerController>();
        GameObject* gui = engine.CreateObject("FadeGUI", player->transform());
        auto* fade = gui->AddComponent<FadeGUI>();
        later = engine.CreateObject("Later");
        later->SetActive(false);
        fade->objToActivate.push_back(later);
        player->SetActive(true);
        return fade;
    }
    // The death menu's buttons at 1920 x 1080: an area at (480, 270), 960 wide; buttons
    // 960 / 6.7910447 high, H / 20 apart; the rows start W / 6 in.
    static constexpr float kH = 960 / 6.7910447f;
    // The taps aim at the middle of a button's height. kH is about 141.4, so "Continue" is hit at
    // y = 270 + 70.7 = 340.7, and "Retry", one button and one gap of 1080 / 20 = 54 lower, at
    // about 536. The x of 800 is 480 + 1920 / 6, and the extra 10 lands inside the row.
    void TapContinue() { test::Tap(engine, 960, 270 + kH / 2); }
    void TapRetry() { test::Tap(engine, 800 + 10, 270 + kH + 54 + kH / 2); }
    void TapQuit() { test::Tap(engine, 800 + 10, 270 + 2 * kH + 108 + kH / 2); }
    // Finds the first command with this style in the latest frame, or null if none was drawn. The
    // tests look it up again after stepping, because the list changes with the frames.
    const GuiDrawCommand* Drawn(std::string_view style) {
        for (const GuiDrawCommand& c : engine.Get<GuiSystem>().DrawList())
            if (c.style == style) return &c;
        return nullptr;
    }

    Engine engine;
    PlayerController* pc = nullptr;
    GameObject* later = nullptr;
    std::string oldContent_;
};

TEST_F(FadeTest, TheLevelStartsBlackAndSilentFadesInAndActivatesItsObjectsAt06) {
    MakeLevel();
    EXPECT_EQ(Fade::alphaVal, 0.0f);  // nothing before the first frame
    engine.Step(kFrame);
    EXPECT_EQ(Fade::alphaVal, 1.0f);
    EXPECT_EQ(Audio::MasterVolume(), 0.0f);
    // Counted from the first step, 29 frames leave a trace of black and the 30th clears it: 30 /
    // 60 = 0.5 s. Six more make 0.6 s, when the object is switched on.
    test::StepFrames(engine, 29);
    EXPECT_GT(Fade::alphaVal, 0.0f);
    engine.Step(kFrame);
    EXPECT_EQ(Fade::alphaVal, 0.0f);  // clear 0.5 s in
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    EXPECT_FALSE(later->ActiveSelf());
    test::StepFrames(engine, 6);
    EXPECT_TRUE(later->ActiveSelf());
}

TEST_F(FadeTest, MutedKeepsTheLevelSilentThroughTheAudioFade) {
    Prefs::SetInt("Muted", 1);
    MakeLevel();
    test::StepSeconds(engine, 1);
    EXPECT_EQ(Audio::MasterVolume(), 0.0f);
}

// Runs routines on a bare component.
class FadeRunner : public Component {
    BH_COMPONENT(FadeRunner, Component)
};
BH_REGISTER(FadeRunner)
void FadeRunner::Reflect(TypeBuilder<FadeRunner>&) {}

TEST_F(FadeTest, FadeScreenOfNoLengthSetsTheGoalAtOnceAndTheLaterWriteWins) {
    auto* runner = engine.CreateObject("Runner")->AddComponent<FadeRunner>();
    Fade::alphaVal = 0.3f;
    // A routine runs up to its first wait inside StartRoutine, so a fade of zero length is
    // finished before any frame is stepped.
    runner->StartRoutine(Fade::FadeScreen(1, 0));
    EXPECT_EQ(Fade::alphaVal, 1.0f);

    // Opposite fades at once: each frame the one started later writes last.
    Fade::alphaVal = 0.5f;
    runner->StartRoutine(Fade::FadeScreen(1, 1));
    runner->StartRoutine(Fade::FadeScreen(0, 1));
    test::StepFrames(engine, 2);  // the first steps ran inside the calls, before any frame time
    // Two steps bring only one frame of fading. From 0.5 towards 0 that is 0.5 - 0.5 / 60, about
    // 0.4917; had the upward fade written last, it would be about 0.5083.
    EXPECT_NEAR(Fade::alphaVal, 0.5f - 0.5f * static_cast<float>(kFrame), 1e-6);
}

TEST_F(FadeTest, TheVictoryPictureFadesInOverHalfASecondAndStays) {
    FadeGUI* fade = MakeLevel();
    test::StepSeconds(engine, 1);
    fade->StartRoutine(FadeGUI::ShowVictory(fade));
    EXPECT_EQ(fade->VictoryOpacity(), 0.0f);
    test::StepFrames(engine, 15);
    // 15 of the 30 frames give about one half. The tolerance is a little more than one frame's
    // share of 1 / 30.
    EXPECT_NEAR(fade->VictoryOpacity(), 0.5f, 0.04f);
    test::StepFrames(engine, 20);
    EXPECT_EQ(fade->VictoryOpacity(), 1.0f);
    ASSERT_NE(Drawn("Victory"), nullptr);
    EXPECT_EQ(Drawn("Victory")->color.a, 1.0f);
}

TEST_F(FadeTest, TheDeathMenuWaitsForFullBlackAndContinueWorksThreeTimes) {
    FadeGUI* fade = MakeLevel();
    test::StepSeconds(engine, 1);
    pc->dead = true;
    // Nearly black is not enough: the menu may not appear before the value reaches 1.
    Fade::alphaVal = 0.99f;
    engine.Step(kFrame);
    EXPECT_EQ(Drawn("Continue"), nullptr);
    Fade::alphaVal = 1;
    engine.Step(kFrame);
    ASSERT_NE(Drawn("Continue"), nullptr);
    EXPECT_FLOAT_EQ(Drawn("Continue")->rect.height, kH);
    // The first part only set the flag by hand. It is cleared so that the loop below starts with a
    // living player and no life spent.
    pc->dead = false;
    // Three deaths, three respawns; the fourth death's "Continue" does nothing.
    for (int i = 0; i < 4; ++i) {
        pc->TakeDamage(1000);
        test::StepSeconds(engine, 3.6);
        ASSERT_EQ(Fade::alphaVal, 1.0f);
        TapContinue();
        // The first three taps revive the player, so dead is false for i = 0 to 2. At i = 3 no
        // life is left, and the tap changes nothing.
        EXPECT_EQ(pc->dead, i == 3) << "death " << i;
        if (i < 3) {
            EXPECT_EQ(pc->health, pc->maxHealth * 1.25f);
        }
        test::StepSeconds(engine, 1);
    }
    EXPECT_EQ(fade->Lives(), 0);
    bool x0 = false;
    for (const GuiDrawCommand& c : engine.Get<GuiSystem>().DrawList()) x0 |= c.text == "x0";
    EXPECT_TRUE(x0);
}

TEST_F(FadeTest, RetryReloadsTheLevelBehindTheLoadingScreen) {
    FadeGUI* fade = MakeLevel();
    test::StepSeconds(engine, 1);
    pc->dead = true;
    Fade::alphaVal = 1;
    engine.SetTimeScale(0);  // a load never waits behind a pause
    // This executor reads the scene at once on the calling thread, so the test does not depend on
    // the timing of a worker.
    engine.Get<SceneManager>().SetLoadExecutor([](std::function<void()> read) { read(); });
    engine.Step(kFrame);
    TapRetry();
    EXPECT_TRUE(fade->loading);
    EXPECT_EQ(engine.TimeScale(), 1.0f);
    float limit = fade->loadBarLength * 0.9f;
    // A Ref turns empty when its object is destroyed, whereas the plain pointer would dangle once
    // the level is replaced. The loop uses it as its end signal, and 600 frames bound the wait if
    // the load never finishes.
    Ref<FadeGUI> host = fade;
    for (int i = 0; i < 600 && host; ++i) {
        engine.Step(kFrame);
        if (!host) break;
        if (engine.Time() < 0.25) {
            EXPECT_EQ(host->loadBarProg, 0.0f);
        }
        // While the old level lives, the bar may fill to at most nine tenths of its length.
        EXPECT_LE(host->loadBarProg, limit);
        TapRetry();  // ignored while loading
    }
    EXPECT_FALSE(host);  // the level was replaced
    EXPECT_EQ(engine.Get<SceneManager>().ActiveSceneName(), "One");
}

TEST_F(FadeTest, QuitToAnUnknownSceneLogsOneLineAndLeavesTheMenuUsable) {
    FadeGUI* fade = MakeLevel();
    test::StepSeconds(engine, 1);
    pc->dead = true;
    Fade::alphaVal = 1;
    engine.Step(kFrame);
    TapQuit();  // this content has no "MainMenu"
    // The scene is looked up before the loading state is entered; otherwise the menu would stay
    // behind a loading screen that never ends.
    EXPECT_FALSE(fade->loading);
    EXPECT_EQ(test::CountLogLines("\"MainMenu\"", LogLevel::Error), 1);
    test::StepSeconds(engine, 1);
    EXPECT_EQ(engine.Get<SceneManager>().ActiveSceneName(), "One");
}

TEST_F(FadeTest, LoadingWordsCycleEveryHalfSecondAndTheBarHasItsGeometry) {
    FadeGUI* fade = MakeLevel();
    test::StepSeconds(engine, 1);
    engine.Get<SceneManager>().SetLoadExecutor([](std::function<void()>) {});  // a load that never reads
    pc->dead = true;
    Fade::alphaVal = 1;
    engine.Step(kFrame);
    TapRetry();
    EXPECT_EQ(fade->loadingInt, 0);
    engine.Step(kFrame);
    EXPECT_EQ(fade->loadingInt, 1);  // the first call comes at once
    std::vector<int> words;
    for (int i = 0; i < 4; ++i) {
        test::StepSeconds(engine, 0.5);
        words.push_back(fade->loadingInt);
    }
    // Starting from 1, the index moves on every 0.5 s and wraps from 3 to 0, so there are four
    // words.
    EXPECT_EQ(words, (std::vector<int>{2, 3, 0, 1}));
    const GuiDrawCommand* frame = Drawn("LoadingBackground");
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->rect.x, 960 - fade->loadBarLength * 0.5f);
    EXPECT_FLOAT_EQ(frame->rect.y, 1080 - 108);
    EXPECT_FLOAT_EQ(frame->rect.width, 1920 / 1.1f);
    // Both operands are whole numbers, so the height expected is 77 and not 77.14.
    EXPECT_FLOAT_EQ(frame->rect.height, 1080 / 14);
    // The cycle above stopped at index 1, which is the word on screen now. It is 640 wide and
    // centred, hence 960 - 320, and its y is 1080 / 1.35 = 800.
    const GuiDrawCommand* word = Drawn("Loading1");
    ASSERT_NE(word, nullptr);
    EXPECT_FLOAT_EQ(word->rect.x, 960 - 320);
    EXPECT_FLOAT_EQ(word->rect.y, 1080 / 1.35f);
    EXPECT_FLOAT_EQ(word->rect.height, 640 / 3.75f);
}

}  // namespace
}  // namespace bh
