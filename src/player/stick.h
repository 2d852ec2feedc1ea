#pragma once

#include <algorithm>

namespace bh::stick {

// The on-screen stick the soldier and the tank drive with: its base sits where the thumb
// landed, the knob follows the thumb on each axis on its own, within a square of side `size`.
struct Knob {
    float x = 0, y = 0;                // the knob's place, screen x and y measured from the bottom
    float xPercent = 0, yPercent = 0;  // deflection from the base, -1 to 1 on each axis
};

// The knob for a thumb (dx, dy) pixels from where it landed (screen y grows downwards); the
// base is at (baseX, baseY) with y from the bottom.
inline Knob Place(float baseX, float baseY, float dx, float dy, float size) {
    const float r = size * 0.5f;
    Knob k;
    k.x = std::clamp(baseX + dx, baseX - r, baseX + r);
    k.y = std::clamp(baseY - dy, baseY - r, baseY + r);
    k.xPercent = (k.x - baseX) / r;
    k.yPercent = (baseY - k.y) / r;
    return k;
}

// A deflection inside the dead zone counts as none.
inline float PastDeadZone(float percent) {
    constexpr float kDeadZone = 0.2f;
    return percent < -kDeadZone || percent > kDeadZone ? percent : 0;
}

}  // namespace bh::stick
