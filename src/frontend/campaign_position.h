#pragma once
// Says where the player stands in the campaign, from the stored "LevelType" and "LevelNum": the
// plain level-select scene that a won level returns to shows it, centred on the screen.
#include <string>

#include "platform/core/component.h"

namespace bh {

class CampaignPosition : public Component {
    BH_COMPONENT(CampaignPosition, Component)
public:
    // The line drawn, made at start: "Normal Level campaign: level 2 next" ("No level won yet"
    // before any).
    std::string text;

    void OnStart() override;
    void OnGui() override;
};

}  // namespace bh
