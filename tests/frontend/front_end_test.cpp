// The front end as it is shipped: the splash, the main menu with its music, options and links,
// the campaign desk and the level select, and the pause menu of a level, driven through the real
// scenes by taps on the rectangles they draw.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../player/player_test_util.h"
#include "frontend/ddol.h"
#include "frontend/detail_setting.h"
#include "frontend/journal_select.h"
#include "frontend/level_select.h"
#include "frontend/main_menu.h"
#include "frontend/pause.h"
#include "main/runner.h"
#include "mission/fade_gui.h"
#include "platform/app/app.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/prefs/bool_prefs.h"
#include "platform/render/camera.h"
#include "platform/render/frame_builder.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"
#include "player/player_tank.h"

namespace bh {
namespace {

class FrontEndTest : public test::PlayerTest {
protected:
    void SetUp() override {
        test::PlayerTest::SetUp();
        SceneRegistry::Load();
        Quality::Load();
        App::ResetQuit();
        App::ClearOpened();
        Audio::SetMasterVolume(1);
        engine.SetScreenSize(1920, 1080);
        AddStandardServices(engine);
        engine.Get<SceneManager>().SetLoadExecutor([](std::function<void()> read) { read(); });
    }
    void TearDown() override {
        Quality::Load();
        App::ResetQuit();
        App::ClearOpened();
        engine.SetTimeScale(1);
        test::PlayerTest::TearDown();
    }
    const std::string& Scene() { return engine.Get<SceneManager>().ActiveSceneName(); }
    void Open(std::string_view scene) {
        ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow(scene)) << test::LogDump();
        Step();
    }
    GameObject* Named(std::string_view name) {
        for (GameObject* g : engine.Objects())
            if (g->Name() == name && !g->DestroyPending()) return g;
        return nullptr;
    }
    // Taps the middle of the last control drawn in `style`.
    void TapStyle(std::string_view style, size_t which = SIZE_MAX) {
        std::vector<const GuiDrawCommand*> all = AllDrawn(style);
        ASSERT_FALSE(all.empty()) << "nothing drawn in style " << style;
        Tap(1, Centre(all[std::min(which, all.size() - 1)]->rect));
    }
    // Taps where a scene object shows on the screen (the pointer, bottom-left origin).
    void TapObject(std::string_view name, int id = 1) {
        GameObject* g = Named(name);
        ASSERT_TRUE(g) << name;
        Camera* cam = Camera::Main();
        ASSERT_TRUE(cam);
        Vector3 p = cam->WorldToScreenPoint(g->transform()->Position());
        Began(id, p.x, p.y);
        Ended(id, p.x, p.y);
    }
    // The last command in `style` drawn by the pause menu (the HUD has styles of the same names).
    const GuiDrawCommand* PauseDrawn(std::string_view style) {
        const GuiDrawCommand* found = nullptr;
        for (const GuiDrawCommand* c : AllDrawn(style))
            if (c->depth == 1000) found = c;
        return found;
    }
    int MusicObjects() {
        std::vector<DDOL*> all;
        engine.FindAll(all);
        int n = 0;
        for (DDOL* d : all) n += d->gameObject()->DestroyPending() ? 0 : 1;
        return n;
    }
    AudioSource* Music() {
        std::vector<DDOL*> all;
        engine.FindAll(all);
        for (DDOL* d : all)
            if (!d->gameObject()->DestroyPending()) return d->gameObject()->GetComponent<AudioSource>();
        return nullptr;
    }
    static std::string TextureOf(GameObject* g) {
        Renderer* r = g ? g->GetComponent<Renderer>() : nullptr;
        Material* m = r ? r->DrawMaterial() : nullptr;
        return m && m->MainTexture() ? m->MainTexture()->Path() : std::string();
    }
    static std::string MaterialOf(GameObject* g) {
        Renderer* r = g ? g->GetComponent<Renderer>() : nullptr;
        return r && r->SharedMaterial() ? r->SharedMaterial()->Path() : std::string();
    }
};

// The front door to a level: splash, menu, loading screen, a journal, the pages, "Play".
TEST_F(FrontEndTest, FromTheSplashThroughTheMenuAndTheJournalToLevelTwo) {
    // A muted pause or a death menu left the sound off; a campaign was on the way.
    Audio::SetMasterVolume(0);
    BoolPrefs::SetBool("Muted", true);
    Prefs::SetString("LevelType", "Normal Level");
    Prefs::SetInt("LevelNum", 2);
    EXPECT_EQ(SceneRegistry::FirstScene(), "Splash");
    Open("Splash");
    test::StepSeconds(engine, 3.4);
    EXPECT_EQ(Scene(), "Splash");
    test::StepSeconds(engine, 0.2);
    ASSERT_EQ(Scene(), "MainMenu");
    Step();
    EXPECT_EQ(Prefs::GetInt("Muted"), 0);
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);  // the menu is never silent
    EXPECT_EQ(Prefs::GetString("LevelType"), "");
    EXPECT_EQ(Prefs::GetInt("LevelNum"), 0);
    ASSERT_EQ(MusicObjects(), 1);
    EXPECT_TRUE(Music()->IsPlaying());

