#pragma once
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// Keeps its world rotation from its first frame, so it never turns with its parent.
class Keeprotation : public Component {
    BH_COMPONENT(Keeprotation, Component)
public:
    void OnStart() override;
    void OnFrame() override;

private:
    Quaternion startrot;
};

}  // namespace bh
