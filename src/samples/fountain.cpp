/*
 * Runs two timed activities side by side: a routine that spawns template copies around the object
 * up to a set total, and a once-a-second log of how many objects tagged "Crate" exist.
 */
#include "samples/fountain.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace bh {

BH_REGISTER(Fountain)
void Fountain::Reflect(TypeBuilder<Fountain>& t) {
    t.Field("templ", &Fountain::templ);
    t.Field("interval", &Fountain::interval);
    t.SpawnsRepeatedly();
    t.Field("count", &Fountain::count);
    t.Field("lifetime", &Fountain::lifetime);
    t.Field("spread", &Fountain::spread);
    t.Private("spawned", &Fountain::spawned);
    t.Method("Report", &Fountain::Report);
}

void Fountain::OnStart() {
    StartRoutine(Run());
    CallRepeating("Report", 1, 1);
}

Routine Fountain::Run() {
    // Only successful spawns are counted; a count of 0 or less goes straight to the closing log
    // line.
    while (spawned < count) {
        Random& r = engine().random();
        Vector3 at = transform()->Position() + Vector3{r.Range(-spread, spread), 0, r.Range(-spread, spread)};
        if (GameObject* g = engine().Spawn(templ, at, Quaternion::Euler(0, r.Range(0.0f, 360.0f), 0))) {
            ++spawned;
            Log::Info(gameObject()->Name() + " spawned " + g->Name() + " #" + std::to_string(spawned));
            // Removal is scheduled at the spawn, so copies overlap: lifetime 3 at interval 1 keeps
            // about three standing.
            engine().Destroy(g, lifetime);
        } else {
            Log::Error(gameObject()->Name() + " has no template to spawn");
            co_return;
        }
        co_await WaitSeconds{interval};
    }
    Log::Info(gameObject()->Name() + " is done");
}

void Fountain::Report() {
    std::vector<GameObject*> found;
    engine().FindAllWithTag("Crate", found);
    // Adding 0.5 before the cast rounds to the nearest second: 1.98 shows as 2.
    Log::Info("t=" + std::to_string(static_cast<int>(engine().Time() + 0.5)) + "s: " + std::to_string(found.size()) +
              " crates standing");
}

}  // namespace bh