    TapStyle("Campaign");
    MainMenu* menu = engine.FindFirst<MainMenu>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->loading);
    EXPECT_FALSE(Drawn("Campaign"));  // only the loading screen: no second load can start
    EXPECT_TRUE(Drawn("LoadingBackground"));
    test::StepSeconds(engine, 1);
    ASSERT_EQ(Scene(), "LevelSelect") << test::LogDump();
    EXPECT_EQ(MusicObjects(), 1);
    EXPECT_TRUE(Music()->Enabled());

    // Both journals tapped in turn: the first choice holds, only its book opens.
    test::StepSeconds(engine, 0.6);
    TapObject("Base Jo");
    EXPECT_FALSE(engine.FindFirst<JournalSelect>()->Showing());
    TapObject("Pro Jo");
    test::StepSeconds(engine, 1.2);
    EXPECT_FALSE(engine.FindFirst<JournalSelect>());
    ASSERT_TRUE(Named("Base Level Select"));
    EXPECT_TRUE(Named("Base Level Select")->ActiveSelf());
    EXPECT_FALSE(Named("Pro Level Select")->ActiveSelf());
    EXPECT_FALSE(Named("Base Jo")->ActiveSelf());
    EXPECT_EQ(MaterialOf(Named("Base Cover")), "materials/cover_grey.json");
    test::StepSeconds(engine, 0.6);
    EXPECT_EQ(Fade::alphaVal, 0.0f);  // the book's own fade layer brought the picture back

    LevelSelect* select = Named("Base Level Select")->GetComponent<LevelSelect>();
    ASSERT_EQ(select->levelList.size(), 3u);
    EXPECT_EQ(TextureOf(select->leftRight[0].Get()), "textures/frontend/pages/base_1_left.png");
    TapStyle("Left");  // nothing before the first level; the sound still plays
    EXPECT_EQ(select->levelSelected, 0);
    EXPECT_FALSE(select->Changing());
    TapStyle("Right");
    EXPECT_TRUE(select->Changing());
    EXPECT_FALSE(Drawn("Right"));  // no arrows during a page turn; "Play" and "Back" stay
    EXPECT_FALSE(Drawn("Left"));
    EXPECT_TRUE(Drawn("Play"));
    EXPECT_TRUE(Drawn("Back"));
    test::StepSeconds(engine, 0.3);
    EXPECT_EQ(select->levelSelected, 1);
    EXPECT_EQ(TextureOf(select->leftRight[1].Get()), "textures/frontend/pages/base_2_right.png");

    TapStyle("Play");
    EXPECT_TRUE(select->loading);
    EXPECT_FALSE(Drawn("Back"));  // the load cannot be interrupted
    test::StepSeconds(engine, 1);
    ASSERT_EQ(Scene(), "Level 2") << test::LogDump();
    Step();
    EXPECT_FALSE(Music()->Enabled());  // silent in a level, its place remembered
    EXPECT_GT(DDOL::time, 0.0f);
    ASSERT_TRUE(engine.FindFirst<Pause>());
    EXPECT_EQ(engine.FindFirst<PlayerController>()->aimSensitivity, 480.0f);  // a new install's
}

