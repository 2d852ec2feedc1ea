/*
 * Spawns copies without limit from a single routine, which ends itself only when a spawn fails.
 */
#include "samples/repeater.h"

#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(Repeater)
void Repeater::Reflect(TypeBuilder<Repeater>& t) {
    t.SpawnsRepeatedly();
    t.Field("templ", &Repeater::templ);
    t.Field("interval", &Repeater::interval);
    t.Private("spawned", &Repeater::spawned);
}

void Repeater::OnStart() { StartRoutine(Run()); }

Routine Repeater::Run() {
    for (;;) {
        if (!engine().Spawn(templ, transform()->Position(), transform()->Rotation())) co_return;
        ++spawned;
        // A zero or negative interval becomes 0.001 s, so the wait is always positive.
        co_await WaitSeconds{interval > 0.001f ? interval : 0.001f};
    }
}

}  // namespace bh
