#pragma once
// The title card the game opens on: it hands over to "MainMenu" after 3.5 s of game time.
#include "platform/core/component.h"

namespace bh {

class Splash : public Component {
    BH_COMPONENT(Splash, Component)
public:
    void OnStart() override;

private:
    Routine ToMainMenu();
};

}  // namespace bh