// A won level stores its campaign and the level that follows; "LevelSelect" reopens there.
TEST_F(FrontEndTest, AStoredCampaignOpensAtOnceAtTheStoredLevel) {
    struct Case {
        const char* type;
        int num;
        const char* open;
        const char* closed;
        int selected;
    } cases[] = {
        {"Pro Level", 1, "Pro Level Select", "Base Level Select", 1},
        {"Normal Level", 2, "Base Level Select", "Pro Level Select", 2},
        {"Normal Level", 0, "Base Level Select", "Pro Level Select", 0},  // 0 keeps the authored choice
        {"Pro Level", 7, "Pro Level Select", "Base Level Select", 0},     // beyond the list: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.num));
        Prefs::SetString("LevelType", c.type);
        Prefs::SetInt("LevelNum", c.num);
        Open("LevelSelect");
        EXPECT_GT(Fade::alphaVal, 0.9f);  // covered; the book's fade layer takes it from here
        Step();
        ASSERT_TRUE(Named(c.open));
        EXPECT_TRUE(Named(c.open)->ActiveSelf());
        EXPECT_FALSE(Named(c.closed)->ActiveSelf());
        EXPECT_FALSE(Named("Journal Camera"));
        EXPECT_EQ(Named(c.open)->GetComponent<LevelSelect>()->levelSelected, c.selected);
        EXPECT_EQ(MaterialOf(Named("Base Cover")),
                  std::string(c.type) == "Pro Level" ? "materials/cover_gold.json" : "materials/cover_grey.json");
    }
    // "Back" in the book brings the journals back; "Back" there leads to the main menu.
    test::StepSeconds(engine, 1);
    TapStyle("Back");
    Step();
    EXPECT_EQ(Prefs::GetString("LevelType"), "");
    ASSERT_TRUE(engine.FindFirst<JournalSelect>());
    EXPECT_TRUE(Named("Base Jo")->ActiveSelf());
    Step();
    TapStyle("Back");
    Step();
    EXPECT_EQ(Scene(), "MainMenu");
}

// The page pairs of a book, and a book with nothing to show.
TEST_F(FrontEndTest, PagesPairUpAndAnEmptyBookPlaysNothing) {
    Open("LevelSelect");
    Named("Base Level Select")->SetActive(true);
    LevelSelect* base = Named("Base Level Select")->GetComponent<LevelSelect>();
    Step();
    std::vector<AssetRef<Texture>> seven = base->levels;
    ASSERT_EQ(seven.size(), 7u);
    struct Case {
        size_t entries, levels;
    } cases[] = {{7, 3}, {6, 2}, {2, 0}, {0, 0}};
    for (const Case& c : cases) {
        GameObject* g = engine.CreateObject("Book");
        g->SetActive(false);
        auto* book = g->AddComponent<LevelSelect>();
        book->levels.assign(seven.begin(), seven.begin() + static_cast<long>(c.entries));
        book->showing = true;
        book->levelSelected = 5;
        g->SetActive(true);
        Step();
        EXPECT_EQ(book->levelList.size(), c.levels) << c.entries;
        if (c.levels > 0) {
            EXPECT_EQ(book->levelList[0].left.Get(), seven[1].Get());
            EXPECT_EQ(book->levelList[0].right.Get(), seven[2].Get());
            EXPECT_EQ(book->levelSelected, static_cast<int>(c.levels) - 1);  // kept inside the list
        }
        book->PlayLevel(book->levelSelected);
        EXPECT_EQ(book->loading, c.levels > 0);
        engine.Destroy(g);
        Step();
    }
    EXPECT_EQ(base->SceneNameOf(0), "Level 1");
    EXPECT_EQ(Named("Pro Level Select")->GetComponent<LevelSelect>()->SceneNameOf(0), "Pro Level 1");
}

// One music object, however often the menu is entered, and it plays on from where it was.
TEST_F(FrontEndTest, TheMenuMusicSurvivesEveryReturnAndPlaysOn) {
    Open("MainMenu");
    test::StepSeconds(engine, 3);  // past the two seconds that used to matter
    float before = Music()->Time();
    EXPECT_GT(before, 2.0f);
    for (int round = 0; round < 3; ++round) {
        Open("Level 2");
        EXPECT_FALSE(Music()->Enabled());
        float stored = DDOL::time;
        EXPECT_GE(stored, before);
        test::StepSeconds(engine, 0.5);
        Open("MainMenu");
        Step();
        ASSERT_EQ(MusicObjects(), 1) << "round " << round;
        EXPECT_TRUE(Music()->Enabled());
        EXPECT_TRUE(Music()->IsPlaying());
        EXPECT_GE(Music()->Time(), stored);
        test::StepSeconds(engine, 1);
        before = Music()->Time();
    }
    Open("LevelSelect");
    EXPECT_TRUE(Music()->IsPlaying());
}

