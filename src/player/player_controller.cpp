#include "player/player_controller.h"

namespace bh {

BH_REGISTER(PlayerController)
void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    t.Field("cam", &PlayerController::cam);
    t.Field("handAnim", &PlayerController::handAnim);
    t.Field("xAngle", &PlayerController::xAngle);
    t.Field("yAngle", &PlayerController::yAngle);
}

}  // namespace bh
