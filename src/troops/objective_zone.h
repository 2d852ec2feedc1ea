#pragma once
// What troops know of an objective: the pose they take standing in it, and whether it is in the
// shared list (AI::objectives). The level's objectives (mission/objective.h) and the plain zones
// of troop levels below both are one.
//
// Plain objective zones for troop levels: a trigger volume that tells allied troops they stand
// in a listed objective, the pose they take there, and (optionally) its capture once allied
// troops have held it for a while. ObjectiveZones installs the level's ordered list as the
// troops' shared list.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "player/compass.h"
#include "troops/ai.h"

namespace bh {

class ObjectiveBase : public Component {
    BH_COMPONENT(ObjectiveBase, Component)
public:
    IdleType idleType = IdleType::Crouch;  // how allied troops standing still here idle

    // True when this zone's transform is an entry of AI::objectives.
    bool Listed() const;

protected:
    // The troop an entering or leaving collider belongs to: an allied AI that is not the player.
    static AI* AlliedTroop(Collider* other);
};

class ObjectiveZone : public ObjectiveBase {
    BH_COMPONENT(ObjectiveZone, ObjectiveBase)
public:
    float captureTime = 0;                           // game seconds of allied presence to capture; 0 never
    std::vector<Ref<GameObject>> objectsToActivate;  // switched on at the capture

    // An allied troop (not the player) entering: standingInObjective, if this zone is listed.
    void OnTriggerEnter(Collider* other) override;
    // An allied troop leaving: standingInObjective cleared (the list is not consulted).
    void OnTriggerLeave(Collider* other) override;
    // Takes the zone out of the shared list, switches its follow-ups on, sends every troop on to
    // the next objective and destroys the zone. A zone no longer listed is only destroyed.
    void Capture();

private:
    bool captureDue = false;  // a capture is scheduled
};

// The level's ordered objective list, installed as AI::objectives at creation (an empty list
// works: the troops then never run at objectives). The compass reads the shared list.
class ObjectiveZones : public Component, public ObjectiveSource {
    BH_COMPONENT(ObjectiveZones, Component)
public:
    std::vector<Ref<Transform>> objectives;  // scene data: the zones in order

    void OnCreate() override;
    // The shared list as captures leave it (empty when none is installed).
    const std::vector<Ref<Transform>>& RemainingObjectives() const override;
};

}  // namespace bh
