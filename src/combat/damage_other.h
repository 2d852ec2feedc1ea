#pragma once
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bh {

// Touch damage: hurts each entity that enters its trigger volume once per entry, unless the
// entering collider carries the tag of this volume's root object.
class DamageOther : public Component {
    BH_COMPONENT(DamageOther, Component)
public:
    float damage = 100;

    void OnTriggerEnter(Collider* other) override;
};

}  // namespace bh
