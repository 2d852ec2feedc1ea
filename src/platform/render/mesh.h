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
    // A run of whole triangles that lie together (a patch of terrain), so the drawing can leave
    // out the runs out of sight and shade each as it needs; `bounds` in the mesh's frame.
    struct Part {
        uint32_t firstIndex = 0, indexCount = 0;
        Bounds bounds;
    };

    // Front faces wind counter-clockwise on screen, as the built-in meshes do (in this
    // left-handed world Cross(b - a, c - a) then points into the surface). Indices past the
    // vertices, and a trailing partial triangle, are dropped (with an error line naming `name`).
    Mesh(std::string name, std::vector<Vertex> vertices, std::vector<uint32_t> indices);
    // With parts: each a run of whole triangles within the indices (their bounds are worked out
    // here). Parts are kept only when they are all in range and in order without overlap;
    // otherwise there are none (with an error line). Give parts only when no triangle is
    // dropped.
    Mesh(std::string name, std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Part> parts);

    const std::string& Name() const { return name_; }
    const std::vector<Vertex>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }
    size_t TriangleCount() const { return indices_.size() / 3; }
    // The box around the vertices in the mesh's own frame.
    const Bounds& LocalBounds() const { return bounds_; }
    // The parts (none: the mesh is drawn whole).
    const std::vector<Part>& Parts() const { return parts_; }
    // Unique over the process's meshes, so the backend never mistakes a new mesh for a freed one.
    uint64_t Serial() const { return serial_; }

private:
    std::string name_;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    std::vector<Part> parts_;
    uint64_t serial_ = 0;
};

}  // namespace bh
