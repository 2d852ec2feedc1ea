/*
 * Turns trigger entries and a repeating check into captures and level ends. OnTriggerEnter sorts
 * out who came in and hands players to PlayerEntry, which schedules DoTheShit or, at an end
 * objective, leads to the ceremony or to StartLevelEnd. Check can reach StartLevelEnd on its own
 * through killAll, so both routes share one guard flag. A capture erases its zone from the list
 * Objectives put into AI::objectives, so RemainingObjectives shrinks with it.
 */
#include "mission/objective.h"

#include "ads/ads_shower.h"
#include "mission/fade_gui.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "player/fade.h"
#include "player/player_controller.h"
#include "player/player_tank.h"
#include "troops/ai.h"

namespace bh {

BH_REGISTER(Objective)
void Objective::Reflect(TypeBuilder<Objective>& t) {
    t.Field("objectsToActivate", &Objective::objectsToActivate);
    t.Field("objectsToDestroy", &Objective::objectsToDestroy);
    t.Field("skin", &Objective::skin);
    t.Field("showing", &Objective::showing);
    t.Field("orders", &Objective::orders);
    t.Private("breh", &Objective::breh);
    t.Field("waitTime", &Objective::waitTime);
    t.Field("endLevel", &Objective::endLevel);
    t.Field("endable", &Objective::endable);
    t.Field("levelNum", &Objective::levelNum);
    t.Field("flagEnd", &Objective::flagEnd);
    t.Field("thingsBeforeActive", &Objective::thingsBeforeActive);
    t.Field("killAll", &Objective::killAll);
    t.Field("killAllName", &Objective::killAllName);
    t.Private("sequenceStarted", &Objective::sequenceStarted_);
    // The strings registered here are the ones OnStart and PlayerEntry pass to CallRepeating and
    // CallLater, so a renamed method needs its string changed in both places.
    t.Method("Check", &Objective::Check);
    t.Method("DoTheShit", &Objective::DoTheShit);
}

void Objective::OnStart() {
    gameObject()->SetLayer(9);
    breh.clear();
    // Orders "Hold" and "Wait" become "Hold\nWait\n"; a single blank order becomes "\n", whose
    // size of 1 PlayerEntry treats as no message.
    for (const std::string& line : orders) breh += line + "\n";
    CallRepeating("Check", 0, 2);
}

void Objective::StoreLevel() {
    const std::string& scene = engine().Get<SceneManager>().ActiveSceneName();
    Prefs::SetString("LevelType", scene.find("Pro") != std::string::npos ? "Pro Level" : "Normal Level");
    Prefs::SetInt("LevelNum", levelNum);
}

void Objective::StartLevelEnd() {
    if (sequenceStarted_) return;
    // Set before the routine starts, because Check comes back every 2 s and would otherwise begin
    // another load each time it finds no killAllName.
    sequenceStarted_ = true;
    StartRoutine(LoadLevelWithRealProgress("LevelSelect"));
}

void Objective::Check() {
    // No immediate fades here: the sequence fades at its own step, so the victory picture is seen.
    if (killAll && !engine().FindWithTag(killAllName)) {
        StoreLevel();
        StartLevelEnd();
    }
    // Emptiness is tested before dead references are removed, so the end opens one check after the
    // last is erased: an object destroyed at 3 s is dropped by the check at 4 s and endable turns
    // true at 6 s.
    if (thingsBeforeActive.empty()) {
        endable = true;
    } else {
        std::erase_if(thingsBeforeActive, [](const Ref<GameObject>& g) { return !g; });
    }
}

void Objective::OnTriggerEnter(Collider* other) {
    if (!other) return;
    GameObject* g = other->gameObject();
    if (auto* tank = g->GetComponent<PlayerTank>()) PlayerEntry(tank);
    if (g->CompareTag("Ally") && !g->GetComponent<PlayerController>()) {
        AI* troop = g->GetComponent<AI>();
        if (troop && Listed()) troop->standingInObjective = true;
    } else if (auto* player = g->GetComponent<PlayerController>()) {
        PlayerEntry(player);
    }
}

void Objective::OnTriggerLeave(Collider* other) {
    if (AI* troop = AlliedTroop(other)) troop->standingInObjective = false;
}

void Objective::PlayerEntry(Component* player) {
    if (breh.size() > 1) showing = true;
    if (!endLevel) {
        CallLater("DoTheShit", waitTime);
        return;
    }
    // An entry that comes too early is not remembered; the player has to enter again after Check
    // has set endable.
    if (!endable) return;
    StoreLevel();
    auto* onFoot = dynamic_cast<PlayerController*>(player);
    if (flagEnd && onFoot) {
        flagEnd->SetActive(false);
        if (Animator* body = onFoot->bodyAnim.Get()) body->SetTrigger("Win");
        if (Animator* hands = onFoot->handAnim.Get()) hands->SetTrigger("Win");
        return;
    }
    // A tank has no ceremony: its flag comes down and the sequence runs.
    if (flagEnd) flagEnd->SetActive(false);
    StartLevelEnd();
}

void Objective::DoTheShit() {
    showing = false;
    if (AI::objectives) {
        std::vector<Ref<Transform>>& list = *AI::objectives;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->Get() != transform()) continue;
            // The erase invalidates `it`, so the loop has to end at the break below. It comes
            // first so that the shared list no longer holds this zone when LeaveObjective runs on
            // the troops. A zone that is not listed skips all this and is only destroyed.
            list.erase(it);
            for (const Ref<GameObject>& g : objectsToActivate)
                if (g) g->SetActive(true);
            for (const Ref<GameObject>& g : objectsToDestroy)
                if (g) engine().Destroy(g.Get());
            std::vector<AI*> troops;
            engine().FindAll(troops);
            for (AI* troop : troops) troop->LeaveObjective();
            break;
        }
    }
    engine().Destroy(gameObject());
}

