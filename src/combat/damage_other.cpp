/*
 * Turns a trigger entry into a single TakeDamage call on the Entity of the entering collider's own
 * object.
 */
#include "combat/damage_other.h"

#include "combat/entity.h"
#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(DamageOther)
void DamageOther::Reflect(TypeBuilder<DamageOther>& t) { t.Field("damage", &DamageOther::damage); }

void DamageOther::OnTriggerEnter(Collider* other) {
    if (!other) return;
    auto* entity = other->gameObject()->GetComponent<Entity>();
    if (!entity) return;
    // The root's tag is compared rather than this object's, so a volume on a child part spares
    // whatever shares the tag of the whole hierarchy.
    if (other->gameObject()->Tag() == transform()->Root()->gameObject()->Tag()) return;
    entity->TakeDamage(damage);
}

}  // namespace bh
