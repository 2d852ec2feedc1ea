/*
 * Tracks the renderers, level-of-detail groups, cameras, lights, skies and grounds of a running
 * engine and answers what is to be drawn. Renderers and groups remember their slot in the list, so
 * removing one just nulls that slot, and loops over those two lists must expect nulls. The Render
 * phase closes the gaps once enough have built up, then lets each live group choose its level. The
 * shorter lists are searched and erased directly. Entries are plain pointers that the world does
 * not own.
 */
#include "platform/render/render_world.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/data/float_json.h"
#include "platform/data/snapshot_json.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/lod_group.h"
#include "platform/render/quality.h"
#include "platform/render/sky.h"

namespace bh {

using nlohmann::json;

namespace {

json Vec(Vector3 v) { return json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)}); }

json RenderSection(Engine& engine) {
    json s = json::object();
    // An engine without a RenderWorld still gets a full section: a null camera and 0 visible
    // renderers.
    RenderWorld* world = engine.Find<RenderWorld>();
    Camera* cam = world ? world->MainCamera() : nullptr;
    if (cam) {
        s["camera"] = {{"object", cam->gameObject()->Name()},
                       {"id", cam->gameObject()->Id()},
                       {"fieldOfView", FloatJson(cam->fieldOfView)},
                       {"position", Vec(cam->transform()->Position())},
                       {"eulerAngles", Vec(cam->transform()->EulerAngles())}};
    } else {
        s["camera"] = nullptr;
    }
    s["visibleRenderers"] = world ? world->VisibleCount() : 0;
    s["quality"] = {{"level", Quality::Level()}, {"name", Quality::Current().name}};
    return s;
}

[[maybe_unused]] const bool kSectionAdded = [] {
    snapshot_json::AddSection("render", RenderSection);
    return true;
}();

template <class T>
bool Live(const T* c) {
    return c && c->IsActiveAndEnabled();
}

// First in creation order of the objects: the lowest object id among the live ones.
template <class T>
T* FirstLive(const std::vector<T*>& list) {
    T* best = nullptr;
    for (T* c : list)
        if (Live(c) && (!best || c->gameObject()->Id() < best->gameObject()->Id())) best = c;
    return best;
}

}  // namespace

RenderWorld::RenderWorld(Engine& engine) : engine_(engine) {
    // The handler captures `this`, so the world must stay alive and in place for as long as the
    // engine runs its phases.
    engine_.AddPhaseHandler(FramePhase::Render, 0, [this] { UpdateLods(); });
}

Camera* RenderWorld::MainCamera() const { return FirstLive(cameras_); }
Light* RenderWorld::MainLight() const { return FirstLive(lights_); }
Sky* RenderWorld::MainSky() const { return FirstLive(skies_); }

void RenderWorld::CollectVisible(std::vector<DrawItem>& out) {
    // The caller's vector is emptied but keeps its capacity, so one reused from frame to frame
    // seldom allocates.
    out.clear();
    for (Renderer* r : renderers_) {
        if (!r || !r->IsVisible()) continue;
        Transform* t = r->transform();
        DrawItem item;
        item.renderer = r;
        item.mesh = r->mesh;
        item.customMesh = r->CustomMesh();
        item.material = r->DrawMaterial();
        item.position = t->Position();
        item.rotation = t->Rotation();
        item.scale = t->LossyScale();
        // Built from the same three values that the item carries, so `world` and the separate
        // fields agree.
        item.world = Matrix4::TRS(item.position, item.rotation, item.scale);
        item.layer = r->gameObject()->Layer();
        out.push_back(item);
    }
}

size_t RenderWorld::VisibleCount() const {
    size_t n = 0;
    for (Renderer* r : renderers_)
        if (r && r->IsVisible()) ++n;
    return n;
}

void RenderWorld::AllRenderers(std::vector<Renderer*>& out) const {
    for (Renderer* r : renderers_)
        if (r) out.push_back(r);
}

void RenderWorld::UpdateLods() {
    // Done before the early return so that renderer gaps are closed even when there are no groups,
    // and before the loop because it moves slots. More than 64 dead renderers or more than 16 dead
    // groups compacts both lists.
    if (deadRenderers_ > 64 || deadGroups_ > 16) Compact();
    if (groups_.empty()) return;
    Camera* cam = MainCamera();
    float bias = Quality::Current().lodBias;
    int h = engine_.ScreenHeight();
    // The camera may be null here and is passed on as it is.
    for (LODGroup* g : groups_)
        if (Live(g)) g->Choose(cam, bias, h);
}

void RenderWorld::Add(Renderer* r) {
    // SIZE_MAX marks a renderer that is in no list, which makes a repeated Add or Remove do
    // nothing.
    if (r->worldSlot_ != SIZE_MAX) return;
    r->worldSlot_ = renderers_.size();
    renderers_.push_back(r);
}

void RenderWorld::Remove(Renderer* r) {
    if (r->worldSlot_ == SIZE_MAX) return;
    // Nulling the slot takes constant time and leaves the other renderers' slots valid; erasing
    // would shift all those behind it. The slot must be used before it is reset.
    renderers_[r->worldSlot_] = nullptr;
    r->worldSlot_ = SIZE_MAX;
    ++deadRenderers_;
}

void RenderWorld::Add(LODGroup* g) {
    if (g->worldSlot_ != SIZE_MAX) return;
    g->worldSlot_ = groups_.size();
    groups_.push_back(g);
}

void RenderWorld::Remove(LODGroup* g) {
    if (g->worldSlot_ == SIZE_MAX) return;
    // Works as for renderers, so a Choose that removes a group leaves the loop in UpdateLods
    // intact.
    groups_[g->worldSlot_] = nullptr;
    g->worldSlot_ = SIZE_MAX;
    ++deadGroups_;
}

void RenderWorld::Add(Camera* c) {
    // Cameras store no slot, so a search keeps out duplicates; the lights, skies and grounds below
    // do the same.
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void RenderWorld::Remove(Camera* c) {
    cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), c), cameras_.end());
}
void RenderWorld::Add(Light* l) {
    if (std::find(lights_.begin(), lights_.end(), l) == lights_.end()) lights_.push_back(l);
}
void RenderWorld::Add(Sky* s) {
    if (std::find(skies_.begin(), skies_.end(), s) == skies_.end()) skies_.push_back(s);
}
void RenderWorld::Add(const GroundSurface* g) {
    if (std::find(grounds_.begin(), grounds_.end(), g) == grounds_.end()) grounds_.push_back(g);
}
void RenderWorld::Remove(const GroundSurface* g) {
    grounds_.erase(std::remove(grounds_.begin(), grounds_.end(), g), grounds_.end());
}
void RenderWorld::Remove(Sky* s) { skies_.erase(std::remove(skies_.begin(), skies_.end(), s), skies_.end()); }
void RenderWorld::Remove(Light* l) { lights_.erase(std::remove(lights_.begin(), lights_.end(), l), lights_.end()); }

void RenderWorld::Compact() {
    renderers_.erase(std::remove(renderers_.begin(), renderers_.end(), nullptr), renderers_.end());
    // Every survivor needs its new index, or a later Remove would null someone else's entry: [A,
    // null, B] becomes [A, B], and B's slot goes from 2 to 1.
    for (size_t i = 0; i < renderers_.size(); ++i) renderers_[i]->worldSlot_ = i;
    deadRenderers_ = 0;
    groups_.erase(std::remove(groups_.begin(), groups_.end(), nullptr), groups_.end());
    for (size_t i = 0; i < groups_.size(); ++i) groups_[i]->worldSlot_ = i;
    deadGroups_ = 0;
}

}  // namespace bh
