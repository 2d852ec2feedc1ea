/*
 * Runs two clocks side by side. A routine counts the tagged objects, spawns at most one troop a
 * pass and then waits in real seconds, while OnFrame takes game time off the countdown that OnGui
 * draws. Both start in OnStart, and EndSpawns, reached at zero or by its reflected name, finishes
 * them by destroying the object.
 */
#include "troops/spawner.h"

#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/gui/text_format.h"
#include "troops/battlefield.h"

namespace bh {

BH_REGISTER(Spawner)
void Spawner::Reflect(TypeBuilder<Spawner>& t) {
    t.SpawnsRepeatedly();
    t.Field("objectsTag", &Spawner::objectsTag);
    t.Field("troopsToSpawn", &Spawner::troopsToSpawn);
    t.Field("spawnPoints", &Spawner::spawnPoints);
    t.Field("maxEnemies", &Spawner::maxEnemies);
    t.Field("minWaitTime", &Spawner::minWaitTime);
    t.Field("maxWaitTime", &Spawner::maxWaitTime);
    t.Field("activeTime", &Spawner::activeTime);
    t.Private("timeLeft", &Spawner::timeLeft);
    t.Field("objectsToActivate", &Spawner::objectsToActivate);
    t.Field("skin", &Spawner::skin);
    t.Method("EndSpawns", &Spawner::EndSpawns);
}

void Spawner::OnStart() {
    timeLeft = activeTime;
    StartRoutine(Spawn());
}

Routine Spawner::Spawn() {
    for (;;) {
        counted.clear();
        engine().FindAllWithTag(objectsTag, counted);
        // The count is taken afresh each pass: with a cap of 10, nine tagged objects let one more
        // in and ten let in none.
        if (static_cast<int>(counted.size()) < maxEnemies && !troopsToSpawn.empty() && !spawnPoints.empty()) {
            Random& random = engine().random();
            const TemplateRef& templ =
                troopsToSpawn[static_cast<size_t>(random.Index(static_cast<int>(troopsToSpawn.size())))];
            Transform* point =
                spawnPoints[static_cast<size_t>(random.Index(static_cast<int>(spawnPoints.size())))].Get();
            // An empty point or template uses up the pass; the next try comes after the usual
            // wait.
            if (point && templ && engine().Spawn(templ, point->Position(), Quaternion::Identity()))
                ++engine().Get<Battlefield>().tally.spawnerSpawns;
        }
        co_await WaitRealSeconds{static_cast<double>(engine().random().Range(minWaitTime, maxWaitTime))};
    }
}

// The countdown runs by frame time once a frame, so it shows the seconds that are left however
// many GUI passes a frame has.
void Spawner::OnFrame() {
    timeLeft -= engine().DeltaTime();
    if (timeLeft <= 0) EndSpawns();
}

void Spawner::OnGui() {
    // The font size is written into the skin's own box style, as the skin is the countdown's.
    GUI::SetSkin(skin);
    // The style is copied again each pass, so the font size set below changes the copy and not the
    // default skin.
    if (!skin) fallbackBox = GUI::Skin().box;
    GuiStyle& box = skin ? GUI::Skin().box : fallbackBox;
    box.fontSize = engine().ScreenHeight() / 20;
    text = "Time remaining: ";
    TextFormat::AppendNumber(text, timeLeft, "F1");
    Vector2 size = box.CalcSize(text);
    // The halving is in whole pixels: at a width of 1920, a box 300 wide starts at 960 - 150 =
    // 810.
    float x = static_cast<float>(engine().ScreenWidth() / 2) - 0.5f * size.x;
    GUI::Box(Rect{x, 0, size.x, size.y}, text, box);
}

void Spawner::EndSpawns() {
    if (ended) return;
    ended = true;
    // The first entry decides for the whole list: if it is gone, the later ones stay as they are.
    if (!objectsToActivate.empty() && objectsToActivate.front()) {
        for (const Ref<GameObject>& g : objectsToActivate)
            if (g) g->SetActive(true);
    }
    engine().Destroy(gameObject());
}
}  // namespace bh
