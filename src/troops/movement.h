#pragma once
// Movers: vehicles that hunt the nearest object of a tag and hand it to their turret.
#include <string>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"

namespace bh {

class TankTurret;

// Drives its object (a vehicle with a turret) towards the nearest object of a tag and hands that
// object to the turret as its target, re-choosing every 2 seconds of game time.
class Movement : public Component {
    BH_COMPONENT(Movement, Component)
public:
    std::string targetTag;      // whom it hunts; also the tag its turret accepts
    Ref<NavAgent> agent;        // always the agent of its own object (taken at creation)
    float moveSpeed = 8;        // agent speed, metres per second of game time
    float stopDistance = 40;    // agent stopping distance; within it no new destination is set
    Ref<Transform> moveTarget;  // the object hunted

    // Takes the agent, picks the first quarry and starts MoveToTarget (at once, then every 2 s).
    void OnCreate() override;
    // Re-picks the quarry (keeping the old one when none is found), hands it to the turret and
    // heads for it unless it is within stopDistance.
    void MoveToTarget();
    // The nearest active object tagged `tag`, ties to the first created, or null.
    GameObject* FindClosestTarget(const std::string& tag) const;

private:
    TankTurret* Turret() const;
};

}  // namespace bh
