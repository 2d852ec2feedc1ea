/*
 * Registers the renderer types for scene data and works out what a renderer gives the drawing
 * backend: its own material copy, its world box and its entry in the RenderWorld. The entry is
 * made in the creation step and dropped on destruction.
 */
#include "platform/render/renderer.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render_world.h"

namespace bh {

BH_REGISTER(Renderer)
void Renderer::Reflect(TypeBuilder<Renderer>& t) {
    t.Field("mesh", &Renderer::mesh);
    t.Field("material", &Renderer::material);
    t.Private("culledByLod", &Renderer::culledByLod);
}

BH_REGISTER(MeshRenderer)
void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>&) {}

BH_REGISTER(SkinnedMeshRenderer)
void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>&) {}

Bounds PrimitiveBounds(PrimitiveMesh mesh) {
    switch (mesh) {
        case PrimitiveMesh::Box:
        case PrimitiveMesh::Sphere: return {{0, 0, 0}, {1, 1, 1}};
        case PrimitiveMesh::Capsule:
        case PrimitiveMesh::Cylinder: return {{0, 0, 0}, {1, 2, 1}};
        case PrimitiveMesh::Plane: return {{0, 0, 0}, {10, 0, 10}};
        case PrimitiveMesh::Quad: return {{0, 0, 0}, {1, 1, 0}};
    }
    return {{0, 0, 0}, {1, 1, 1}};
}

void Renderer::SetSharedMaterial(AssetRef<Material> shared) {
    material = std::move(shared);
    // DrawMaterial prefers the instance, so a kept one would hide the new shared material.
    instance_.reset();
}

Material* Renderer::GetMaterial() {
    if (!instance_) instance_ = material ? material->Clone() : Material("Default").Clone();
    return instance_.get();
}

Bounds Renderer::WorldBounds() const {
    Bounds local = customMesh_ ? customMesh_->LocalBounds() : PrimitiveBounds(mesh);
    Transform* t = transform();
    Quaternion r = t->Rotation();
    Vector3 s = t->LossyScale();
    Vector3 half = Scale(local.size * 0.5f, s);
    // Each world axis gathers the absolute contributions of the rotated local half-sizes.
    Vector3 ax = r * Vector3{half.x, 0, 0};
    Vector3 ay = r * Vector3{0, half.y, 0};
    Vector3 az = r * Vector3{0, 0, half.z};
    Vector3 extent{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                   std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                   std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    return {t->TransformPoint(local.center), extent * 2.0f};
}

void Renderer::OnCreate() {
    culledByLod = false;  // a copy of a hidden renderer starts outside any choice
    engine().Get<RenderWorld>().Add(this);
}

void Renderer::OnDestroyed() {
    // Find can give null, and then there is no list to leave.
    if (RenderWorld* w = engine().Find<RenderWorld>()) w->Remove(this);
}

}  // namespace bh