// The name is taken by value because the routine can run on after the caller's temporary string is
// gone; its frame keeps its own copy.
Routine Objective::LoadLevelWithRealProgress(std::string sceneName) {
    if (AdsShower* ads = engine().FindFirst<AdsShower>()) ads->ShowAd();
    // A load never waits behind a pause.
    engine().SetTimeScale(1);
    ao = engine().Get<SceneManager>().LoadSceneAsync(sceneName);
    // Activation is held back so the load can proceed under the picture and the fade; the two
    // waits add up to 4.75 s before the loop below may release it.
    if (ao) ao->SetAllowActivation(false);
    if (FadeGUI* fade = engine().FindFirst<FadeGUI>()) StartRoutine(FadeGUI::ShowVictory(fade));
    co_await WaitSeconds{4};
    StartRoutine(Fade::FadeScreen(1, 0.5f));
    StartRoutine(Fade::FadeAudio(0, 0.5f));
    co_await WaitSeconds{0.75};
    // An unknown or broken "LevelSelect" has logged its error; the level then stays on its
    // victory picture instead of waiting for a load that cannot come.
    while (ao && !ao->Done() && !ao->Failed()) {
        // The held load has to rest at exactly 0.9f for this test to release it.
        if (ao->Progress() == 0.9f) ao->SetAllowActivation(true);
        co_await NextFrame{};
    }
}

void Objective::OnGui() {
    GUI::SetSkin(skin);
    if (!showing) return;
    int w = engine().ScreenWidth(), h = engine().ScreenHeight();
    GuiSkin& s = GUI::Skin();
    // Apart from the division by 2.5 these are integer divisions: at 1280x720 the font is 40, the
    // offset 32, the "Radio" box 180 square at x 320, and the text box starts at 500 and is 512
    // wide.
    s.box.fontSize = h / 18;
    s.box.contentOffset = Vector2(static_cast<float>(w / 40), 0);
    GUI::Box(Rect(static_cast<float>(w / 4), 0, static_cast<float>(h / 4), static_cast<float>(h / 4)), {}, "Radio");
    GUI::Box(Rect(static_cast<float>(w / 4 + h / 4), 0, static_cast<float>(w) / 2.5f, static_cast<float>(h / 4)), breh);
}

// ----- the list -----

BH_REGISTER(Objectives)
void Objectives::Reflect(TypeBuilder<Objectives>& t) { t.Field("objectives", &Objectives::objectives); }

void Objectives::OnCreate() {
    // A copy, so captures leave the scene field `objectives` as it was.
    list_ = std::make_shared<std::vector<Ref<Transform>>>(objectives);
    AI::objectives = list_;
}

const std::vector<Ref<Transform>>& Objectives::RemainingObjectives() const {
    static const std::vector<Ref<Transform>> kNone;
    return list_ ? *list_ : kNone;
}

}  // namespace bh
