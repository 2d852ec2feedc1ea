#pragma once
// Turns an arrow near the player so that it points at the level's next objective. The arrow's
// local yaw becomes `angle` + 180, `angle` being the signed angle from the player's forward
// direction to the objective: measured in three dimensions, its sign taken in the ground plane
// (right positive), so an objective dead ahead but higher reads as a little to the right, and
// one straight behind gives 180 (a yaw of 360).
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

class PlayerController;

// The level's remaining objectives, the next one first, as the compass reads them. The level's
// objective list component implements it.
class ObjectiveSource {
public:
    virtual ~ObjectiveSource() = default;
    // Entries read null once their objects are destroyed.
    virtual const std::vector<Ref<Transform>>& RemainingObjectives() const = 0;
};

class Compass : public Component {
    BH_COMPONENT(Compass, Component)
public:
    Vector3 direction;     // from the compass to the next objective, world space
    float angle = 0;       // signed angle from the player's forward to direction, degrees
    Ref<Transform> arrow;  // the model turned

    // Finds the scene's objective list (the first component that is one).
    void OnStart() override;
    void OnFrame() override;

    // The angle the compass shows for `toObjective` seen by a player facing `forward`.
    static float SignedAngle(Vector3 toObjective, Vector3 forward);

private:
    Ref<Component> objectives;  // the scene's objective list, an ObjectiveSource
    Ref<PlayerController> player;
};

}  // namespace bh
