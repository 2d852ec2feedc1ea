#include "platform/render/gl/primitive_mesh.h"

#include <cmath>

namespace bh::gl {
namespace {

uint16_t Add(MeshData& m, Vector3 p, Vector3 n, Vector2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<uint16_t>(m.vertices.size() - 1);
}

// A triangle, turned so that it faces along its vertices' normals. In this left-handed world a
// triangle is counter-clockwise on screen, seen from outside, when cross(b - a, c - a) points
// into the surface.
void Triangle(MeshData& m, uint16_t a, uint16_t b, uint16_t c) {
    const Vector3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
    Vector3 g = Cross(pb - pa, pc - pa);
    Vector3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (Dot(g, g) < 1e-14f) return;  // degenerate (a pole)
    if (Dot(g, n) > 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// One flat face: centre, its outward normal and two half-extent axes.
void Face(MeshData& m, Vector3 centre, Vector3 normal, Vector3 right, Vector3 up) {
    uint16_t a = Add(m, centre - right - up, normal, {0, 0});
    uint16_t b = Add(m, centre + right - up, normal, {1, 0});
    uint16_t c = Add(m, centre + right + up, normal, {1, 1});
    uint16_t d = Add(m, centre - right + up, normal, {0, 1});
    Triangle(m, a, b, c);
    Triangle(m, a, c, d);
}

// Rings of a surface of revolution about y: for each ring a height, a radius and the normal's
// (radial, vertical) parts. Consecutive rings are joined.
struct Ring {
    float y, radius, normalRadial, normalUp, v;
};

void Revolve(MeshData& m, const std::vector<Ring>& rings, int segments) {
    uint16_t first = static_cast<uint16_t>(m.vertices.size());
    for (const Ring& r : rings)
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float angle = u * 2 * kPi;
            float cx = std::sin(angle), cz = std::cos(angle);
            Add(m, {cx * r.radius, r.y, cz * r.radius}, {cx * r.normalRadial, r.normalUp, cz * r.normalRadial},
                {u, r.v});
        }
    int row = segments + 1;
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            auto at = [&](size_t ring, int seg) { return static_cast<uint16_t>(first + ring * row + seg); };
            Triangle(m, at(i, s), at(i + 1, s), at(i + 1, s + 1));
            Triangle(m, at(i, s), at(i + 1, s + 1), at(i, s + 1));
        }
}

void Disc(MeshData& m, float y, float radius, float normalUp, int segments) {
    uint16_t centre = Add(m, {0, y, 0}, {0, normalUp, 0}, {0.5f, 0.5f});
    uint16_t first = static_cast<uint16_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float angle = static_cast<float>(s) / static_cast<float>(segments) * 2 * kPi;
        float cx = std::sin(angle), cz = std::cos(angle);
        Add(m, {cx * radius, y, cz * radius}, {0, normalUp, 0}, {0.5f + cx * 0.5f, 0.5f + cz * 0.5f});
    }
    for (int s = 0; s < segments; ++s)
        Triangle(m, centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1));
}

// Rings of a half sphere of radius r centred at height y0, from the pole to the equator
// (up = +1 for the top half, -1 for the bottom one).
void HalfSphereRings(std::vector<Ring>& rings, float y0, float r, float up, int steps, float v0, float v1,
                     bool fromPole) {
    for (int i = 0; i <= steps; ++i) {
        int k = fromPole ? i : steps - i;
        float phi = static_cast<float>(k) / static_cast<float>(steps) * 0.5f * kPi;  // 0 at the pole
        float radial = std::sin(phi), vertical = std::cos(phi) * up;
        float t = static_cast<float>(i) / static_cast<float>(steps);
        rings.push_back({y0 + vertical * r, radial * r, radial, vertical, v0 + (v1 - v0) * t});
    }
}

}  // namespace

MeshData BuildPrimitiveMesh(PrimitiveMesh mesh) {
    MeshData m;
    constexpr int kSegments = 16;
    constexpr int kSteps = 4;  // rings per quarter circle
    switch (mesh) {
        case PrimitiveMesh::Box: {
            const float h = 0.5f;
            Face(m, {0, 0, -h}, {0, 0, -1}, {h, 0, 0}, {0, h, 0});
            Face(m, {0, 0, h}, {0, 0, 1}, {-h, 0, 0}, {0, h, 0});
            Face(m, {h, 0, 0}, {1, 0, 0}, {0, 0, h}, {0, h, 0});
            Face(m, {-h, 0, 0}, {-1, 0, 0}, {0, 0, -h}, {0, h, 0});
            Face(m, {0, h, 0}, {0, 1, 0}, {h, 0, 0}, {0, 0, h});
            Face(m, {0, -h, 0}, {0, -1, 0}, {h, 0, 0}, {0, 0, -h});
            break;
        }
        case PrimitiveMesh::Sphere: {
            std::vector<Ring> rings;
            HalfSphereRings(rings, 0, 0.5f, -1, kSteps, 0, 0.5f, true);
            rings.pop_back();  // the equator once
            HalfSphereRings(rings, 0, 0.5f, 1, kSteps, 0.5f, 1, false);
            Revolve(m, rings, kSegments);
            break;
        }
        case PrimitiveMesh::Capsule: {
            std::vector<Ring> rings;
            HalfSphereRings(rings, -0.5f, 0.5f, -1, kSteps, 0, 0.25f, true);
            HalfSphereRings(rings, 0.5f, 0.5f, 1, kSteps, 0.75f, 1, false);
            Revolve(m, rings, kSegments);
            break;
        }
        case PrimitiveMesh::Cylinder: {
            Revolve(m, {{-1, 0.5f, 1, 0, 0}, {1, 0.5f, 1, 0, 1}}, kSegments);
            Disc(m, 1, 0.5f, 1, kSegments);
            Disc(m, -1, 0.5f, -1, kSegments);
            break;
        }
        case PrimitiveMesh::Plane: Face(m, {0, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 0, 5}); break;
        case PrimitiveMesh::Quad: Face(m, {0, 0, 0}, {0, 0, -1}, {0.5f, 0, 0}, {0, 0.5f, 0}); break;
    }
    return m;
}

}  // namespace bh::gl
