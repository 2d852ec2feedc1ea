#pragma once
// A spawner: waves of troops under a cap, with a countdown on screen.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/gui/gui_style.h"

namespace bh {

// Sends copies of its templates to random spawn points while fewer than maxEnemies active objects
// carry objectsTag, shows a "Time remaining: " countdown at the top of the screen, and when the
// countdown ends switches its follow-up objects on and removes itself.
class Spawner : public Component {
    BH_COMPONENT(Spawner, Component)
public:
    std::string objectsTag;                          // exact tag counted against the cap
    std::vector<TemplateRef> troopsToSpawn;          // what is spawned
    std::vector<Ref<Transform>> spawnPoints;         // where it is spawned (with no rotation)
    int maxEnemies = 10;                             // spawn only while fewer objects carry the tag
    float minWaitTime = 0;                           // real seconds between two spawns, shortest
    float maxWaitTime = 0;                           // real seconds between two spawns, longest
    float activeTime = 0;                            // seconds of game time the countdown lasts
    std::vector<Ref<GameObject>> objectsToActivate;  // switched on when the countdown ends
    AssetRef<GuiSkin> skin;                          // skin of the countdown box

    // Starts the countdown and the spawn routine.
    void OnStart() override;
    // The countdown loses the frame time once a frame; at 0 the spawner ends.
    void OnFrame() override;
    // Draws the countdown box, centred at the top, with a font of H div 20 pixels.
    void OnGui() override;
    // Switches on the follow-up objects (when the first one exists) and destroys the spawner at
    // the end of the frame; until then it goes on spawning and drawing. A second call does nothing.
    void EndSpawns();

private:
    Routine Spawn();
    float timeLeft = 0;                // seconds of the countdown left
    bool ended = false;                // EndSpawns has run
    std::string text;                  // the countdown text, reused
    std::vector<GameObject*> counted;  // objects counted against the cap, reused
    GuiStyle fallbackBox;              // the box style used without a skin (the default skin stays as it is)
};

}  // namespace bh
