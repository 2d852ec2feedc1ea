/*
 * Drives the screen's blackness and the master volume through one shared routine, FadeValue, which
 * differs only in the getter and setter passed in. OnCreate puts both at their dark, silent start.
 */
#include "player/fade.h"

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace bh {

float Fade::alphaVal = 0;

namespace {
// Its initialiser runs at program start and registers the reset; the value itself is not used.
[[maybe_unused]] const bool kReset = [] {
    ProcessState::RegisterReset([] { Fade::alphaVal = 0; });
    return true;
}();

// Both fades: the value read at the first step, then start + t x (goal - start) each frame.
template <class Get, class Set>
Routine FadeValue(float goal, float speed, Get get, Set set) {
    float start = get();
    float elapsed = 0;
    for (;;) {
        // A `speed` of 0 skips this branch, so nothing divides by it.
        if (elapsed < speed) {
            set(start + std::clamp(elapsed / speed, 0.0f, 1.0f) * (goal - start));
            // Added after the write, so the first step repeats the start value.
            elapsed += Engine::Current().DeltaTime();
            co_await NextFrame{};
        } else {
            set(goal);
            co_return;
        }
    }
}
}  // namespace

BH_REGISTER(Fade)
void Fade::Reflect(TypeBuilder<Fade>&) {}

void Fade::OnCreate() {
    alphaVal = 1;
    Audio::SetMasterVolume(0);
}

Routine Fade::FadeScreen(float goal, float speed) {
    return FadeValue(
        goal, speed, [] { return alphaVal; }, [](float v) { alphaVal = v; });
}

Routine Fade::FadeAudio(float goal, float speed) {
    return FadeValue(
        goal, speed, [] { return Audio::MasterVolume(); }, [](float v) { Audio::SetMasterVolume(v); });
}

}  // namespace bh
