#pragma once
// The menu music: the audio source on this object, kept across scene loads. It plays in
// "MainMenu" and "LevelSelect"; entering any other scene (a level) silences it and remembers
// where it was in `time`, and back in the menus it plays on from there.
//
// Exactly one music object lives at a time: a main menu brings its own, and when one has
// survived from an earlier visit the newcomer steps aside at creation (it is switched off and
// destroyed before it is heard), so the music never restarts and is never lost.
#include "platform/core/component.h"

namespace bh {

class DDOL : public Component {
    BH_COMPONENT(DDOL, Component)
public:
    // Seconds into the music when it was last silenced; 0 until then. One for the program.
    static float time;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    bool Duplicate() const { return duplicate_; }

private:
    bool duplicate_ = false;  // another music object was here first: this one is on its way out
};

}  // namespace bh
