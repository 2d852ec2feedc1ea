/*
 * Runs a coroutine from OnStart that activates the listed objects in turn and counts each in the
 * battlefield tally.
 */
#include "troops/air_strike.h"

#include "platform/core/game_object.h"
#include "troops/battlefield.h"

namespace bh {

BH_REGISTER(AirStrike)
void AirStrike::Reflect(TypeBuilder<AirStrike>& t) { t.Field("explosions", &AirStrike::explosions); }

void AirStrike::OnStart() { StartRoutine(Strike()); }

Routine AirStrike::Strike() {
    for (size_t i = 0; i < explosions.size(); ++i) {
        if (GameObject* blast = explosions[i].Get()) {
            blast->SetActive(true);
            ++engine().Get<Battlefield>().tally.explosions;
        }
        // Empty entries wait too, so index 3 always comes after 0.9 seconds.
        co_await WaitSeconds{0.3};
    }
}

}  // namespace bh
