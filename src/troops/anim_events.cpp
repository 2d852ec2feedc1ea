/*
 * Exposes Change by name through Reflect, so an animation clip can release the player from its
 * parent and clear the follow flag that all troops share.
 */
#include "troops/anim_events.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "player/player_controller.h"
#include "troops/ai.h"

namespace bh {

BH_REGISTER(AnimEvents)
void AnimEvents::Reflect(TypeBuilder<AnimEvents>& t) { t.Method("Change", &AnimEvents::Change); }

void AnimEvents::Change() {
    AI::following = false;
    if (auto* player = engine().FindFirst<PlayerController>()) {
        player->transform()->SetParent(nullptr, true);
        player->xAngle += 90;
    }
    AI::following = false;
}

}  // namespace bh
