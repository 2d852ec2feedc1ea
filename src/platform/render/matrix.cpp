/*
 * Builds, multiplies and applies 4x4 matrices stored by column, so entries 12 to 14 hold the
 * translation. In a product the right-hand matrix acts first, so projection * view * world carries
 * a mesh point to clip space.
 */
#include "platform/render/matrix.h"

#include <cmath>

namespace bh {

Matrix4 Matrix4::TRS(Vector3 p, Quaternion r, Vector3 s) {
    Matrix4 out;
    Vector3 x = r * Vector3{s.x, 0, 0};
    Vector3 y = r * Vector3{0, s.y, 0};
    Vector3 z = r * Vector3{0, 0, s.z};
    out.m[0] = x.x, out.m[1] = x.y, out.m[2] = x.z, out.m[3] = 0;
    out.m[4] = y.x, out.m[5] = y.y, out.m[6] = y.z, out.m[7] = 0;
    out.m[8] = z.x, out.m[9] = z.y, out.m[10] = z.z, out.m[11] = 0;
    out.m[12] = p.x, out.m[13] = p.y, out.m[14] = p.z, out.m[15] = 1;
    return out;
}

Matrix4 Matrix4::Perspective(float fieldOfView, float aspect, float nearClip, float farClip) {
    Matrix4 out;
    float f = 1.0f / std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // A fresh Matrix4 is the identity; its ones must go, since At(3, 3) has to be 0 for w to equal
    // z.
    for (float& v : out.m) v = 0;
    out.At(0, 0) = f / aspect;
    out.At(1, 1) = f;
    // With near 1 and far 3 the two entries are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives
    // 3 / 3 = 1.
    out.At(2, 2) = (farClip + nearClip) / (farClip - nearClip);
    out.At(2, 3) = -2.0f * farClip * nearClip / (farClip - nearClip);
    out.At(3, 2) = 1;
    return out;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += At(r, k) * o.At(k, c);
            out.At(r, c) = sum;
        }
    return out;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
    float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // A w of 0 has no finite point to divide out to, so the sums are returned as they are.
    if (w != 1 && w != 0) return {x / w, y / w, z / w};
    return {x, y, z};
}

Vector3 Matrix4::MultiplyDirection(Vector3 d) const {
    return {At(0, 0) * d.x + At(0, 1) * d.y + At(0, 2) * d.z, At(1, 0) * d.x + At(1, 1) * d.y + At(1, 2) * d.z,
            At(2, 0) * d.x + At(2, 1) * d.y + At(2, 2) * d.z};
}

Matrix4 Matrix4::RigidInverse() const {
    Matrix4 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.At(r, c) = At(c, r);
    // p' = R * p + t inverts to p = transpose(R) * p' - transpose(R) * t, so the transposed 3x3
    // must be in `out` before the next loop reads it.
    Vector3 t{At(0, 3), At(1, 3), At(2, 3)};
    for (int r = 0; r < 3; ++r) out.At(r, 3) = -(out.At(r, 0) * t.x + out.At(r, 1) * t.y + out.At(r, 2) * t.z);
    out.At(3, 0) = out.At(3, 1) = out.At(3, 2) = 0;
    out.At(3, 3) = 1;
    return out;
}

}  // namespace bh
