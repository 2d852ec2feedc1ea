#pragma once
// The scene as the drawing backend sees it: renderers, cameras, the light and level-of-detail
// groups, registered as their creation steps run and forgotten when they are destroyed.
//
// In the frame's Render phase the service chooses every level-of-detail group's current level
// (see lod_group.h). The drawing backend then asks for the draw list with CollectVisible.
#include <cstddef>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/renderer.h"

namespace bh {

class Camera;
class Light;
class LODGroup;
class Sky;

// One renderer to draw this frame.
struct DrawItem {
    const Renderer* renderer = nullptr;
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    const Mesh* customMesh = nullptr;    // drawn instead of `mesh` when set
    const Material* material = nullptr;  // the renderer's instance or shared material; may be null
    Vector3 position;                    // world placement of the renderer's object
    Quaternion rotation;
    Vector3 scale = Vector3::One();  // lossy world scale
    Matrix4 world;                   // TRS of the three above
    int layer = 0;
};

struct FrameGround;

// Ground that hides everything below it (terrain): where the view certainly meets it the sky is
// not drawn.
class GroundSurface {
public:
    virtual ~GroundSurface() = default;
    // Fills `out` and returns true when the ground is drawn now and `eye` is above it, within
    // the rectangle it covers; false otherwise.
    virtual bool CoverBelow(Vector3 eye, FrameGround* out) const = 0;
};

class RenderWorld final : public Service {
public:
    explicit RenderWorld(Engine& engine);

    // The first camera in creation order that is enabled on an active object; null if none.
    Camera* MainCamera() const;
    // The first enabled light on an active object, in creation order; null if none.
    Light* MainLight() const;
    // The first enabled sky on an active object, in creation order; null if none.
    Sky* MainSky() const;

    // Fills `out` (cleared first; its storage is reused, so a steady scene allocates nothing)
    // with the renderers that draw now: enabled, on active objects, not culled by LOD; in the
    // order their creation steps ran.
    void CollectVisible(std::vector<DrawItem>& out);
    // How many renderers CollectVisible would give.
    size_t VisibleCount() const;
    // Every registered renderer (entries of destroyed ones are skipped).
    void AllRenderers(std::vector<Renderer*>& out) const;

    // Chooses every group's level from the main camera. Runs in the Render phase; tests may
    // call it directly.
    void UpdateLods();

    // Registration, called by the components' creation and destruction steps.
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(LODGroup* g);
    void Remove(LODGroup* g);
    void Add(Sky* s);
    void Remove(Sky* s);
    void Add(const GroundSurface* g);
    void Remove(const GroundSurface* g);
    const std::vector<const GroundSurface*>& Grounds() const { return grounds_; }

private:
    void Compact();

    Engine& engine_;
    std::vector<Renderer*> renderers_;  // null entries until compaction
    size_t deadRenderers_ = 0;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<Sky*> skies_;
    std::vector<const GroundSurface*> grounds_;
    std::vector<LODGroup*> groups_;  // null entries until compaction
    size_t deadGroups_ = 0;
};

}  // namespace bh
