#pragma once
// An air strike: a row of explosions switched on one after another.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Switches its explosions on one after another, 0.3 seconds of game time apart, when it first
// becomes active. The explosions carry their own damage (DamageOther) and effects.
class AirStrike : public Component {
    BH_COMPONENT(AirStrike, Component)
public:
    std::vector<Ref<GameObject>> explosions;  // switched on in this order, never off

    void OnStart() override;

private:
    Routine Strike();
};

}  // namespace bh
