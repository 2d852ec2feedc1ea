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

// The soldier's and the tank's stick state lives in fields of the same names on each component
// (their saved and shown figures): these two steps work on either.

// A thumb lands on the stick's half of the screen at (x, y), screen y growing downwards: the
// base goes under it; the knob follows from the next frame.
template <class Holder>
void Land(Holder& h, float x, float y, float screenHeight) {
    h.firstPointMove = {x, y, 0};
    h.xMovePosTemp = x;
    h.yMovePosTemp = screenHeight - y;
}

// The thumb on the stick is at (x, y): the knob follows it, and its deflection is kept.
template <class Holder>
void Follow(Holder& h, float x, float y) {
    h.secondPointMove = {x, y, 0};
    const Knob knob = Place(h.xMovePosTemp, h.yMovePosTemp, x - h.firstPointMove.x, y - h.firstPointMove.y,
                            h.analogueSize);
    h.xMovePos = knob.x;
    h.yMovePos = knob.y;
    h.xMovPercent = knob.xPercent;
    h.yMovePercent = knob.yPercent;
}

}  // namespace bh::stick
