#include <gtest/gtest.h>

#include "platform/core/math.h"

namespace bh {
namespace {

Vector3 Times(const Matrix3& n, Vector3 v) {
    const float* m = n.m;
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

TEST(Matrix4Test, ProjectionsMapTheirBoxesOntoClipSpace) {
    const struct {
        Matrix4 m;
        Vector3 in, out;
    } rows[] = {
        {Matrix4::Perspective(90, 2, 1, 100), {0, 0, 1}, {0, 0, -1}},       // near plane
        {Matrix4::Perspective(90, 2, 1, 100), {200, 100, 100}, {1, 1, 1}},  // far top-right corner
        {Matrix4::Orthographic(-2, 6, 1, 3, 10, 20), {-2, 1, 10}, {-1, -1, -1}},
        {Matrix4::Orthographic(-2, 6, 1, 3, 10, 20), {6, 3, 20}, {1, 1, 1}},
        {Matrix4::ClipToTexture(), {-1, 1, 0}, {0, 1, 0.5f}},
    };
    for (const auto& row : rows) {
        Vector3 p = row.m.MultiplyPoint(row.in);
        EXPECT_NEAR(p.x, row.out.x, 1e-5f);
        EXPECT_NEAR(p.y, row.out.y, 1e-5f);
        EXPECT_NEAR(p.z, row.out.z, 1e-5f);
    }
}

TEST(Matrix4Test, TheRigidInverseUndoesAPlacement) {
    Matrix4 placed = Matrix4::TRS({1, -2, 3}, Quaternion::Euler(20, 130, -15), Vector3::One());
    Matrix4 product = placed.RigidInverse() * placed;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Matrix4::Identity().m[i], 1e-5f) << i;
}

// Normals stay at right angles to their surfaces under uneven scale and keep pointing outward
// under mirroring, which the determinant's sign reports.
TEST(Matrix4Test, NormalsFollowUnevenScaleAndMirroring) {
    const struct {
        Vector3 scale;
        bool mirrors;
    } rows[] = {
        {{1, 1, 1}, false}, {{3, 0.5f, 1}, false}, {{-1, 1, 1}, true}, {{-2, -1, 1}, false}, {{-1, -1, -4}, true}};
    Vector3 normal = Vector3{1, 1, 0}.Normalized(), tangent = Vector3{1, -1, 0.5f};  // a sloped face
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scale.x << " " << row.scale.y << " " << row.scale.z);
        Matrix4 m = Matrix4::TRS({5, 0, 0}, Quaternion::Euler(10, 40, 0), row.scale);
        EXPECT_EQ(m.Determinant3x3() < 0, row.mirrors);
        Vector3 n = Times(m.NormalMatrix(), normal);
        EXPECT_NEAR(Dot(n.Normalized(), m.MultiplyDirection(tangent).Normalized()), 0, 1e-5f);
        // Outward: on the same side as where the face's outward direction is carried.
        EXPECT_GT(Dot(n, m.MultiplyDirection(normal)), 0);
    }
}

}  // namespace
}  // namespace bh
