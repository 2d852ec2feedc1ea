/*
 * Carries a projectile from launch to removal: the first frame arms an 8-second limit, and a
 * contact deals damage, spawns the matching effect at the projectile's own position and destroys
 * the object.
 */
#include "combat/bullet.h"

#include "combat/entity.h"
#include "platform/core/game_object.h"
#include "platform/scene/scene_manager.h"

namespace bh {

BH_REGISTER(Bullet)
void Bullet::Reflect(TypeBuilder<Bullet>& t) {
    t.Field("damage", &Bullet::damage);
    t.Field("sandEffect", &Bullet::sandEffect);
    t.Field("peopleEffect", &Bullet::peopleEffect);
}

void Bullet::OnStart() { engine().Destroy(gameObject(), 8); }

void Bullet::OnContact(const Contact& contact) {
    if (!contact.other) return;
    Transform* t = transform();
    if (auto* entity = contact.other->gameObject()->GetComponent<Entity>()) {
        entity->TakeDamage(damage);
        // In "Level 3" an entity still takes the damage, but neither effect appears: the
        // sandEffect branch is reserved for objects without an Entity.
        if (peopleEffect && ActiveSceneName(engine()) != "Level 3")
            engine().Spawn(peopleEffect, t->Position(), t->Rotation());
    } else if (sandEffect) {
        engine().Spawn(sandEffect, t->Position(), t->Rotation());
    }
    engine().Destroy(gameObject());
}

}  // namespace bh
