#pragma once
// Receives the animation events of a troop's animated model.
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace bh {

class AIanimEvents : public Component {
    BH_COMPONENT(AIanimEvents, Component)
public:
    AssetRef<AudioClip> fire;  // the shot sound

    // Plays `fire` once on this object's audio source at a pitch drawn from 0.8..1.2, over
    // whatever it is playing. Nothing without an audio source.
    void PlayShootSound();
};

}  // namespace bh
