/*
 * Points a vehicle's agent and its turret at the same quarry. OnCreate sets up the agent and picks
 * a first target, then the repeating MoveToTarget picks again and issues destinations. Both use
 * the Battlefield's nearest-by-tag search, measured from this object's position.
 */
#include "troops/movement.h"

#include "platform/core/game_object.h"
#include "troops/battlefield.h"
#include "troops/tank_turret.h"

namespace bh {

BH_REGISTER(Movement)
void Movement::Reflect(TypeBuilder<Movement>& t) {
    t.Field("targetTag", &Movement::targetTag);
    t.Field("agent", &Movement::agent);
    t.Field("moveSpeed", &Movement::moveSpeed);
    t.Field("stopDistance", &Movement::stopDistance);
    t.Field("moveTarget", &Movement::moveTarget);
    t.Method("MoveToTarget", &Movement::MoveToTarget);
}

void Movement::OnCreate() {
    agent = gameObject()->GetComponent<NavAgent>();
    if (NavAgent* a = agent.Get()) {
        // Speed is handed over once, here, whereas stopDistance is also read again on each
        // MoveToTarget.
        a->speed = moveSpeed;
        a->stoppingDistance = stopDistance;
    }
    if (GameObject* quarry = FindClosestTarget(targetTag)) moveTarget = quarry->transform();
    if (TankTurret* turret = Turret()) turret->attackTarget = moveTarget;
    CallRepeating("MoveToTarget", 0, 2);
}

GameObject* Movement::FindClosestTarget(const std::string& tag) const {
    return engine().Get<Battlefield>().NearestTagged(tag, transform()->Position());
}

TankTurret* Movement::Turret() const { return gameObject()->GetComponentInChildren<TankTurret>(); }

void Movement::MoveToTarget() {
    if (GameObject* quarry = FindClosestTarget(targetTag)) moveTarget = quarry->transform();
    if (TankTurret* turret = Turret()) turret->attackTarget = moveTarget;
    Transform* quarry = moveTarget.Get();
    NavAgent* a = agent.Get();
    // With stopDistance 40, a quarry 41 metres away gives a new destination; at 40 or less the
    // agent keeps its last one.
    if (quarry && a && Distance(quarry->Position(), transform()->Position()) > stopDistance)
        a->SetDestination(quarry->Position());
}

}  // namespace bh
