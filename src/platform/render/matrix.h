#pragma once
// A 4x4 matrix for the drawing backend: world matrices of renderers, camera view and projection.
// Column-major storage (m[column * 4 + row]), column vectors: p' = M * p.
#include "platform/core/math.h"

namespace bh {

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 Identity() { return {}; }
    // Scale, then rotate, then translate.
    static Matrix4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Perspective projection of a view that looks along +z (left-handed), vertical field of
    // view in degrees; depth from `nearClip` to `farClip` maps to -1..1.
    static Matrix4 Perspective(float fieldOfView, float aspect, float nearClip, float farClip);

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }
    Matrix4 operator*(const Matrix4& o) const;
    // The point transformed, divided by w when w is not 1.
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyDirection(Vector3 d) const;
    // Inverse of a rotation-translation matrix (no scale), as a camera's view matrix needs.
    Matrix4 RigidInverse() const;
};

}  // namespace bh
