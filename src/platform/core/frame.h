#pragma once
// The order of one frame. This is the one place that states it; Engine::Step follows it.
//
//  1. Time       advance the clocks: frame time = real step x time scale
//  2. Input      read this frame's touches
//  3. Start      start steps of components that have not run yet (before their first frame)
//  4. Physics    fixed physics steps, each followed by its trigger and contact events
//  5. Frame      every per-frame step (enabled components on active objects, creation order)
//  6. Routines   timed routines whose waits have ended (in the order they were started),
//                then due delayed and repeating calls
//  7. Animation  controllers advance by frame time x speed and raise their clip events
//  8. Navigation agents move along their paths and move their objects
//  9. Render     levels of detail are chosen and sound positions advance; the picture itself is
//                drawn after the step, once the GUI's draw list is complete
// 10. Gui        GUI passes: a layout pass, one pass per input event, a drawing pass,
//                components ordered by GUI depth
// 11. EndOfFrame destructions asked for during the frame take effect; a scene switch that is
//                due replaces the old scene
namespace bh {

enum class FramePhase {
    Idle,
    Time,
    Input,
    Start,
    Physics,
    Frame,
    Routines,
    Animation,
    Navigation,
    Render,
    Gui,
    EndOfFrame,
};

const char* FramePhaseName(FramePhase phase);

}  // namespace bh
