#pragma once
// An allied or enemy troop. For now: the target its guns aim at.
#include "combat/entity.h"

namespace bh {

class AI : public Entity {
    BH_COMPONENT(AI, Entity)
public:
    Ref<Transform> attackTarget;  // the enemy this troop fights; guns aim 1 unit above it
};

}  // namespace bh