// The options page: detail levels over the models, quality over the renderer, and back.
TEST_F(FrontEndTest, DetailAndQualityButtonsMarkTheChoiceAndApplyIt) {
    Open("MainMenu");
    TapStyle("Options");
    MainMenu* menu = engine.FindFirst<MainMenu>();
    EXPECT_TRUE(menu->ShowingOptions());
    EXPECT_TRUE(Drawn("High Dark"));  // no "Detail" yet, and quality level 0
    EXPECT_EQ(AllDrawn("High Dark").size(), 2u);

    DetailSetting* gun = Named("Field Gun Left")->GetComponent<DetailSetting>();
    LODGroup* group = gun->gameObject()->GetComponent<LODGroup>();
    const std::vector<LOD> authored = gun->StartLevels();
    ASSERT_EQ(authored.size(), 3u);
    TapStyle("Low", 0);  // the detail row comes first
    EXPECT_EQ(Prefs::GetString("Detail"), "Low");
    std::vector<LOD> low = group->GetLevels();
    EXPECT_EQ(low[0].renderers.size(), authored[2].renderers.size());
    EXPECT_EQ(low[1].renderers[0].Get(), authored[2].renderers[0].Get());
    EXPECT_EQ(low[0].screenRelativeTransitionHeight, authored[0].screenRelativeTransitionHeight);
    EXPECT_FALSE(gun->LOD123[0]->ActiveSelf());
    EXPECT_FALSE(gun->LOD123[1]->ActiveSelf());
    EXPECT_EQ(AllDrawn("Low Dark").size(), 1u);

    TapStyle("Medium", 0);
    EXPECT_EQ(group->GetLevels()[0].renderers[0].Get(), authored[1].renderers[0].Get());
    EXPECT_FALSE(gun->LOD123[0]->ActiveSelf());
    EXPECT_TRUE(gun->LOD123[1]->ActiveSelf());

    TapStyle("High", 0);
    std::vector<LOD> back = group->GetLevels();
    for (size_t i = 0; i < authored.size(); ++i) EXPECT_EQ(back[i].renderers.size(), authored[i].renderers.size());
    EXPECT_EQ(back[0].renderers[0].Get(), authored[0].renderers[0].Get());
    EXPECT_TRUE(gun->LOD123[0]->ActiveSelf());
    EXPECT_TRUE(gun->LOD123[1]->ActiveSelf());

    // Quality: the platform's own level, applied at once, never stored.
    TapStyle("Low");
    EXPECT_EQ(Quality::Level(), 2);
    EXPECT_EQ(Quality::AppliedExpensiveLevel(), 2);
    EXPECT_FALSE(Quality::Current().shadows);
    EXPECT_EQ(AllDrawn("Low Dark").size(), 1u);
    EXPECT_FALSE(Prefs::HasKey("Quality"));
    // The frame the renderer is handed follows at once: no shadow pass, no multisampling.
    FrameBuilder builder;
    FramePacket frame;
    builder.Build(engine, 1920, 1080, frame);
    EXPECT_FALSE(frame.lighting.shadows);
    EXPECT_EQ(frame.quality.antiAliasing, Quality::At(2).antiAliasing);
    EXPECT_EQ(frame.quality.textureMinLod, Quality::At(2).textureQuality);
    TapStyle("High");
    EXPECT_EQ(Quality::Level(), 0);
    builder.Build(engine, 1920, 1080, frame);
    EXPECT_TRUE(frame.lighting.shadows);
    EXPECT_EQ(frame.quality.antiAliasing, Quality::At(0).antiAliasing);
    TapStyle("Back");
    EXPECT_FALSE(menu->ShowingOptions());
    EXPECT_TRUE(Drawn("Campaign"));
}

