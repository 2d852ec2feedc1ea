/*
 * Tracks health and turns its exhaustion into death, which leaves an optional effect behind and
 * removes the object.
 */
#include "combat/entity.h"

#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(Entity)
void Entity::Reflect(TypeBuilder<Entity>& t) {
    t.Field("maxHealth", &Entity::maxHealth);
    t.Field("health", &Entity::health);
    t.Field("deathPrefab", &Entity::deathPrefab);
    t.Field("dead", &Entity::dead);
    t.Method("TakeDamage", &Entity::TakeDamage);
    t.Method("Die", &Entity::Die);
}

void Entity::OnCreate() { health = maxHealth; }

void Entity::TakeDamage(float dmg) {
    health -= dmg;
    if (health <= 0) {
        health = 0;
        // Die is virtual, so a derived entity's own death runs here, with health already raised to
        // 0: 3 health minus 5 damage gives -2, stored as 0.
        Die();
    }
}

void Entity::Die() {
    if (deathPrefab) engine().Spawn(deathPrefab, transform()->Position(), transform()->Rotation());
    engine().Destroy(gameObject());
}

}  // namespace bh
