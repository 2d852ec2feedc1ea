#pragma once
// A sample component of the engine's own, for the sandbox scene and engine tests.
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Turns its object about the world up axis.
class Spinner : public Component {
    BH_COMPONENT(Spinner, Component)
public:
    float degreesPerSecond = 90;  // game time

    void OnFrame() override;
    // Turns the other way (an event operation, for delayed calls and animation events).
    void Reverse() { degreesPerSecond = -degreesPerSecond; }

private:
    float turned = 0;  // degrees turned so far
};

}  // namespace bh