// The main list is sized from H alone: the same column on a wide screen, centred.
TEST_F(FrontEndTest, TheMenuIsSizedFromTheHeightAndCentred) {
    struct Case {
        int w, h;
    } cases[] = {{1920, 1080}, {2560, 1080}, {1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine.SetScreenSize(c.w, c.h);
        Open("MainMenu");
        Step();
        const float H = static_cast<float>(c.h), K = 1.294382f, S = H / K / 1.5f;
        const GuiDrawCommand* back = nullptr;
        for (const GuiDrawCommand& d : engine.Get<GuiSystem>().DrawList())
            if (d.kind == GuiCommandKind::Texture && d.texture == "textures/frontend/menu_background.png") back = &d;
        ASSERT_TRUE(back);
        EXPECT_FLOAT_EQ(back->rect.width, H / K);
        EXPECT_FLOAT_EQ(back->rect.x, static_cast<float>(c.w / 2) - H / K * 0.5f);
        const GuiDrawCommand* campaign = Drawn("Campaign");
        ASSERT_TRUE(campaign);
        EXPECT_FLOAT_EQ(campaign->rect.x, back->rect.x + (H / K) / 7.5f);
        EXPECT_FLOAT_EQ(campaign->rect.y, H / 2.6f);
        EXPECT_FLOAT_EQ(campaign->rect.width, S);
        EXPECT_FLOAT_EQ(campaign->rect.height, S * 0.25f);
        const GuiDrawCommand* link = Drawn("Facebook");
        ASSERT_TRUE(link);
        EXPECT_FLOAT_EQ(link->rect.y, H - S * 0.5f);
    }
}

// The links open only a set https address; "Exit" ends the application.
TEST_F(FrontEndTest, LinksOpenTheirAddressesAndExitQuits) {
    Open("MainMenu");
    TapStyle("Facebook");
    TapStyle("Community");
    EXPECT_TRUE(App::OpenedAddresses().empty());  // empty by default: nothing happens
    MainMenu* menu = engine.FindFirst<MainMenu>();
    menu->inviteLink = "https://chat.example.org/invite/bridgehead";
    menu->communityLink = "https://community.example.org/bridgehead";
    TapStyle("Facebook");
    TapStyle("Community");
    EXPECT_EQ(App::OpenedAddresses(), (std::vector<std::string>{menu->inviteLink, menu->communityLink}));
    EXPECT_FALSE(App::QuitRequested());
    TapStyle("Exit");
    EXPECT_TRUE(App::QuitRequested());
}

// The pause menu: its rectangles, the slider, mute and quit, and the view left alone meanwhile.
TEST_F(FrontEndTest, PauseFreezesTheGameAndItsControlsWork) {
    Prefs::SetFloat("Sensitivity", 600);
    Open("Level 2");
    PlayerController* pc = engine.FindFirst<PlayerController>();
    Pause* pause = engine.FindFirst<Pause>();
    ASSERT_TRUE(pc && pause);
    EXPECT_EQ(pc->aimSensitivity, 600.0f);
    test::StepSeconds(engine, 1);
    const GuiDrawCommand* button = Drawn("Pause");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->rect, Rect(800, 0, 320, 108));
    EXPECT_EQ(button->depth, 1000);
    TapStyle("Pause");
    EXPECT_TRUE(pause->Paused());
    EXPECT_EQ(engine.TimeScale(), 0.0f);
    EXPECT_EQ(Drawn("Resume")->rect, Rect(720, 270 - 90, 480, 135));
    EXPECT_EQ(PauseDrawn("Aim")->rect, Rect(720 - 120, 540 - 154, 135, 135));
    EXPECT_EQ(Drawn("NotMuted")->rect, Rect(720, 540 - 90 + 67, 480, 135));
    EXPECT_EQ(Drawn("Quit")->rect, Rect(720, 1080 / 1.35f - 90, 480, 135));

    // Dragging the slider across the screen's middle turns nothing behind the menu.
    float yaw = pc->xAngle, pitch = pc->yAngle;
    const float y = 1080 - (540 - 154 + 67.5f);
    Began(2, 1190, y);  // from the right half, where a drag would turn the view
    for (float x = 1150; x >= 730; x -= 40) Moved(2, x, y);
    Ended(2, 730, y);
    EXPECT_LT(pause->Sensitivity(), 200.0f);
    EXPECT_EQ(Prefs::GetFloat("Sensitivity"), pause->Sensitivity());
    EXPECT_EQ(pc->aimSensitivity, pause->Sensitivity());
    EXPECT_EQ(pc->xAngle, yaw);
    EXPECT_EQ(pc->yAngle, pitch);

    TapStyle("NotMuted");
    EXPECT_EQ(Prefs::GetInt("Muted"), 1);
    EXPECT_EQ(Audio::MasterVolume(), 0.0f);
    TapStyle("Muted");
    EXPECT_EQ(Prefs::GetInt("Muted"), 0);
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    TapStyle("Resume");
    EXPECT_FALSE(pause->Paused());
    EXPECT_EQ(engine.TimeScale(), 1.0f);
    TapStyle("Pause");
    TapStyle("NotMuted");
    TapStyle("Quit");
    Step();
    EXPECT_EQ(Scene(), "MainMenu");
    EXPECT_EQ(engine.TimeScale(), 1.0f);
    EXPECT_EQ(Prefs::GetInt("Muted"), 0);
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);  // a muted quit does not leave the menu silent
}

