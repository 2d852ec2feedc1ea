#pragma once
// A random spawner: one random template at a time, at its own place, after random delays.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Spawns a random template at its own place and rotation after a random delay, again and again.
// On a troop it holds back while the intro ride of "Level 1" is under way.
class RandomSpawner : public Component {
    BH_COMPONENT(RandomSpawner, Component)
public:
    float minTime = 5;                 // shortest delay, seconds of game time
    float maxTime = 15;                // longest delay, seconds of game time
    std::vector<TemplateRef> enemies;  // what is spawned

    void OnStart() override;

private:
    Routine SpawnObject(int index, float seconds);
};

}  // namespace bh
