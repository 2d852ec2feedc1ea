#pragma once
// Everything that can be hurt: health, damage and death.
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

class Entity : public Component {
    BH_COMPONENT(Entity, Component)
public:
    float maxHealth = 10;     // health at creation, and what healing restores
    float health = 0;         // 0 once it has run out
    TemplateRef deathPrefab;  // spawned where the entity dies; may be empty
    bool dead = false;        // finally dead; the base Die never sets it

    // Sets health to maxHealth. Derived entities with a creation step of their own replace it.
    void OnCreate() override;

    // Subtracts the damage (a negative one heals, without limit); at 0 or below, health becomes
    // exactly 0 and Die runs. No test of `dead`: an entity hit again after its health ran out
    // dies again.
    virtual void TakeDamage(float dmg);
    // Spawns deathPrefab at the entity's world position and rotation, and destroys the entity's
    // object at the end of the frame. Each call spawns one more death effect.
    virtual void Die();
};

}  // namespace bh