TEST_F(FrontEndTest, PauseRectanglesAtAnotherSize) {
    engine.SetScreenSize(1280, 720);
    Open("Level 2");
    test::StepSeconds(engine, 1);
    EXPECT_EQ(Drawn("Pause")->rect, Rect(640 - 106, 0, 213, 72));
    TapStyle("Pause");
    EXPECT_EQ(Drawn("Resume")->rect, Rect(640 - 160, 180 - 60, 320, 90));
    EXPECT_EQ(Drawn("Quit")->rect, Rect(480, 720 / 1.35f - 60, 320, 90));
}

// No pause under the death menu, the victory sequence or a loading screen: their waits are in
// game time and would hang behind a pause.
TEST_F(FrontEndTest, ThePauseButtonIsGoneWhileDeadFinishedOrLoading) {
    Open("Level 2");
    test::StepSeconds(engine, 1);
    PlayerController* pc = engine.FindFirst<PlayerController>();
    Pause* pause = engine.FindFirst<Pause>();
    FadeGUI* fade = engine.FindFirst<FadeGUI>();
    ASSERT_TRUE(pc && pause && fade);
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        Step();
        EXPECT_FALSE(Drawn("Pause"));
        Tap(1, {960, 1080 - 54});
        EXPECT_FALSE(pause->Paused());
        EXPECT_EQ(engine.TimeScale(), 1.0f);
    };
    pc->dead = true;
    check("dead");
    pc->dead = false;
    pc->finished = true;
    check("finished");
    pc->finished = false;
    fade->loading = true;
    check("loading");
    fade->loading = false;
    Step();
    EXPECT_TRUE(Drawn("Pause"));
}

// The button follows the objects it watches as they come and go during the level: one made
// late, one switched off and on, one destroyed.
TEST_F(FrontEndTest, ThePauseButtonFollowsWatchedObjectsThatComeAndGo) {
    Open("Level 2");
    test::StepSeconds(engine, 1);
    ASSERT_TRUE(Drawn("Pause"));
    auto live = [&](const char* what, bool expected) {
        SCOPED_TRACE(what);
        Step();
        EXPECT_EQ(Drawn("Pause") != nullptr, expected);
    };
    GameObject* late = engine.CreateObject("Late Select");
    late->AddComponent<LevelSelect>()->showing = true;
    live("a showing book made late", false);
    late->SetActive(false);
    live("its object switched off", true);
    late->SetActive(true);
    live("and on again", false);
    engine.Destroy(late);
    Step();  // found until the end of the frame it is destroyed in
    live("destroyed", true);

    PlayerController* pc = engine.FindFirst<PlayerController>();
    ASSERT_TRUE(pc);
    pc->dead = true;
    live("a dead player", false);
    GameObject* player = pc->gameObject();
    while (player->transform()->Parent()) player = player->transform()->Parent()->gameObject();
    engine.Destroy(player);
    Step();
    live("the dead player gone", true);
    Tap(1, Centre(Drawn("Pause")->rect));
    EXPECT_EQ(engine.TimeScale(), 0.0f);
}

