#pragma once
// Applies the stored model detail ("Detail": "High", "Med" or "Low") to the level-of-detail
// group on this object. "Med" drops the most detailed model and "Low" the two most detailed,
// while the switching heights stay as authored; LOD123 entries 0 and 1 (extra detail objects)
// go off with them. Every apply starts again from the levels the group had at creation, so the
// choice can move up as well as down.
#include <vector>

#include "platform/core/component.h"
#include "platform/render/lod_group.h"

namespace bh {

class DetailSetting : public Component {
    BH_COMPONENT(DetailSetting, Component)
public:
    std::vector<Ref<GameObject>> LOD123;  // entries 0 and 1 switch off at lower detail

    void OnCreate() override;
    void OnStart() override;
    // Re-applies the stored "Detail". A group with too few levels for the choice keeps its
    // authored levels (one error line names the object).
    void DoShit();

    const std::vector<LOD>& StartLevels() const { return startLOD; }

private:
    std::vector<LOD> LODs;      // working copy of the group's levels, refreshed at each apply
    std::vector<LOD> startLOD;  // the group's levels at creation
};

}  // namespace bh
