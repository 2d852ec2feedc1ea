/*
 * Implements the vector, quaternion, matrix and box maths behind the engine's transforms.
 * Rotations are built from axis and angle, from a basis or from two directions, and are applied on
 * the left, so in a product the right-hand factor acts first, for quaternions and matrices alike.
 * Matrices are stored column by column and view space looks along +z. Most functions test for
 * degenerate input before dividing, and clamp cosines before acos because rounding can push them
 * just past 1.
 */
#include "platform/core/math.h"

namespace bh {

float Angle(Vector3 a, Vector3 b) {
    float d = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (d < 1e-15f) return 0.0f;
    return std::acos(Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
}

// Direction and length are interpolated separately: halfway from (2, 0, 0) to (0, 4, 0) is a
// vector of length 3 at 45 degrees. A near-zero input has no direction, so it falls back to a
// straight blend.
Vector3 Slerp(Vector3 a, Vector3 b, float t) {
    t = Clamp01(t);
    float la = a.Magnitude(), lb = b.Magnitude();
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    Vector3 ua = a / la, ub = b / lb;
    float cosA = Clamp(Dot(ua, ub), -1.0f, 1.0f);
    float omega = std::acos(cosA);
    float len = la + (lb - la) * t;
    // Here, and for opposite vectors below, sin(omega) is close to zero and the general formula
    // would divide by it.
    if (omega < 1e-5f) return Lerp(ua, ub, t).Normalized() * len;
    Vector3 dir;
    if (kPi - omega < 1e-5f) {
        // Opposite directions: turn about any axis perpendicular to a.
        Vector3 axis = Cross(ua, Vector3::Up());
        if (axis.SqrMagnitude() < 1e-8f) axis = Cross(ua, Vector3::Right());
        dir = Quaternion::AngleAxis(180.0f * t, axis.Normalized()) * ua;
    } else {
        float s = std::sin(omega);
        dir = ua * (std::sin((1 - t) * omega) / s) + ub * (std::sin(t * omega) / s);
    }
    return dir.Normalized() * len;
}

// Lands exactly on target instead of overshooting. A negative maxDistance moves away from it.
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
    Vector3 d = target - current;
    float m = d.Magnitude();
    if (m <= maxDistance || m < 1e-9f) return target;
    return current + d / m * maxDistance;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.Normalized();
    // Half the angle, because the quaternion acts on both sides of the vector it rotates: 90
    // degrees about up gives roughly (0, 0.707, 0, 0.707).
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float pitch, float yaw, float roll) {
    // yaw * pitch * roll: roll applied first, yaw last.
    return AngleAxis(yaw, Vector3::Up()) * AngleAxis(pitch, Vector3::Right()) * AngleAxis(roll, Vector3::Forward());
}

// (a * b) * v equals a * (b * v), so swapping the operands changes the result.
Quaternion Quaternion::operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Rotates with two cross products instead of building a matrix. It holds for unit quaternions
// only; nothing is normalised here.
Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
}

Quaternion Quaternion::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped and the result
    // stays within 0..180.
    float d = std::fabs(Dot(a.Normalized(), b.Normalized()));
    return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

namespace {
// r, u and f must be unit length, perpendicular and satisfy r x u = f. Each branch divides by a
// component known to be large. A half turn about x has diagonal 1, -1, -1: trace + 1 is 0 and
// useless as a divisor, while the second branch gets s = 4 and x = 1.
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    // Columns r, u, f of a rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}
}  // namespace

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() < 1e-12f) return Identity();
    // up is only a hint and need not be perpendicular to forward: the true up is rebuilt below
    // from f and r.
    Vector3 r = Cross(up, f);
    if (r.SqrMagnitude() < 1e-10f) {
        // Looking straight along up: pick any right axis.
        r = Cross(Vector3::Forward(), f);
        if (r.SqrMagnitude() < 1e-10f) r = Cross(Vector3::Right(), f);
    }
    r = r.Normalized();
    Vector3 u = Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.Normalized(), b = to.Normalized();
    float d = Dot(a, b);
    if (d > 0.999999f) return Identity();
    // For opposite vectors the cross product and 1 + d both vanish, so a perpendicular axis is
    // chosen for the half turn.
    if (d < -0.999999f) {
        Vector3 axis = Cross(Vector3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Cross(a, b);
    // The vector part has length sin(angle) and w is 1 + cos(angle); their ratio is tan(angle /
    // 2), so normalising gives the half-angle form without any trigonometry.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    // Negating b keeps its rotation but makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For rotations under about 3.6 degrees apart sin(th) is small, so a straight blend put back
    // to unit length replaces the division.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// With 90 degrees to go and maxDegrees = 30, t is 1/3. A negative limit stays at from, because
// Slerp clamps t at 0.
Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle < 1e-6f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler(): q = Ry(yaw) * Rx(pitch) * Rz(roll).
    Quaternion q = Normalized();
    // Rotation matrix elements needed.
    float m12 = 2 * (q.y * q.z - q.w * q.x);  // row 1, col 2
    // asin limits pitch to -90..90, so angles may read back differently for the same rotation:
    // pitch 120 alone returns as pitch 60, yaw 180, roll 180.
    float pitch = std::asin(Clamp(-m12, -1.0f, 1.0f));
    float yaw, roll;
    // Only a pitch within float precision of +-90 degrees is treated as gimbal lock: a wider
    // band (0.99999 reaches down to 89.74 degrees) folds a real roll into yaw and reads back
    // a rotation half a degree off.
    if (std::fabs(m12) < 0.9999999f) {
        float m02 = 2 * (q.x * q.z + q.w * q.y);
        float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        float m10 = 2 * (q.x * q.y + q.w * q.z);
        float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        // Both arguments carry the same cos(pitch) factor, which is not negative here and cancels
        // in atan2; roll works the same way.
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold roll into yaw.
        float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        float m20 = 2 * (q.x * q.z - q.w * q.y);
        // At +90 pitch only yaw minus roll can be recovered: yaw 50 with roll 20 reads back as yaw
        // 30, roll 0.
        yaw = std::atan2(-m20, m00);
        roll = 0;
    }
    return {WrapAngle360(pitch * kRad2Deg), WrapAngle360(yaw * kRad2Deg), WrapAngle360(roll * kRad2Deg)};
}

// Scale acts first, then rotation, then translation: each column is a scaled axis after rotation,
// and the last one is the position.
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
    for (float& v : out.m) v = 0;
    out.At(0, 0) = f / aspect;
    out.At(1, 1) = f;
    // Together with w = z from the last row, this takes the near plane to -1 and the far plane to
    // 1. With planes 1 and 3 the terms are 2 and -3: (2 - 3) / 1 = -1 and (6 - 3) / 3 = 1.
    out.At(2, 2) = (farClip + nearClip) / (farClip - nearClip);
    out.At(2, 3) = -2.0f * farClip * nearClip / (farClip - nearClip);
    out.At(3, 2) = 1;
    return out;
}

