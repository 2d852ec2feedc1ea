#pragma once
// A firing-range stand: holds the trigger of a gun for `onSeconds`, rests for `offSeconds`, and
// so on (game time). The gun decides what leaves, as with any owner.
#include "combat/gun.h"

namespace bh {

class GunStand : public Component {
    BH_COMPONENT(GunStand, Component)
public:
    Ref<Gun> gun;
    float onSeconds = 2;
    float offSeconds = 1;

    void OnFrame() override;

private:
    float phase = 0;  // seconds into the current on/off cycle
};

}  // namespace bh
