#pragma once
// On the animated transport of the intro ride of "Level 1": its clip calls Change when the ride
// is over.
#include "platform/core/component.h"

namespace bh {

class AnimEvents : public Component {
    BH_COMPONENT(AnimEvents, Component)
public:
    // Ends the ride: clears AI::following, detaches the scene's player from its parent (keeping
    // its world placement) and turns its view 90 degrees. Without a player only the flag changes.
    // Each call turns the view again.
    void Change();
};

}  // namespace bh
