/*
 * Fires a gun in a repeating on and off rhythm.
 */
#include "player/gun_stand.h"

#include <cmath>

namespace bh {

BH_REGISTER(GunStand)
void GunStand::Reflect(TypeBuilder<GunStand>& t) {
    t.Field("gun", &GunStand::gun);
    t.Field("onSeconds", &GunStand::onSeconds);
    t.Field("offSeconds", &GunStand::offSeconds);
    t.Private("phase", &GunStand::phase);
}

void GunStand::OnFrame() {
    float cycle = onSeconds + offSeconds;
    // Also keeps a zero divisor from fmod.
    if (cycle <= 0) return;
    // The remainder carries over: with a cycle of 3, 2.9 + 0.2 becomes about 0.1, and firing
    // resumes.
    phase = std::fmod(phase + engine().DeltaTime(), cycle);
    if (phase < onSeconds)
        if (Gun* g = gun.Get()) g->Shoot();
}

}  // namespace bh
