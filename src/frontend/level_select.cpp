/*
 * Shows one level at a time as a pair of pictures and loads the one chosen. OnStart groups the
 * flat picture list into levelList, settles the starting level and calls ShowPair; ChangeLevel
 * later swaps index and pictures behind a fade. OnGui drives the rest: while `loading` is set it
 * draws the loading screen alone, otherwise its buttons start a page turn, a load or the way back.
 * The loading itself is left to the functions of the `loading` namespace, which are handed this
 * object.
 */
#include "frontend/level_select.h"

#include <algorithm>

#include "mission/loading.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/prefs/prefs.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "player/fade.h"

namespace bh {

BH_REGISTER(LevelSelect)
void LevelSelect::Reflect(TypeBuilder<LevelSelect>& t) {
    t.Field("skin", &LevelSelect::skin);
    t.Field("showing", &LevelSelect::showing);
    t.Field("leftRight", &LevelSelect::leftRight);
    t.Field("levels", &LevelSelect::levels);
    t.Field("levelBackgrounds", &LevelSelect::levelBackgrounds);
    t.Field("levelSelected", &LevelSelect::levelSelected);
    t.Private("loadBarLength", &LevelSelect::loadBarLength);
    t.Private("loadBarProg", &LevelSelect::loadBarProg);
    t.Field("loading", &LevelSelect::loading);
    t.Field("loadingWords", &LevelSelect::loadingWords);
    t.Field("loadingInt", &LevelSelect::loadingInt);
    t.Private("changing", &LevelSelect::changing);
    t.Field("proCam", &LevelSelect::proCam);
    t.Field("mainSide", &LevelSelect::mainSide);
    t.Method("ChangeLoading", &LevelSelect::ChangeLoading);
}

// The class also has a field called `loading`, but a name before `::` is looked up among
// namespaces and types only, so this reaches the namespace.
void LevelSelect::OnCreate() { loadBarLength = loading::BarLength(engine()); }

void LevelSelect::OnStart() {
    levelList.clear();
    // An odd entry fills the left page and the even one after it closes the pair. With 5 entries,
    // 0 finds no left picture and is dropped, then 1 + 2 and 3 + 4 make two levels. An absent left
    // picture drops its whole pair, which moves the later levels down by one index.
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i % 2 == 1) {
            boi.left = levels[i];
            continue;
        }
        boi.right = levels[i];
        if (boi.left) levelList.push_back(boi);
        boi = TexturePair{};
    }
    const int count = static_cast<int>(levelList.size());
    // A stored level beyond this campaign's list is not ours to show: the authored choice stays.
    const int stored = Prefs::GetInt("LevelNum");
    // With six levels, a stored 1 to 5 is taken; a stored 0 also leaves the authored choice alone.
    if (stored >= 1 && stored < count) levelSelected = stored;
    // The count test protects std::clamp, whose lower bound must not exceed the upper: an empty
    // list would give 0 and -1.
    if (count > 0) levelSelected = std::clamp(levelSelected, 0, count - 1);
    ShowPair();
}

void LevelSelect::ShowPair() {
    if (levelSelected < 0 || levelSelected >= static_cast<int>(levelList.size())) return;
    const TexturePair& pair = levelList[levelSelected];
    const AssetRef<Texture>* pictures[2] = {&pair.left, &pair.right};
    // Stops at the shorter of two sides and leftRight, so a book with a single page object still
    // gets its left picture.
    for (size_t side = 0; side < 2 && side < leftRight.size(); ++side)
        if (leftRight[side])
            if (auto* r = leftRight[side]->GetComponent<Renderer>()) r->GetMaterial()->SetMainTexture(*pictures[side]);
}

void LevelSelect::PlaySide(size_t i) {
    if (i >= mainSide.size()) return;
    if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(mainSide[i]);
}

Routine LevelSelect::ChangeLevel(int change) {
    changing = true;
    const int next = levelSelected + change;
    // Past either end no fade runs; the flag has to be cleared on this way out as well, or the
    // arrows would stay hidden.
    if (next < 0 || next >= static_cast<int>(levelList.size())) {
        changing = false;
        co_return;
    }
    StartRoutine(Fade::FadeScreen(1, 0.25f));
    StartRoutine(Fade::FadeAudio(0, 0.25f));
    // The wait matches the fade, so the pictures change while the screen is covered. Until then
    // levelSelected keeps its old value, and "Play" pressed during the wait loads the level still
    // on show.
    co_await WaitSeconds{0.25};
    levelSelected = next;
    ShowPair();
    StartRoutine(Fade::FadeScreen(0, 0.25f));
    StartRoutine(Fade::FadeAudio(1, 0.25f));
    // Cleared as the fade back in starts, not when it ends, so the next turn can begin while the
    // page is still brightening.
    changing = false;
}

std::string LevelSelect::SceneNameOf(int i) const { return (proCam ? "Pro Level " : "Level ") + std::to_string(i + 1); }

void LevelSelect::PlayLevel(int i) {
    if (loading || i < 0 || i >= static_cast<int>(levelList.size())) return;
    loading::StartLoading(this, SceneNameOf(i));
}

Routine LevelSelect::LoadLevelWithRealProgress(std::string scon) {
    return loading::LoadLevelWithRealProgress(this, std::move(scon));
}
void LevelSelect::ChangeLoading() { loading::ChangeLoading(this); }
void LevelSelect::ShowLoading() { loading::ShowLoading(this); }

void LevelSelect::OnGui() {
    GUI::SetSkin(skin);
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    // Tested before `showing`, so the loading screen appears even if the controls are hidden.
    if (loading) {
        if (!levelBackgrounds.empty())
            GUI::DrawTexture(Rect(0, 0, static_cast<float>(W), static_cast<float>(H)), levelBackgrounds[0]);
        loading::DrawLoadingScreen(this);
        return;
    }
    if (!showing) return;
    const float arrow = static_cast<float>(H / 5);
    if (!changing && GUI::Button(Rect(static_cast<float>(W - H / 5 - H / 10), static_cast<float>(H / 2), arrow, arrow),
                                 {}, "Right")) {
        PlaySide(1);
        StartRoutine(ChangeLevel(+1));
    }
    // Reads `changing` again, because a "Right" press just above may have begun a turn in this
    // same pass.
    if (!changing &&
        GUI::Button(Rect(static_cast<float>(H / 10), static_cast<float>(H / 2), arrow, arrow), {}, "Left")) {
        PlaySide(1);
        StartRoutine(ChangeLevel(-1));
    }
    if (GUI::Button(Rect(static_cast<float>(W / 2), static_cast<float>(H) / 1.5f, static_cast<float>(W / 4),
                         static_cast<float>(H / 7)),
                    {}, "Play")) {
        PlaySide(0);
        PlayLevel(levelSelected);
        // Once a load is under way, "Back" must not be offered in the rest of this pass, as it
        // would request a second scene.
        if (loading) return;
    }
    if (GUI::Button(
            Rect(0, static_cast<float>(H - H / 5), static_cast<float>(H / 6) / 0.48594376f, static_cast<float>(H / 6)),
            {}, "Back")) {
        PlaySide(1);
        Prefs::SetString("LevelType", "");
        Prefs::SetInt("LevelNum", 0);
        engine().Get<SceneManager>().LoadScene("LevelSelect");
    }
}

}  // namespace bh