// In the tank level the slider's sensitivity goes to the tank, and dragging it neither turns the
// turret nor steers; a dead tank hides the pause button.
TEST_F(FrontEndTest, TheTankLevelPausesLikeTheOthers) {
    Open("Pro Level 2");
    PlayerTank* tank = engine.FindFirst<PlayerTank>();
    Pause* pause = engine.FindFirst<Pause>();
    ASSERT_TRUE(tank && pause);
    EXPECT_EQ(tank->aimSensitivity, 480.0f);
    test::StepSeconds(engine, 1);
    TapStyle("Pause");
    ASSERT_TRUE(pause->Paused());
    float turret = tank->xAngleTurret, hull = tank->xAngleTank;
    const float y = 1080 - (540 - 154 + 67.5f);
    Began(2, 1190, y);
    for (float x = 1150; x >= 730; x -= 40) Moved(2, x, y);
    Ended(2, 730, y);
    EXPECT_LT(pause->Sensitivity(), 200.0f);
    EXPECT_EQ(tank->aimSensitivity, pause->Sensitivity());
    EXPECT_EQ(tank->xAngleTurret, turret);
    EXPECT_EQ(tank->xAngleTank, hull);
    EXPECT_EQ(tank->forwardSpeed, 0.0f);
    TapStyle("Resume");
    tank->dead = true;
    Step();
    EXPECT_FALSE(PauseDrawn("Pause"));
}

// The book's and the journal desk's buttons, at two screen sizes.
TEST_F(FrontEndTest, BookAndJournalRectangles) {
    struct Case {
        int w, h;
        Rect back, right, left, play;
    } cases[] = {
        {1920,
         1080,
         {0, 864, 180 / 0.48594376f, 180},
         {1596, 540, 216, 216},
         {108, 540, 216, 216},
         {960, 720, 480, 154}},
        {1280, 720, {0, 576, 120 / 0.48594376f, 120}, {1064, 360, 144, 144}, {72, 360, 144, 144}, {640, 480, 320, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine.SetScreenSize(c.w, c.h);
        Prefs::SetString("LevelType", "");
        Open("LevelSelect");
        Step();
        ASSERT_TRUE(Drawn("Back"));
        EXPECT_EQ(Drawn("Back")->rect, c.back);
        Prefs::SetString("LevelType", "Normal Level");
        Open("LevelSelect");
        Step();
        ASSERT_TRUE(Drawn("Right") && Drawn("Left") && Drawn("Play"));
        EXPECT_EQ(Drawn("Right")->rect, c.right);
        EXPECT_EQ(Drawn("Left")->rect, c.left);
        EXPECT_EQ(Drawn("Play")->rect, c.play);
        EXPECT_EQ(Drawn("Back")->rect, c.back);
    }
}

}  // namespace
}  // namespace bh

namespace bh {
namespace {

// The runner from the front door, with the taps of content/input/front_end.json: the menu, the
// loading screen, the desk, a page turn and "Play"; and a run that ends at the menu's "Exit".
TEST(FrontEndRun, TheRunnerTakesTheScriptFromTheSplashToLevelTwoAndExitEndsARun) {
    Log::SetEcho(false);
    test::TempDir dir("bh-front-end");
    const std::string snap = (dir / "snap.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadless({"splash", "--seconds", "11", "--quiet", "--input",
                           std::string(BH_CONTENT_DIR) + "/input/front_end.json", "--snapshot", snap},
                          out, err),
              0)
        << err.str();
    EXPECT_NE(out.str().find("ran \"Level 2\""), std::string::npos) << out.str();
    std::string text = test::ReadFile(snap);
    EXPECT_NE(text.find("\"name\": \"Menu Music\""), std::string::npos);  // it came along, silent

    const std::string taps = (dir / "exit.json").string();
    // "Exit" at 1920 x 1080: the last row of the main list.
    test::WriteFile(taps, R"({ "touches": [ { "t": 4.0, "id": 1, "phase": "began", "x": 932, "y": 157 },
                                            { "t": 4.05, "id": 1, "phase": "ended", "x": 932, "y": 157 } ] })");
    std::ostringstream out2, err2;
    ASSERT_EQ(RunHeadless({"splash", "--seconds", "10", "--quiet", "--input", taps}, out2, err2), 0) << err2.str();
    EXPECT_NE(out2.str().find("ran \"MainMenu\""), std::string::npos) << out2.str();
    EXPECT_NE(out2.str().find("quit: the game asked to end"), std::string::npos) << out2.str();
    App::ResetQuit();
}

}  // namespace
}  // namespace bh
