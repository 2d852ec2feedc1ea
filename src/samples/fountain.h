#pragma once
// A sample component of the engine's own, for the sandbox scene and engine tests.
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Spawns copies of a template at an interval from a timed routine; each copy is destroyed
// after `lifetime` seconds of game time. Logs what it does.
class Fountain : public Component {
    BH_COMPONENT(Fountain, Component)
public:
    TemplateRef templ;
    float interval = 1;  // game seconds between spawns
    int count = 5;       // spawns in all
    float lifetime = 3;  // game seconds each copy lives
    float spread = 2;    // copies land up to this far from the fountain, in x and z

    void OnStart() override;
    void Report();

private:
    Routine Run();
    int spawned = 0;
};

}  // namespace bh
