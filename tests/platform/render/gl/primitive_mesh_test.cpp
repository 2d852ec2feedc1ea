#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/gl/primitive_mesh.h"

namespace bh::gl {
namespace {

class PrimitiveMeshTest : public ::testing::TestWithParam<PrimitiveMesh> {};

// Back faces are culled, so a triangle wound the wrong way is a hole in the model.
TEST_P(PrimitiveMeshTest, EveryTriangleFacesOutAndTheMeshFillsItsBounds) {
    MeshData m = BuildPrimitiveMesh(GetParam());
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        // Counter-clockwise on screen from outside, in this left-handed world, is a geometric
        // normal cross(b - a, c - a) pointing into the surface.
        Vector3 g = Cross(b.position - a.position, c.position - a.position);
        EXPECT_LT(Dot(g, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
    }
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-4f);
        EXPECT_TRUE(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1);
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    Bounds b = PrimitiveBounds(GetParam());
    for (int axis = 0; axis < 3; ++axis) {
        auto at = [axis](Vector3 v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
        EXPECT_NEAR(at(lo), at(b.Min()), 1e-4f) << "axis " << axis;
        EXPECT_NEAR(at(hi), at(b.Max()), 1e-4f) << "axis " << axis;
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, PrimitiveMeshTest,
                         ::testing::Values(PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                                           PrimitiveMesh::Cylinder, PrimitiveMesh::Plane, PrimitiveMesh::Quad));

TEST(PrimitiveMeshFacing, AQuadFacesACameraThatLooksAlongZ) {
    MeshData m = BuildPrimitiveMesh(PrimitiveMesh::Quad);
    for (const MeshVertex& v : m.vertices) EXPECT_EQ(v.normal, (Vector3{0, 0, -1}));
    // Its picture is upright: texture bottom-left at the quad's bottom-left.
    for (const MeshVertex& v : m.vertices) {
        EXPECT_FLOAT_EQ(v.uv.x, v.position.x + 0.5f);
        EXPECT_FLOAT_EQ(v.uv.y, v.position.y + 0.5f);
    }
}

}  // namespace
}  // namespace bh::gl
