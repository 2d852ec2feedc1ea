#pragma once
// A weapon lying in the level. The player walking into it gets the named gun for good (stored
// under "GunsToUse") and one magazine of cartridges for it; the pickup then vanishes, leaving
// its effect behind. Anything else entering is ignored.
#include <string>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

class GunPickup : public Component {
    BH_COMPONENT(GunPickup, Component)
public:
    std::string weaponName;  // scene-object name of the gun granted
    TemplateRef boi;         // spawned where the pickup lay when it is taken

    // Makes the pickup's rigid body kinematic and its box collider a trigger.
    void OnCreate() override;
    void OnTriggerEnter(Collider* other) override;
};

}  // namespace bh
