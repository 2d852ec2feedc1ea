/*
 * Runs one endless routine: wait a random delay, spawn a random template where the spawner stands,
 * then draw the next template and delay. OnStart makes the first draws, so the first spawn waits
 * too. Spawns that succeed are counted in the battlefield's tally.
 */
#include "troops/random_spawner.h"

#include "platform/core/game_object.h"
#include "troops/ai.h"
#include "troops/battlefield.h"

namespace bh {

BH_REGISTER(RandomSpawner)
void RandomSpawner::Reflect(TypeBuilder<RandomSpawner>& t) {
    t.SpawnsRepeatedly();
    t.Field("minTime", &RandomSpawner::minTime);
    t.Field("maxTime", &RandomSpawner::maxTime);
    t.Field("enemies", &RandomSpawner::enemies);
}

void RandomSpawner::OnStart() {
    Random& random = engine().random();
    int index = random.Index(static_cast<int>(enemies.size()));
    float delay = random.Range(minTime, maxTime);
    StartRoutine(SpawnObject(index, delay));
}

Routine RandomSpawner::SpawnObject(int index, float seconds) {
    for (;;) {
        co_await WaitSeconds{seconds};
        // While held back, the spawner skips this turn rather than postponing it: new draws and a
        // full delay follow.
        if (!gameObject()->GetComponent<AI>() || !AI::following) {
            // The index was drawn before the wait, so it is checked against the list as it is now.
            if (index >= 0 && index < static_cast<int>(enemies.size())) {
                Transform* self = transform();
                if (engine().Spawn(enemies[static_cast<size_t>(index)], self->Position(), self->Rotation()))
                    ++engine().Get<Battlefield>().tally.randomSpawns;
            }
        }
        Random& random = engine().random();
        index = random.Index(static_cast<int>(enemies.size()));
        seconds = random.Range(minTime, maxTime);
    }
}

}  // namespace bh