// Maps each range onto -1..1: l = 0 and r = 10 give x * 0.2 - 1. Elements not set here come from
// the default constructor, so this relies on that being the identity.
Matrix4 Matrix4::Orthographic(float l, float r, float b, float t, float n, float f) {
    Matrix4 m;
    m.At(0, 0) = 2 / (r - l);
    m.At(1, 1) = 2 / (t - b);
    m.At(2, 2) = 2 / (f - n);
    m.At(0, 3) = -(r + l) / (r - l);
    m.At(1, 3) = -(t + b) / (t - b);
    m.At(2, 3) = -(f + n) / (f - n);
    return m;
}

// Takes -1..1 to 0..1 as 0.5 * v + 0.5. The offset sits in the w column, so it also works before
// the perspective divide.
Matrix4 Matrix4::ClipToTexture() {
    Matrix4 m;
    m.At(0, 0) = m.At(1, 1) = m.At(2, 2) = 0.5f;
    m.At(0, 3) = m.At(1, 3) = m.At(2, 3) = 0.5f;
    return m;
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
    // A w of 0 has no finite point, so the undivided values are returned.
    if (w != 1 && w != 0) return {x / w, y / w, z / w};
    return {x, y, z};
}

// Ignores translation and w. The result keeps the matrix's scale and is not normalised.
Vector3 Matrix4::MultiplyDirection(Vector3 d) const {
    return {At(0, 0) * d.x + At(0, 1) * d.y + At(0, 2) * d.z, At(1, 0) * d.x + At(1, 1) * d.y + At(1, 2) * d.z,
            At(2, 0) * d.x + At(2, 1) * d.y + At(2, 2) * d.z};
}

// Valid only for rotation plus translation, where the transpose undoes the rotation; scale would
// need a real inverse. The translation step reads the rows of out, so the transpose must be filled
// in first.
Matrix4 Matrix4::RigidInverse() const {
    Matrix4 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.At(r, c) = At(c, r);
    Vector3 t{At(0, 3), At(1, 3), At(2, 3)};
    for (int r = 0; r < 3; ++r) out.At(r, 3) = -(out.At(r, 0) * t.x + out.At(r, 1) * t.y + out.At(r, 2) * t.z);
    out.At(3, 0) = out.At(3, 1) = out.At(3, 2) = 0;
    out.At(3, 3) = 1;
    return out;
}

// Negative when the matrix mirrors, as with scale (-1, 1, 1).
float Matrix4::Determinant3x3() const {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// Uses cofactors, which are the inverse transpose times the determinant, so a zero scale causes no
// division. Scale (2, 1, 1) gives (1, 2, 2), parallel to the exact (0.5, 1, 1); transformed
// normals need normalising. The sign keeps mirrored objects from turning their normals inside out.
Matrix3 Matrix4::NormalMatrix() const {
    float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    // Already column by column.
    float co[9] = {e * i - f * h,    -(b * i - c * h), b * f - c * e,    -(d * i - f * g), a * i - c * g,
                   -(a * f - c * d), d * h - e * g,    -(a * h - b * g), a * e - b * d};
    float det = a * co[0] + d * co[1] + g * co[2];
    float sign = det < 0 ? -1.0f : 1.0f;
    Matrix3 out;
    for (int k = 0; k < 9; ++k) out.m[k] = co[k] * sign;
    return out;
}

// A point already inside comes back unchanged.
Vector3 Bounds::ClosestPoint(Vector3 p) const {
    Vector3 lo = Min(), hi = Max();
    return {Clamp(p.x, lo.x, hi.x), Clamp(p.y, lo.y, hi.y), Clamp(p.z, lo.z, hi.z)};
}

// The faces count as inside.
bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

}  // namespace bh
