/*
 * Picks which detail level of a model is drawn by setting culledByLod on the renderers of its
 * levels. Choose turns projected height into a level through GroupBounds and LevelForHeight, and
 * stores it in currentLevel. The flag lives on the renderers, not in the group, so ClearCulling
 * has to run before the lists are replaced and when the group is disabled or destroyed.
 */
#include "platform/render/lod_group.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/quality.h"
#include "platform/render/render_world.h"

namespace bh {

BH_REGISTER(LODGroup)
void LODGroup::Reflect(TypeBuilder<LODGroup>& t) {
    t.Field("transitionHeights", &LODGroup::transitionHeights);
    t.Field("fadeTransitionWidths", &LODGroup::fadeTransitionWidths);
    t.Field("levelRenderers", &LODGroup::levelRenderers);
    t.Private("currentLevel", &LODGroup::currentLevel);
}

std::vector<LOD> LODGroup::GetLevels() const {
    std::vector<LOD> out(levelRenderers.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // A missing entry reads as 0, since the three vectors are public and can differ in length.
        out[i].screenRelativeTransitionHeight = i < transitionHeights.size() ? transitionHeights[i] : 0;
        out[i].fadeTransitionWidth = i < fadeTransitionWidths.size() ? fadeTransitionWidths[i] : 0;
        out[i].renderers = levelRenderers[i];
    }
    return out;
}

void LODGroup::SetLevels(const std::vector<LOD>& levels) {
    // Must come before the lists change: a renderer dropped from them would otherwise stay hidden,
    // as this group no longer reaches it.
    ClearCulling();
    transitionHeights.resize(levels.size());
    fadeTransitionWidths.resize(levels.size());
    levelRenderers.resize(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        transitionHeights[i] = levels[i].screenRelativeTransitionHeight;
        fadeTransitionWidths[i] = levels[i].fadeTransitionWidth;
        levelRenderers[i] = levels[i].renderers;
    }
    if (IsActiveAndEnabled()) Choose(Camera::Main(), Quality::Current().lodBias, engine().ScreenHeight());
}

bool LODGroup::GroupBounds(Bounds* out) const {
    bool any = false;
    Vector3 lo, hi;
    for (const auto& level : levelRenderers)
        for (const Ref<Renderer>& ref : level) {
            Renderer* r = ref.Get();
            if (!r) continue;
            Bounds b = r->WorldBounds();
            Vector3 bl = b.Min(), bh = b.Max();
            if (!any) {
                lo = bl;
                hi = bh;
                any = true;
            } else {
                lo = {std::min(lo.x, bl.x), std::min(lo.y, bl.y), std::min(lo.z, bl.z)};
                hi = {std::max(hi.x, bh.x), std::max(hi.y, bh.y), std::max(hi.z, bh.z)};
            }
        }
    // Stored as centre and full size: corners at 0 and 4 on an axis give centre 2 and size 4.
    if (any) *out = {(lo + hi) * 0.5f, hi - lo};
    return any;
}

int LODGroup::LevelForHeight(float relativeHeight) const {
    for (size_t i = 0; i < levelRenderers.size(); ++i) {
        float h = i < transitionHeights.size() ? transitionHeights[i] : 0;
        // With heights 0.6, 0.3 and 0.1, a value of 0.3 fails the first two tests and selects
        // level 2; 0.05 selects -1.
        if (relativeHeight > h) return static_cast<int>(i);
    }
    return -1;
}

void LODGroup::Choose(const Camera* camera, float lodBias, int screenHeight) {
    int level;
    if (levelRenderers.empty()) {
        level = -1;
    } else if (!camera) {
        level = 0;
    } else {
        Bounds b;
        // A projected height of 270 on a 1080 high screen with bias 2 gives 0.25 * 2 = 0.5, so a
        // larger bias keeps detailed levels longer.
        if (!GroupBounds(&b)) level = -1;
        else level = LevelForHeight(camera->ProjectedHeight(b) / static_cast<float>(screenHeight) * lodBias);
    }
    currentLevel = level;
    // Hide everything first, then show the chosen level: a renderer listed in several levels must
    // end up visible if the chosen one holds it.
    for (auto& list : levelRenderers)
        for (const Ref<Renderer>& ref : list)
            if (Renderer* r = ref.Get()) r->culledByLod = true;
    if (level >= 0)
        for (const Ref<Renderer>& ref : levelRenderers[static_cast<size_t>(level)])
            if (Renderer* r = ref.Get()) r->culledByLod = false;
}

void LODGroup::ClearCulling() {
    for (auto& list : levelRenderers)
        for (const Ref<Renderer>& ref : list)
            if (Renderer* r = ref.Get()) r->culledByLod = false;
}

void LODGroup::CheckLists() {
    size_t n = levelRenderers.size();
    if (transitionHeights.size() != n || (!fadeTransitionWidths.empty() && fadeTransitionWidths.size() != n)) {
        Log::Error("LODGroup on " + gameObject()->Name() + ": " + std::to_string(transitionHeights.size()) +
                   " transitionHeights, " + std::to_string(fadeTransitionWidths.size()) + " fadeTransitionWidths and " +
                   std::to_string(n) + " levelRenderers; each level needs one of each (missing values read as 0)");
    }
    // Surplus entries are cut off and missing ones become 0. An empty fade list is filled without
    // an error.
    transitionHeights.resize(n, 0);
    fadeTransitionWidths.resize(n, 0);
}

void LODGroup::OnCreate() {
    CheckLists();
    engine().Get<RenderWorld>().Add(this);
}

void LODGroup::OnDisabled() { ClearCulling(); }

void LODGroup::OnDestroyed() {
    ClearCulling();
    if (RenderWorld* w = engine().Find<RenderWorld>()) w->Remove(this);
}

}  // namespace bh
