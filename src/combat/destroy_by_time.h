#pragma once
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Destroys its object `lifetime` seconds of game time after its first frame.
class DestroyByTime : public Component {
    BH_COMPONENT(DestroyByTime, Component)
public:
    float lifetime = 0;
    void OnStart() override;
};

}  // namespace bh
