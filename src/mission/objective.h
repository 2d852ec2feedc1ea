#pragma once
// The level's objectives. An ordinary objective is taken by the player entering its zone: its
// radio message shows, and `waitTime` seconds of game time later it is captured (follow-up
// objects appear or vanish, every troop moves on to the next objective) and destroyed. The end
// objective (`endLevel`) ends the level when the player enters it once it is `endable` (every
// object of `thingsBeforeActive` gone, seen by a check). A level can also end when no active
// object carries `killAllName` (`killAll`). The level end stores "LevelType" and "LevelNum" and
// either raises the player's "Win" ceremony (`flagEnd` set) or runs the level-end sequence: the
// interstitial, the victory picture, a fade to black and the held background load of
// "LevelSelect". The sequence runs at most once per objective.
//
// Objectives install the level's ordered list as the troops' shared list; the compass reads it.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/gui/gui_style.h"
#include "platform/scene/scene_manager.h"
#include "player/compass.h"
#include "troops/objective_zone.h"

namespace bh {

class Objective : public ObjectiveBase {
    BH_COMPONENT(Objective, ObjectiveBase)
public:
    std::vector<Ref<GameObject>> objectsToActivate;   // switched on at the capture, in order
    std::vector<Ref<GameObject>> objectsToDestroy;    // destroyed at the capture, in order
    AssetRef<GuiSkin> skin;                           // the radio message: "Radio" and the box style
    bool showing = false;                             // the radio message is on screen
    std::vector<std::string> orders;                  // the radio message's lines
    float waitTime = 4;                               // game seconds from the player's entry to the capture
    bool endLevel = false;                            // entering ends the level instead of capturing
    bool endable = false;                             // may end the level now (set by Check, never cleared)
    int levelNum = 0;                                 // stored as "LevelNum" at the level end
    Ref<GameObject> flagEnd;                          // the flag of the victory ceremony, if any
    std::vector<Ref<GameObject>> thingsBeforeActive;  // must all be gone before the end can come
    bool killAll = false;                             // the level also ends once no `killAllName` is left
    std::string killAllName = "Enemy";

    // Before the first frame: layer 9, the radio text, and Check at once and every 2 s.
    void OnStart() override;
    void OnGui() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerLeave(Collider* other) override;

    // The periodic test: the killAll end, and whether the end objective is endable yet.
    void Check();
    // The capture (a delayed call `waitTime` after an entry).
    void DoTheShit();
    // The level-end sequence, always with "LevelSelect".
    Routine LoadLevelWithRealProgress(std::string sceneName);

    const std::string& Breh() const { return breh; }
    // True once the level-end sequence has begun here.
    bool LevelEnding() const { return sequenceStarted_; }

private:
    void PlayerEntry(Component* player);
    void StoreLevel();
    void StartLevelEnd();

    std::string breh;               // the radio message: each line of orders and "\n"
    std::shared_ptr<SceneLoad> ao;  // the level-end sequence's load of "LevelSelect"
    bool sequenceStarted_ = false;  // the sequence runs once, even when the load was refused
};

// The level's ordered objective zones, the troops' shared list from creation on.
class Objectives : public Component, public ObjectiveSource {
    BH_COMPONENT(Objectives, Component)
public:
    std::vector<Ref<Transform>> objectives;  // scene data: the zones in the order troops take them

    // Installs the list as AI::objectives (the same list: a capture removes a zone for both).
    void OnCreate() override;
    const std::vector<Ref<Transform>>& RemainingObjectives() const override;

private:
    std::shared_ptr<std::vector<Ref<Transform>>> list_;
};

}  // namespace bh
