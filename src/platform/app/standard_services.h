#pragma once
// The composition root of the engine's standard services: the windowed game, the headless runner,
// tests and benchmarks set them up here, in one place, instead of one service creating another.
// Services not set up here are made on first use (Engine::Get).
namespace bh {

class Engine;
class GuiSystem;
class Input;

struct StandardServices {
    Input& input;
    GuiSystem& gui;  // runs its passes on this frame's touches
};

StandardServices AddStandardServices(Engine& engine);

}  // namespace bh
