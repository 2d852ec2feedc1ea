#pragma once
// The loading screen and scene switching shared by the front-end screens and the death menu:
// the next scene loads in the background while the current one draws a loading screen, and
// the switch happens once it is fully loaded. A host declares the fields
//
//   std::shared_ptr<SceneLoad> ao;   float loadBarLength;   float loadBarProg;
//   bool loading;   std::vector<std::string> loadingWords;   int loadingInt;
//
// and calls these. StartLoading is the one way to begin: it checks the name against the scene
// registry first (an unknown name logs one error line and leaves the host idle, so a loading
// screen never waits for a scene that cannot come), sets the game time scale to 1 (the routine's
// waits are in game time, so a load can never hang behind a pause), launches the routine and the
// repeating ChangeLoading (at once, then every 0.5 s of game time) and sets `loading`.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/scene/scene_manager.h"

namespace bh::loading {

// W / 1.1 with W the screen width when the host is made; never recomputed.
inline float BarLength(const Engine& engine) { return static_cast<float>(engine.ScreenWidth()) / 1.1f; }

// The routine: `loading`, 0.25 s of game time, then the held background load, polled every
// frame; the bar follows the progress, and the hold is lifted when it reads exactly 0.9.
template <class Host>
Routine LoadLevelWithRealProgress(Host* host, std::string scon) {
    host->loading = true;
    co_await WaitSeconds{0.25};
    host->ao = host->engine().template Get<SceneManager>().LoadSceneAsync(scon);
    if (!host->ao) {  // the registry changed under us: the error line is written
        host->loading = false;
        co_return;
    }
    host->ao->SetAllowActivation(false);
    for (;;) {
        if (host->ao->Done()) co_return;
        if (host->ao->Failed()) {  // a broken scene file: its error is in the log; the host is idle again
            host->loading = false;
            co_return;
        }
        host->loadBarProg = host->loadBarLength * host->ao->Progress();
        if (host->ao->Progress() == 0.9f) host->ao->SetAllowActivation(true);
        co_await NextFrame{};
    }
}

// The repeating call: the next loading word, round and round.
template <class Host>
void ChangeLoading(Host* host) {
    int n = static_cast<int>(host->loadingWords.size());
    if (host->loadingInt < n - 1) ++host->loadingInt;
    else if (host->loadingInt == n - 1) host->loadingInt = 0;
}

// Starts a load (see the top of this file). False when the scene is unknown.
template <class Host>
bool StartLoading(Host* host, const std::string& scon) {
    if (SceneRegistry::FileOf(scon).empty()) {
        Log::Error("cannot load the scene \"" + scon + "\": no scene of that name is registered");
        return false;
    }
    host->engine().SetTimeScale(1);
    host->StartRoutine(LoadLevelWithRealProgress(host, scon));
    host->CallRepeating("ChangeLoading", 0, 0.5f);
    host->loading = true;
    return true;
}

// The bar, in the current skin: the fill, then the frame over it.
template <class Host>
void ShowLoading(Host* host) {
    int w = host->engine().ScreenWidth(), h = host->engine().ScreenHeight();
    float x = static_cast<float>(w / 2) - host->loadBarLength * 0.5f;
    float y = static_cast<float>(h - h / 10);
    float height = static_cast<float>(h / 14);
    GUI::Box(Rect(x, y, host->loadBarProg, height), {}, "LoadingFill");
    GUI::Box(Rect(x, y, host->loadBarLength, height), {}, "LoadingBackground");
}

// The loading word and the bar, after the host has drawn its background.
template <class Host>
void DrawLoadingScreen(Host* host) {
    int w = host->engine().ScreenWidth(), h = host->engine().ScreenHeight();
    if (host->loadingInt >= 0 && host->loadingInt < static_cast<int>(host->loadingWords.size())) {
        float third = static_cast<float>(w / 3);
        GUI::Box(Rect(static_cast<float>(w / 2 - w / 6), static_cast<float>(h) / 1.35f, third, third / 3.75f), {},
                 host->loadingWords[host->loadingInt]);
    }
    ShowLoading(host);
}

}  // namespace bh::loading
