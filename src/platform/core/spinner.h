#pragma once
// Sample components of the engine's own, for the sandbox scene and engine tests.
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

// Spawns copies of a template at an interval from a timed routine; each copy is destroyed
// after `lifetime` seconds of game time. Logs what it does.
class Fountain : public Component {
    BH_COMPONENT(Fountain, Component)
public:
    TemplateRef templ;
    float interval = 1;    // game seconds between spawns
    int count = 5;         // spawns in all
    float lifetime = 3;    // game seconds each copy lives
    float spread = 2;      // copies land up to this far from the fountain, in x and z

    void OnStart() override;
    void Report();

private:
    Routine Run();
    int spawned = 0;
};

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
