#pragma once
// A sample component of the engine's own, for the sandbox scene and engine tests.
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Spawns a template at its own position and rotation every `interval` seconds of game time
// (the first one at its first frame).
class Repeater : public Component {
    BH_COMPONENT(Repeater, Component)
public:
    TemplateRef templ;
    float interval = 1;

    void OnStart() override;

private:
    Routine Run();
    int spawned = 0;
};

}  // namespace bh
