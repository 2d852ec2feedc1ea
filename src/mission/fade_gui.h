#pragma once
// What lies over the whole screen of a level, one per level under the player's object: the
// black fade cover, the victory picture, the death menu with its lives ("Continue", "Retry",
// "Quit") and the loading screen that follows "Retry" or "Quit". It also runs the level intro:
// the scene starts black and silent, fades in within half a second and switches on the level's
// first objects 0.6 s in.
#include <memory>
#include <string>
#include <vector>

#include "combat/entity.h"
#include "platform/core/component.h"
#include "platform/gui/gui_style.h"
#include "platform/scene/scene_manager.h"
#include "player/player_controller.h"
#include "player/player_tank.h"

namespace bh {

class FadeGUI : public Component, public VictoryScreen {
    BH_COMPONENT(FadeGUI, Component)
public:
    AssetRef<GuiSkin> skin;      // "Victory", "Black", "Continue", "Retry", "Quit", the label style
    AssetRef<GuiSkin> loadSkin;  // the loading screen's styles
    Ref<PlayerController> pC;    // the player on foot, found at level start
    Ref<PlayerTank> pT;          // the player's tank, in tank levels (scene data; else found at level start)
    std::vector<Ref<GameObject>> objToActivate;  // switched on 0.6 s into the level, in order
    bool loading = false;                        // a load is under way: the loading screen shows
    std::vector<std::string> loadingWords{"Loading", "Loading1", "Loading2", "Loading3"};
    int loadingInt = 0;

    // The loading screen's working fields (see mission/loading.h).
    std::shared_ptr<SceneLoad> ao;
    float loadBarLength = 0;  // pixels: W / 1.1 when the component was made
    float loadBarProg = 0;

    void OnCreate() override;
    // Before the first frame: the intro.
    void OnStart() override;
    void OnGui() override;

    // The victory picture of `fade` fades in over 0.5 s of game time and stays. Callers run it
    // on themselves; it ends quietly if the FadeGUI goes first.
    static Routine ShowVictory(Ref<FadeGUI> fade);
    void StartVictory(Component& runner) override { runner.StartRoutine(ShowVictory(this)); }
    // The loading screen of the death menu's "Retry" and "Quit".
    Routine LoadLevelWithRealProgress(std::string sceneName);
    void ChangeLoading();
    void ShowLoading();

    int Lives() const { return lives; }
    float VictoryOpacity() const { return victoryOpac; }

private:
    Routine Intro();
    void DeathMenu(int w, int h);
    void Load(const std::string& sceneName);

    float victoryOpac = 0;
    int lives = 3;
};

}  // namespace bh
