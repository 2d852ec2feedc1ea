/*
 * Draws the covers over a level and drives its intro, death menu and loading screen. OnStart
 * launches the intro routine, which lowers the shared black cover and raises the sound, while
 * OnGui draws whatever the current state calls for on each GUI pass. The menu's buttons respawn
 * the player or start a scene load through mission/loading.h, which works on this object's own
 * fields.
 */
#include "mission/fade_gui.h"

#include <algorithm>

#include "mission/loading.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"

namespace bh {

BH_REGISTER(FadeGUI)
void FadeGUI::Reflect(TypeBuilder<FadeGUI>& t) {
    t.Field("skin", &FadeGUI::skin);
    t.Field("loadSkin", &FadeGUI::loadSkin);
    t.Field("pC", &FadeGUI::pC);
    t.Field("pT", &FadeGUI::pT);
    t.Field("objToActivate", &FadeGUI::objToActivate);
    t.Private("loadBarLength", &FadeGUI::loadBarLength);
    t.Private("loadBarProg", &FadeGUI::loadBarProg);
    t.Field("loading", &FadeGUI::loading);
    t.Field("loadingWords", &FadeGUI::loadingWords);
    t.Field("loadingInt", &FadeGUI::loadingInt);
    t.Private("victoryOpac", &FadeGUI::victoryOpac);
    t.Private("lives", &FadeGUI::lives);
    // StartLoading repeats this method by the name given here, so the two strings must match.
    t.Method("ChangeLoading", &FadeGUI::ChangeLoading);
}

void FadeGUI::OnCreate() { loadBarLength = loading::BarLength(engine()); }

void FadeGUI::OnStart() { StartRoutine(Intro()); }

// Cover and volume are set to their start values before the fades begin. The two fades run side by
// side for 0.5 s, and the 0.6 s wait outlasts them before the objects are switched on.
Routine FadeGUI::Intro() {
    if (auto* player = engine().FindFirst<PlayerController>()) pC = player;
    // Unlike pC, a tank set in the scene data is kept.
    if (!pT)
        if (auto* tank = engine().FindFirst<PlayerTank>()) pT = tank;
    Fade::alphaVal = 1;
    Audio::SetMasterVolume(0);
    StartRoutine(Fade::FadeScreen(0, 0.5f));
    StartRoutine(Fade::FadeAudio(1, 0.5f));
    co_await WaitSeconds{0.6};
    for (const Ref<GameObject>& g : objToActivate)
        if (g) g->SetActive(true);
}

// Opacity is twice the elapsed time, so 0.25 s gives 0.5. `fade` is tested again after each wait,
// since it may have been destroyed meanwhile.
Routine FadeGUI::ShowVictory(Ref<FadeGUI> fade) {
    float elapsed = 0;
    while (elapsed < 0.5f) {
        if (!fade) co_return;
        fade->victoryOpac = std::clamp(2 * elapsed, 0.0f, 1.0f);
        elapsed += fade->engine().DeltaTime();
        co_await NextFrame{};
    }
    // The loop's last value is below 1, so the full opacity is set here.
    if (fade) fade->victoryOpac = 1;
}

Routine FadeGUI::LoadLevelWithRealProgress(std::string sceneName) {
    return loading::LoadLevelWithRealProgress(this, std::move(sceneName));
}
void FadeGUI::ChangeLoading() { loading::ChangeLoading(this); }
void FadeGUI::ShowLoading() { loading::ShowLoading(this); }

void FadeGUI::Load(const std::string& sceneName) {
    // Further presses during a load are ignored. An unknown scene leaves `loading` false, so the
    // menu stays usable.
    if (!loading) loading::StartLoading(this, sceneName);
}

void FadeGUI::OnGui() {
    // Repeated on each pass, because the intro's audio fade raises the volume again.
    if (Prefs::GetInt("Muted") == 1) Audio::SetMasterVolume(0);
    int w = engine().ScreenWidth(), h = engine().ScreenHeight();
    Rect screen(0, 0, static_cast<float>(w), static_cast<float>(h));
    GUI::SetSkin(skin);
    GUI::SetDepth(0);
    Color c = GUI::GetColor();
    c.a = victoryOpac;
    GUI::SetColor(c);
    GUI::Box(screen, {}, "Victory");
    c.a = Fade::alphaVal;
    GUI::SetColor(c);
    GUI::Box(screen, {}, "Black");
    // On foot the menu waits until the cover is fully black; with a dead tank it shows at once.
    if (pC && pC->dead && Fade::alphaVal == 1) DeathMenu(w, h);
    if (pT && pT->dead) DeathMenu(w, h);
    GUI::SetSkin(loadSkin);
    if (loading) {
        GUI::Box(screen, {}, "Black");
        loading::DrawLoadingScreen(this);
    }
}

void FadeGUI::DeathMenu(int w, int h) {
    // The base size for the menu: a width of 1920 gives 960 / 6.79, about 141 pixels.
    float bh = static_cast<float>(w / 2) / 6.7910447f;
    GUI::Skin().label.fontSize = h / 15;
    GUI::Label(Rect(static_cast<float>(w) / 1.5f, static_cast<float>(h / 4), bh, bh), "x" + std::to_string(lives));
    GuiLayout::BeginArea(Rect(static_cast<float>(w / 4), static_cast<float>(h / 4), static_cast<float>(w / 2),
                              static_cast<float>(h) / 1.75f));
    // The button comes first in the condition, so it is drawn even with no lives left; pressing it
    // then does nothing.
    if (GuiLayout::Button({}, "Continue", GuiLayout::Height(bh)) && lives >= 1) {
        // The player on this object or above it, else the tank.
        if (auto* player = gameObject()->GetComponentInParent<PlayerController>()) player->Respawn();
        else if (PlayerTank* tank = pT ? pT.Get() : gameObject()->GetComponentInParent<PlayerTank>()) tank->Respawn();
        lives -= 1;
    }
    GuiLayout::Space(static_cast<float>(h / 20));
    GuiLayout::BeginHorizontal();
    // Equal spaces centre the button: at 1920 wide, 320 + 319 + 320 nearly fills the 960-pixel
    // area.
    GuiLayout::Space(static_cast<float>(w / 6));
    if (GuiLayout::Button({}, "Retry", GuiLayoutOptions{bh * 2.2537313f, bh}))
        Load(engine().Get<SceneManager>().ActiveSceneName());
    GuiLayout::Space(static_cast<float>(w / 6));
    GuiLayout::EndHorizontal();
    GuiLayout::Space(static_cast<float>(h / 20));
    GuiLayout::BeginHorizontal();
    GuiLayout::Space(static_cast<float>(w / 6));
    if (GuiLayout::Button({}, "Quit", GuiLayoutOptions{bh * 1.9402986f, bh})) Load("MainMenu");
    GuiLayout::Space(static_cast<float>(w / 6));
    GuiLayout::EndHorizontal();
    GuiLayout::EndArea();
}

}  // namespace bh
