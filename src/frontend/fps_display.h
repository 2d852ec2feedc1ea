#pragma once
// A frame-time and frame-rate readout in the top-left corner, for any scene.
#include <string>

#include "platform/core/component.h"

namespace bh {

class FPSDisplay : public Component {
    BH_COMPONENT(FPSDisplay, Component)
public:
    // Every frame: eases the smoothed frame time towards this frame's (scaled) frame time.
    void OnFrame() override;
    // Every GUI pass: "16.7 ms (60 fps)" in dark blue, 4 % of the screen height, at the top left.
    // The rate is 1 / the smoothed time as a float: at time scale 0 it grows without bound and
    // reads "∞" once the time has decayed to nothing.
    void OnGui() override;

private:
    float deltaTime = 0;  // smoothed frame time, seconds of game time
    std::string text_;    // reused text storage
};

}  // namespace bh
