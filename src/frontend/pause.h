#pragma once
// The pause menu of a level: a pause button at the top centre freezes game time and opens
// "Resume", the aim-sensitivity slider (140 to 960, stored as "Sensitivity"), the mute switch
// ("Muted") and "Quit" to the main menu. It also hands the stored sensitivity to the player, or
// to the player's tank, when the level begins.
//
// The pause button is neither drawn nor pressable while the player or the tank is dead or in
// its victory sequence, or while a load or the level's end is under way: the screens over it
// then wait on game time, and pausing there would hold them for good.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/gui/gui_style.h"

namespace bh {

class FadeGUI;
class LevelSelect;
class Objective;
class PlayerController;
class PlayerTank;

class Pause : public Component {
    BH_COMPONENT(Pause, Component)
public:
    AssetRef<GuiSkin> skin;  // "Pause", "Resume", "Aim", "Muted", "NotMuted", "Quit", the slider

    void OnStart() override;
    void OnGui() override;

    bool Paused() const { return paused; }
    float Sensitivity() const { return sensitivity; }
    // The pause button may be used now (see the top of this file).
    bool ButtonLive() const;

private:
    // The components the button's state depends on, searched again only when the scene's
    // objects have changed since the last search (the GUI asks several times a frame).
    struct Watched {
        uint64_t sceneChanges = UINT64_MAX;
        PlayerController* player = nullptr;
        PlayerTank* tank = nullptr;
        std::vector<FadeGUI*> fades;
        std::vector<Objective*> objectives;
        std::vector<LevelSelect*> selects;
    };
    const Watched& Watch() const;
    void PassSensitivity();

    mutable Watched watched_;

    bool paused = false;
    float sensitivity = 480;  // degrees of yaw per drag across the screen, 140..960
};

}  // namespace bh
