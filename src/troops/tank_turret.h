#pragma once
// The turret of a mover: turns to the mover's quarry and fires its gun.
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

class Gun;

// Turns towards its target at 180 degrees per second of game time and fires its gun once it
// faces it. Needs a Movement on its object or an ancestor (the tag it accepts).
class TankTurret : public Component {
    BH_COMPONENT(TankTurret, Component)
public:
    Ref<Transform> attackTarget;  // written by the mover
    float attackRange = 60;       // metres; a target farther away is ignored
    Ref<Gun> gun;                 // the gun fired

    void OnFrame() override;
    // Cosine between the turret's forward direction and the way to `p`; 0 within 0.00001.
    float Direction(Vector3 p) const;
    // Clears a target whose tag is not the mover's, then fires the gun either way (if it is active).
    void Shoot();

private:
    Quaternion targetRotation;  // last rotation computed to face the target
};

}  // namespace bh
