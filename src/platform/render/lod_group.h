#pragma once
// Level-of-detail groups: several versions of a model, most detailed first, of which the one
// that suits the model's size on screen is drawn.
//
// Each frame, in the Render phase, the group's screen-relative height is worked out from the
// first active camera: Camera::ProjectedHeight of the bounds around all the group's renderers,
// divided by the screen height and multiplied by the quality level's lodBias. The current level
// is the first whose screenRelativeTransitionHeight is below that height (strictly); when none
// is, the model is too small and nothing of the group is drawn. Only the renderers of the
// current level draw; the others are marked culled by LOD (their enabled flag is untouched). A
// renderer may sit in several levels. With no active camera the group shows level 0. A disabled
// group hides nothing. fadeTransitionWidth is kept for the drawing backend's cross-fade.
//
// Scene data gives the levels as three lists of equal length:
//   { "type": "LODGroup", "transitionHeights": [0.6, 0.3, 0.1], "fadeTransitionWidths": [0, 0, 0],
//     "levelRenderers": [[{"ref": 3}], [{"ref": 4}], [{"ref": 5}]] }
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/render/renderer.h"

namespace bh {

// One level of a group.
struct LOD {
    float screenRelativeTransitionHeight = 0;  // 0..1 of the screen height
    float fadeTransitionWidth = 0;             // 0..1, part of the level's range spent fading
    std::vector<Ref<Renderer>> renderers;
};

class LODGroup final : public Component {
    BH_COMPONENT(LODGroup, Component)
public:
    std::vector<float> transitionHeights;
    std::vector<float> fadeTransitionWidths;
    std::vector<std::vector<Ref<Renderer>>> levelRenderers;

    // A copy of the levels, most detailed first.
    std::vector<LOD> GetLevels() const;
    // Replaces the levels (a copy is kept). Renderers that were in the old levels are shown
    // again until the next choice; the new choice is made at once.
    void SetLevels(const std::vector<LOD>& levels);
    int LevelCount() const { return static_cast<int>(levelRenderers.size()); }
    // The level drawn since the last choice, -1 when nothing is drawn.
    int CurrentLevel() const { return currentLevel; }
    // Bounds around every live renderer of every level; false when the group has none.
    bool GroupBounds(Bounds* out) const;

    // The level a screen-relative height selects (already biased): the first whose transition
    // height is below it, or -1.
    int LevelForHeight(float relativeHeight) const;

    void OnCreate() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class RenderWorld;
    // Makes the choice for this frame and marks the renderers. `camera` may be null.
    void Choose(const class Camera* camera, float lodBias, int screenHeight);
    // Shows every renderer of every level (no choice in force).
    void ClearCulling();
    void CheckLists();

    int currentLevel = 0;
    size_t worldSlot_ = SIZE_MAX;
};

}  // namespace bh
