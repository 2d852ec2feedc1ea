/*
 * Samples the world rotation once at start and writes it back each frame, undoing turns made in
 * between.
 */
#include "combat/keep_rotation.h"

#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(Keeprotation)
void Keeprotation::Reflect(TypeBuilder<Keeprotation>& t) { t.Private("startrot", &Keeprotation::startrot); }

void Keeprotation::OnStart() { startrot = transform()->Rotation(); }
void Keeprotation::OnFrame() { transform()->SetRotation(startrot); }

}  // namespace bh
