#pragma once
// The triangles of the built-in meshes (see renderer.h for their sizes), made once on the CPU and
// uploaded by the GL backend. Front faces wind counter-clockwise as seen from outside the surface
// on screen (the world is left-handed: x right, y up, z forward).
#include <cstdint>
#include <vector>

#include "platform/render/renderer.h"

namespace bh::gl {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;  // unit, pointing out of the surface
    Vector2 uv;      // (0, 0) bottom-left of the texture
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
};

MeshData BuildPrimitiveMesh(PrimitiveMesh mesh);

}  // namespace bh::gl
