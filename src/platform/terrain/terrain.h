#pragma once
// Terrain: ground with hills, craters and trenches, from a greyscale height map or generated.
// One component gives a level its ground: in its creation step it builds the height field and
// hands it to the TerrainCollider on its object (added when missing), so bullets, the player's
// mover and ray casts meet it and the navigation bake walks it.
//
//   { "type": "Terrain", "size": [120, 6, 120], "heightMap": "textures/range_height.png" }
//
// The field is centred on the object: x from -size.x/2 to +size.x/2, z likewise, and a white
// texel of the height map lies size.y metres above the object (black at its height). Without a
// height map the ground is flat at the object's height, `resolution` samples a side, and
// `roughness` adds rolling unevenness of up to that many metres (the same for the same seed).
// Code can shape the field further (HeightField's hills, craters and trenches) and give it back
// with SetHeights.
//
// It is drawn by the MeshRenderer on its object (added when missing) with the field's mesh:
// `material` gives the colour, and up to four `layers` (grass, sand, mud, stone) are blended by
// slope and depth, each repeating every `tile` metres. The blend is worked out once, into one
// colour map over the whole field (a texel every quarter metre, at most 1024 a side), so the
// ground costs one texture read a pixel however many layers it has.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/height_field.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_world.h"
#include "platform/render/texture.h"

namespace bh {

class Terrain final : public Component, public GroundSurface {
    BH_COMPONENT(Terrain, Component)
public:
    Vector3 size{100, 10, 100};   // metres: across (x), white in the height map (y), along (z)
    AssetRef<Texture> heightMap;  // greyscale (red channel read); none: generated
    int resolution = 101;         // samples a side when generated (2..2049); a map gives its own
    int smoothing = 1;            // neighbour-averaging passes over the heights (0: none)
    float roughness = 0;          // metres of generated unevenness
    float roughnessScale = 12;    // metres between its bumps
    int seed = 0;
    AssetRef<Material> material;
    std::vector<AssetRef<Texture>> layers;  // r grass, g sand, b mud, a stone
    float tile = 4;                         // metres a layer texture covers before repeating

    void OnCreate() override;
    void OnDestroyed() override;
    // The field's rectangle, when it is drawn, lies level (turned about no axis, scaled up) and
    // `eye` is above the ground within it.
    bool CoverBelow(Vector3 eye, FrameGround* out) const override;

    // The heights as built (null before the creation step).
    const std::shared_ptr<const HeightField>& Heights() const { return heights_; }
    // Replaces the heights; the collider (and what is drawn) follow.
    void SetHeights(std::shared_ptr<const HeightField> heights);
    // Builds the field the fields above describe (what the creation step uses).
    HeightField Build() const;
    // The world height of the ground below a world point (the object's height off the field).
    float GroundHeight(Vector3 world) const;

    // The triangles of the field for drawing, in the object's frame: texture coordinates repeat
    // every `tile` metres, and the vertex colour holds the weights of four texture layers
    // (r grass, g sand, b mud, a stone) chosen from slope and depth. The triangles come in
    // patches of about kPatchSize metres a side (at least 4 and at most 64 cells), each one of
    // the mesh's parts.
    static constexpr float kPatchSize = 12;
    static std::shared_ptr<Mesh> BuildMesh(const HeightField& field, float tile);
    // The layers blended as the mesh's vertex colours weigh them, into one picture over the
    // field (top row the far, +z edge); null without layers.
    static std::shared_ptr<Texture> BakeLayers(const HeightField& field, const std::vector<AssetRef<Texture>>& layers,
                                               float tile);

private:
    std::shared_ptr<const HeightField> heights_;
};

}  // namespace bh
