#pragma once
// Meshes made at run time or read from model files: triangles with normals, texture
// coordinates and a colour per vertex, kept on the CPU for the drawing backend (which uploads a
// mesh once and keeps it while the mesh lives) and for bounds. A renderer draws one in place of
// its built-in mesh (Renderer::SetMesh).
//
// The vertex colour multiplies the material's colour; terrain uses it for the weights of its
// texture layers instead (see TerrainLayers in terrain/terrain.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/math.h"

namespace bh {

class Mesh final : public Asset {
public:
    static constexpr const char* kAssetType = "Mesh";
    // Triangles index at most this many vertices (the backend's index range).
    static constexpr size_t kMaxVertices = 1u << 24;

    struct Vertex {
        Vector3 position;
        Vector3 normal;  // unit, out of the surface
        Vector2 uv;      // (0, 0) the texture's bottom-left corner
        Color color = Color::White();
    };

    // Front faces wind counter-clockwise on screen, as the built-in meshes do (in this
    // left-handed world Cross(b - a, c - a) then points into the surface). Indices past the
    // vertices, and a trailing partial triangle, are dropped (with an error line naming `name`).
    Mesh(std::string name, std::vector<Vertex> vertices, std::vector<uint32_t> indices);

    const std::string& Name() const { return name_; }
    const std::vector<Vertex>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }
    size_t TriangleCount() const { return indices_.size() / 3; }
    // The box around the vertices in the mesh's own frame.
    const Bounds& LocalBounds() const { return bounds_; }
    // Unique over the process's meshes, so the backend never mistakes a new mesh for a freed one.
    uint64_t Serial() const { return serial_; }

private:
    std::string name_;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    uint64_t serial_ = 0;
};

}  // namespace bh
