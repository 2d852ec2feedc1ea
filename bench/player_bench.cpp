// The player on foot: its per-frame step and the HUD's GUI passes, with four fingers moving
// every frame (the stick thumb, a look finger, the fire finger on its button, one more on the
// right half), on the real player template standing on a floor. The frame is the whole engine
// frame (the player's mover and its two animators included), so the figure is an upper bound
// of the player's own share. Reports the heap allocations per frame in the steady state.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "alloc_count.h"
#include "combat/gun.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene_file.h"
#include "player/player_controller.h"

namespace bh {
namespace {

void BM_PlayerFrame(benchmark::State& state) {
    Log::SetEcho(false);
    Prefs::OpenInMemory();
    auto engine = std::make_unique<Engine>(1);
    engine->SetScreenSize(1920, 1080);
    Input& input = AddStandardServices(*engine).input;
    GameObject* floor = engine->CreateObject("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->transform()->SetLocalScale({400, 1, 400});
    floor->AddComponent<BoxCollider>();
    std::string error;
    TemplateRef player;
    player.stored = LoadTemplate("templates/player/player.json", &error);
    if (!player.stored) {
        state.SkipWithError(error.c_str());
        return;
    }
    PlayerController* pc = engine->Spawn(player, {0, 0.05f, 0})->GetComponent<PlayerController>();
    const Rect fire = GUI::ToTouchRect(pc->attackRect);
    // The held fire finger keeps the hands' firing clip raising shots. The gun in hand is the
    // pistol, emptied: the bullets' spawning and the shot sounds (the audio service's cost, not
    // the player's) stay out of the figure.
    pc->currentGun->gameObject()->SetActive(false);
    pc->currentGun = pc->possibleGuns[1];
    if (Gun* gun = pc->currentGun.Get()) {
        gun->gameObject()->SetActive(true);
        gun->currentAmmoInMag = 0;
        gun->totalBulletsLeft = 0;
    }
    const bool withFingers = state.range(0) != 0;
    // Touches: 1 the stick thumb, 2 a look finger, 3 the fire finger, 4 another right-half finger.
    auto feed = [&](int frame) {
        if (!withFingers) return;
        const float s = std::sin(static_cast<float>(frame) * 0.05f);
        if (frame == 0) {
            input.Feed({0, 1, TouchPhase::Began, {300, 300}});
            input.Feed({0, 2, TouchPhase::Began, {1200, 600}});
            input.Feed({0, 3, TouchPhase::Began, {fire.x + fire.width / 2, fire.y + fire.height / 2}});
            input.Feed({0, 4, TouchPhase::Began, {1400, 300}});
            return;
        }
        input.Feed({0, 1, TouchPhase::Moved, {300 + 60 * s, 300 + 90 * s}});
        input.Feed({0, 2, TouchPhase::Moved, {1200 + 100 * s, 600 + 20 * s}});
        input.Feed({0, 3, TouchPhase::Moved, {fire.x + fire.width / 2 + 10 * s, fire.y + fire.height / 2}});
        input.Feed({0, 4, TouchPhase::Moved, {1400 + 30 * s, 300}});
    };
    int frame = 0;
    for (; frame < 120; ++frame) {  // warm up: every buffer at its steady size
        feed(frame);
        engine->Step(1.0 / 60);
    }
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        feed(frame++);
        bench::CountAllocations(true);
        engine->Step(1.0 / 60);
        bench::CountAllocations(false);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["passes"] = engine->Get<GuiSystem>().PassesLastFrame();
    state.counters["touches"] = static_cast<double>(input.Touches().size());
    Prefs::OpenInMemory();
}
// 0: no touches (the HUD and the idle player); 1: four fingers moving every frame.
BENCHMARK(BM_PlayerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
