#pragma once
// The marker of a medic: injured troops look for the nearest one. The troop's AI (of type Medic)
// does the healing.
#include "platform/core/component.h"

namespace bh {

class Medic : public Component {
    BH_COMPONENT(Medic, Component)
public:
    // Registers with the battlefield so the medic search need not scan the scene.
    void OnCreate() override;
    void OnDestroyed() override;
};

}  // namespace bh
