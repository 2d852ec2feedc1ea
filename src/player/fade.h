#pragma once
// The screen fade and the audio fade. `alphaVal` is one value for the whole program (it survives
// scene changes): how black the cover over the screen is, 0 clear to 1 black; FadeGUI draws it.
// FadeScreen and FadeAudio are routines that any component runs on itself: each moves its value
// from where it stands to `goal` over `speed` seconds of game time, one step a frame, and sets
// the goal exactly at the end. Two at once both write every frame; the later write wins.
#include "platform/core/component.h"

namespace bh {

class Fade : public Component {
    BH_COMPONENT(Fade, Component)
public:
    static float alphaVal;

    // At creation the screen turns black and the sound silent: a scene starts so.
    void OnCreate() override;

    // `speed` is the fade's length in seconds of game time; 0 sets the goal on the first step.
    // With the time scale at 0 a fade stands still.
    static Routine FadeScreen(float goal, float speed);
    static Routine FadeAudio(float goal, float speed);
};

}  // namespace bh
