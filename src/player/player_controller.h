#pragma once
// The player on foot. For now: what the guns need to know about the player holding them (the
// view for aiming, the hands' controller for reloads); the controls, HUD and death grow here.
#include "combat/entity.h"
#include "platform/animation/animator.h"

namespace bh {

class PlayerController : public Entity {
    BH_COMPONENT(PlayerController, Entity)
public:
    Ref<Transform> cam;        // the view: guns aim along it
    Ref<Animator> handAnim;    // the first-person hands; may be absent in a level without hands
    float xAngle = 0;          // yaw of the view, degrees
    float yAngle = 0;          // pitch of the view, degrees
};

}  // namespace bh
