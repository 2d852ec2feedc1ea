#pragma once
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Detunes the audio source on its object at creation: pitch p becomes a draw from
// p - pitchOffset .. p + pitchOffset.
class RandomPitch : public Component {
    BH_COMPONENT(RandomPitch, Component)
public:
    float pitchOffset = 0.4f;
    void OnCreate() override;
};

}  // namespace bh
