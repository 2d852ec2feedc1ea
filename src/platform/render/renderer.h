#pragma once
// Renderers: what draws a scene object. A renderer draws a primitive mesh with a material; it
// draws while it is enabled, its object is active in the hierarchy, and its level-of-detail
// group (if any) has it in the current level. The enabled flag belongs to game code; the
// level-of-detail flag is the engine's own, so neither overwrites the other.
#include <cstdint>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace bh {

// The built-in meshes, each in its object's local frame around the origin: Box 1x1x1,
// Sphere of diameter 1, Capsule and Cylinder 1 wide and 2 high along y, Plane 10x10 in x-z
// facing up, Quad 1x1 in x-y facing -z (towards a camera that looks along +z).
enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Plane, Quad };

// The local bounds of a built-in mesh.
Bounds PrimitiveBounds(PrimitiveMesh mesh);

class RenderWorld;

// The base of MeshRenderer and SkinnedMeshRenderer, so that "every renderer below an object"
// is one search: GetComponentsInChildren<Renderer>.
class Renderer : public Component {
    BH_COMPONENT(Renderer, Component)
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    // The shared material named by scene data (null draws in plain white).
    AssetRef<Material> material;

    virtual bool IsSkinned() const = 0;

    // The shared material: the asset itself, so writes reach every renderer that shares it.
    const AssetRef<Material>& SharedMaterial() const { return material; }
    // Makes the renderer draw `shared` (null for none) and drops its own instance, if any.
    void SetSharedMaterial(AssetRef<Material> shared);
    // The renderer's own material: a copy of the shared one, made on the first call (a plain
    // white material when there is no shared one). Later calls return the same instance.
    // Writes to it (a page's main texture) change this renderer only.
    Material* GetMaterial();
    bool HasOwnMaterial() const { return instance_ != nullptr; }
    // What is drawn: the instance when there is one, else the shared material (may be null).
    Material* DrawMaterial() const { return instance_ ? instance_.get() : material.Get(); }

    // A mesh of its own (terrain, a model's part) drawn in place of `mesh`; null for the
    // built-in one.
    void SetMesh(std::shared_ptr<const Mesh> m) { customMesh_ = std::move(m); }
    const Mesh* CustomMesh() const { return customMesh_.get(); }
    const std::shared_ptr<const Mesh>& CustomMeshShared() const { return customMesh_; }
    // Whether it casts shadows (default true). Ground that only receives them (terrain) saves
    // the light's pass its many triangles.
    void SetCastsShadows(bool casts) { castsShadows_ = casts; }
    bool CastsShadows() const { return castsShadows_; }

    // The world axis-aligned box around the mesh, from the object's world placement.
    Bounds WorldBounds() const;
    // Hidden by its level-of-detail group this frame (set in the Render phase).
    bool CulledByLod() const { return culledByLod; }
    // Enabled, active in the hierarchy and not hidden by its level-of-detail group.
    bool IsVisible() const { return IsActiveAndEnabled() && !culledByLod; }

    void OnCreate() override;
    void OnDestroyed() override;

private:
    friend class RenderWorld;
    friend class LODGroup;
    std::shared_ptr<Material> instance_;
    std::shared_ptr<const Mesh> customMesh_;
    bool castsShadows_ = true;
    bool culledByLod = false;
    size_t worldSlot_ = SIZE_MAX;  // index in RenderWorld's list, SIZE_MAX when not registered
};

class MeshRenderer final : public Renderer {
    BH_COMPONENT(MeshRenderer, Renderer)
public:
    bool IsSkinned() const override { return false; }
};

// Draws an animated (skinned) model. The same data as a MeshRenderer, but its own kind, so the
// hands' skinned mesh is found with GetComponentInChildren<SkinnedMeshRenderer>(true).
class SkinnedMeshRenderer final : public Renderer {
    BH_COMPONENT(SkinnedMeshRenderer, Renderer)
public:
    bool IsSkinned() const override { return true; }
};

}  // namespace bh

// Spelt out rather than BH_ENUM_NAMES so scene errors name the type without its namespace.
template <>
struct bh::EnumNames<bh::PrimitiveMesh> {
    static EnumInfo Get() { return {"PrimitiveMesh", {"Box", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"}}; }
};
