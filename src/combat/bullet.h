#pragma once
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bh {

// The projectile every gun fires. Lives until its first contact or 8 seconds of game time.
class Bullet : public Component {
    BH_COMPONENT(Bullet, Component)
public:
    float damage = 0;          // written by the firing gun right after spawning
    TemplateRef sandEffect;    // spawned where it hits anything that is not an entity
    TemplateRef peopleEffect;  // spawned where it hits an entity (never in "Level 3")

    void OnStart() override;
    void OnContact(const Contact& contact) override;
};

}  // namespace bh
