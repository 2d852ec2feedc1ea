/*
 * Drives three sample components, one by a per-frame update and two by routines. Spinner adds a
 * small rotation each frame, while Fountain and Repeater start a loop in OnStart that spawns, then
 * suspends on game time. That loop's first pass runs inside OnStart, so the first spawn needs no
 * wait.
 */
#include "platform/core/spinner.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace bh {

BH_REGISTER(Spinner)
void Spinner::Reflect(TypeBuilder<Spinner>& t) {
    t.Field("degreesPerSecond", &Spinner::degreesPerSecond);
    t.Private("turned", &Spinner::turned);
    t.Method("Reverse", &Spinner::Reverse);
}

void Spinner::OnFrame() {
    float step = degreesPerSecond * engine().DeltaTime();
    turned += step;
    // The step multiplies from the left, so it turns about the world's up axis even when the
    // object is tilted.
    transform()->SetRotation(Quaternion::AngleAxis(step, Vector3::Up()) * transform()->Rotation());
}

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
    // With count 5 and interval 1, spawns fall at about 0, 1, 2, 3 and 4 seconds, and the loop
    // ends after one more wait.
    while (spawned < count) {
        Random& r = engine().random();
        Vector3 at = transform()->Position() + Vector3{r.Range(-spread, spread), 0, r.Range(-spread, spread)};
        if (GameObject* g = engine().Spawn(templ, at, Quaternion::Euler(0, r.Range(0.0f, 360.0f), 0))) {
            ++spawned;
            Log::Info(gameObject()->Name() + " spawned " + g->Name() + " #" + std::to_string(spawned));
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
    // Adding 0.5 before the truncating cast rounds to the nearest second: 0.9999 prints as 1, not
    // 0.
    Log::Info("t=" + std::to_string(static_cast<int>(engine().Time() + 0.5)) + "s: " + std::to_string(found.size()) +
              " crates standing");
}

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
        // A zero or negative interval becomes 0.001, which still gives at most one spawn a frame.
        co_await WaitSeconds{interval > 0.001f ? interval : 0.001f};
    }
}

}  // namespace bh
