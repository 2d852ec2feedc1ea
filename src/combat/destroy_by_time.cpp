/*
 * Schedules the object's removal once, at start; changing lifetime afterwards does not move the
 * pending removal.
 */
#include "combat/destroy_by_time.h"

#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(DestroyByTime)
void DestroyByTime::Reflect(TypeBuilder<DestroyByTime>& t) { t.Field("lifetime", &DestroyByTime::lifetime); }

void DestroyByTime::OnStart() { engine().Destroy(gameObject(), lifetime); }

}  // namespace bh
