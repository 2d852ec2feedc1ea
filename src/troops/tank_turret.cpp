/*
 * Each frame the turret drops out early without a target in range, otherwise turns a step towards
 * it and then measures how well it faces it. The measure is taken after the turn, so a turn that
 * brings the target into the firing cone fires in the same frame. Shoot checks the target's tag
 * only when firing, so a target of the wrong tag is turned to until then.
 */
#include "troops/tank_turret.h"

#include "combat/gun.h"
#include "platform/core/game_object.h"
#include "troops/movement.h"
#include "troops/turn.h"

namespace bh {

namespace {
constexpr float kTurnRate = 180;  // degrees per second of game time
// About 37 degrees off the forward direction. Height counts too: the turn is yaw only, so a target
// at 45 degrees of elevation gives at best 0.71 and is not fired at.
constexpr float kFacing = 0.8f;   // cosine threshold for firing
}  // namespace

BH_REGISTER(TankTurret)
void TankTurret::Reflect(TypeBuilder<TankTurret>& t) {
    t.Field("attackTarget", &TankTurret::attackTarget);
    t.Field("attackRange", &TankTurret::attackRange);
    t.Private("targetRotation", &TankTurret::targetRotation);
    t.Field("gun", &TankTurret::gun);
    t.Method("Shoot", &TankTurret::Shoot);
}

void TankTurret::OnFrame() {
    Transform* target = attackTarget.Get();
    if (!target) return;
    Transform* self = transform();
    Vector3 targetPosition = target->Position();
    if (Distance(targetPosition, self->Position()) > attackRange) return;
    TurnYawTowards(self, targetPosition, kTurnRate * engine().DeltaTime(), &targetRotation);
    if (Direction(targetPosition) > kFacing) Shoot();
}

float TankTurret::Direction(Vector3 p) const {
    const Transform* self = transform();
    return Dot(self->Forward(), (p - self->Position()).Normalized());
}

void TankTurret::Shoot() {
    Movement* mover = gameObject()->GetComponentInParent<Movement>();
    Transform* target = attackTarget.Get();
    // Without a Movement above it the turret has no tag to compare and keeps its target.
    if (target && mover && !target->gameObject()->CompareTag(mover->targetTag)) attackTarget.Reset();
    Gun* g = gun.Get();
    if (g && g->gameObject()->ActiveInHierarchy()) g->Shoot();
}

}  // namespace bh
