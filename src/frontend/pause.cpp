/*
 * Stops and restarts game time from a button and, while stopped, offers the sensitivity slider,
 * the mute switch and the way out. OnGui asks ButtonLive whether pausing is allowed; ButtonLive
 * and PassSensitivity both work from Watch, a cache of scene components. The sensitivity goes from
 * the preference to the player at start, and from the slider to both on each paused pass.
 */
#include "frontend/pause.h"

#include <vector>

#include "frontend/level_select.h"
#include "mission/fade_gui.h"
#include "mission/objective.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/prefs/bool_prefs.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene_manager.h"
#include "player/player_controller.h"
#include "player/player_tank.h"

namespace bh {

BH_REGISTER(Pause)
void Pause::Reflect(TypeBuilder<Pause>& t) {
    t.Private("paused", &Pause::paused);
    t.Field("skin", &Pause::skin);
    t.Private("sensitivity", &Pause::sensitivity);
}

void Pause::OnStart() {
    // A stored value of 100 or less is ignored and the field's 480 stays.
    if (Prefs::GetFloat("Sensitivity") > 100) sensitivity = Prefs::GetFloat("Sensitivity");
    PassSensitivity();
}

const Pause::Watched& Pause::Watch() const {
    Watched& w = watched_;
    const uint64_t changes = engine().SceneChanges();
    // The counter kept here starts at UINT64_MAX, a value the engine's count will not hold at
    // first, so the first call does search.
    if (w.sceneChanges == changes) return w;
    w.sceneChanges = changes;
    w.player = engine().FindFirst<PlayerController>();
    w.tank = engine().FindFirst<PlayerTank>();
    // The lists are emptied before each refill, so no pointer from the previous search stays
    // behind to be followed.
    w.fades.clear();
    engine().FindAll(w.fades);
    w.objectives.clear();
    engine().FindAll(w.objectives);
    w.selects.clear();
    engine().FindAll(w.selects);
    return w;
}

void Pause::PassSensitivity() {
    const Watched& w = Watch();
    // A player controller takes precedence; the tank gets the value only if the scene has no
    // controller.
    if (w.player) {
        w.player->aimSensitivity = sensitivity;
        return;
    }
    if (w.tank) w.tank->aimSensitivity = sensitivity;
}

// One blocking condition is enough, and a component that is absent blocks nothing.
bool Pause::ButtonLive() const {
    const Watched& w = Watch();
    if (w.player && (w.player->dead || w.player->finished)) return false;
    if (w.tank && w.tank->dead) return false;
    for (FadeGUI* f : w.fades)
        if (f->loading || (f->pT && f->pT->dead)) return false;
    for (Objective* o : w.objectives)
        if (o->LevelEnding()) return false;
    for (LevelSelect* s : w.selects)
        if (s->loading || s->showing) return false;
    return true;
}

void Pause::OnGui() {
    GUI::SetSkin(skin);
    GUI::SetDepth(1000);
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    const float h = static_cast<float>(H);
    // Once paused, the menu stays whatever ButtonLive says; otherwise a blocked button would leave
    // time stopped with no way to resume.
    if (!paused && !ButtonLive()) return;
    if (GUI::Button(Rect(static_cast<float>(W / 2 - W / 12), 0, static_cast<float>(W / 6), static_cast<float>(H / 10)),
                    {}, "Pause")) {
        paused = !paused;
        engine().SetTimeScale(paused ? 0.0f : 1.0f);
    }
    // Tested after the button, so a press opens or closes the menu within the same pass.
    if (!paused) return;
    const float x = static_cast<float>(W / 2 - W / 8), w4 = static_cast<float>(W / 4), h8 = static_cast<float>(H / 8);
    if (GUI::Button(Rect(x, static_cast<float>(H / 4 - H / 12), w4, h8), {}, "Resume")) {
        paused = false;
        engine().SetTimeScale(1);
    }
    GuiSkin& s = GUI::Skin();
    s.horizontalSlider.fixedHeight = static_cast<float>(H / 10);
    s.horizontalSliderThumb.fixedWidth = static_cast<float>(H / 10);
    s.horizontalSliderThumb.fixedHeight = static_cast<float>(H / 10);
    const float sliderY = static_cast<float>(H / 2 - H / 7);
    // The slider hands back a value whether or not it was moved, so the preference and the player
    // are written on every paused pass.
    sensitivity = GUI::HorizontalSlider(Rect(x, sliderY, w4, h8), sensitivity, 140, 960);
    GUI::Box(Rect(static_cast<float>(W / 2 - W / 8 - W / 16), sliderY, h8, h8), {}, "Aim");
    Prefs::SetFloat("Sensitivity", sensitivity);
    PassSensitivity();
    const Rect mute(x, static_cast<float>(H / 2 - H / 12 + H / 16), w4, h8);
    // The style shows the present state, and a press flips the flag and the volume together.
    if (Prefs::GetInt("Muted") == 1) {
        if (GUI::Button(mute, {}, "Muted")) {
            BoolPrefs::SetBool("Muted", false);
            Audio::SetMasterVolume(1);
        }
    } else if (GUI::Button(mute, {}, "NotMuted")) {
        BoolPrefs::SetBool("Muted", true);
        Audio::SetMasterVolume(0);
    }
    if (GUI::Button(Rect(x, h / 1.35f - static_cast<float>(H / 12), w4, h8), {}, "Quit")) {
        // Time is set running again before the scene change, so the main menu does not begin
        // frozen.
        engine().SetTimeScale(1);
        engine().Get<SceneManager>().LoadScene("MainMenu");
    }
}

}  // namespace bh
