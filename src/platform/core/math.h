#pragma once
// Vector, rotation, colour and matrix types of the engine, with the few operations the game uses.
// Axes: x right, y up, z forward (left-handed). Angles are degrees unless a name says radians.
#include <algorithm>
#include <cmath>

namespace bh {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Signed difference b - a wrapped into -180..180 degrees.
inline float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}
// An angle in degrees brought into [0, 360).
inline float WrapAngle360(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r + 0.0f;  // no negative zero
}

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }

    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector3&) const = default;

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Unit vector, or zero for a (near) zero vector.
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}
// Unsigned angle between two directions in degrees, 0..180; 0 when either is zero.
float Angle(Vector3 a, Vector3 b);
// Spherical interpolation of two vectors: the direction turns along the great circle, the
// length is interpolated linearly, t is clamped to 0..1; a plain lerp when either is zero.
Vector3 Slerp(Vector3 a, Vector3 b, float t);
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {}; }
    // Rotation from Euler angles in degrees: roll about z first, then pitch about x, then yaw
    // about y (yaw outermost). Positive pitch tilts the forward axis down, positive yaw turns right.
    static Quaternion Euler(float pitch, float yaw, float roll);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    // Identity for a zero forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    // Shortest rotation turning direction `from` onto direction `to`.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);

    Quaternion operator*(Quaternion o) const;
    Vector3 operator*(Vector3 v) const;
    bool operator==(const Quaternion&) const = default;
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    Quaternion Normalized() const;
    // Euler angles in degrees (pitch, yaw, roll), each in [0, 360).
    Vector3 EulerAngles() const;
};
float Dot(Quaternion a, Quaternion b);
// Angle in degrees between two rotations.
float Angle(Quaternion a, Quaternion b);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A screen rectangle in pixels, (x, y) its top-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// A 3x3 matrix in column-major storage (m[column * 3 + row]), as GLSL's mat3 takes it.
struct Matrix3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// A 4x4 matrix: world matrices of renderers, camera and light views and projections.
// Column-major storage (m[column * 4 + row]), column vectors: p' = M * p.
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 Identity() { return {}; }
    // Scale, then rotate, then translate.
    static Matrix4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Perspective projection of a view that looks along +z (left-handed), vertical field of
    // view in degrees; depth from `nearClip` to `farClip` maps to -1..1.
    static Matrix4 Perspective(float fieldOfView, float aspect, float nearClip, float farClip);
    // Orthographic projection of a view that looks along +z: the box [left, right] x
    // [bottom, top] x [nearClip, farClip] maps to -1..1 on every axis.
    static Matrix4 Orthographic(float left, float right, float bottom, float top, float nearClip, float farClip);
    // From clip space (-1..1 on every axis) to texture space (0..1), as a shadow lookup reads.
    static Matrix4 ClipToTexture();

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }
    Matrix4 operator*(const Matrix4& o) const;
    // The point transformed, divided by w when w is not 1.
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyDirection(Vector3 d) const;
    // Inverse of a rotation-translation matrix (no scale), as a camera's view matrix needs.
    Matrix4 RigidInverse() const;
    // Determinant of the upper 3x3: negative when the matrix mirrors (an odd number of negative
    // scales), which turns the winding of every triangle round.
    float Determinant3x3() const;
    // The matrix that carries surface normals: the upper 3x3's cofactors (its inverse transpose
    // times its determinant), so normals stay at right angles to surfaces under uneven scale,
    // with the determinant's sign taken out so they keep pointing outward under mirroring. Not
    // unit length: the shader normalises.
    Matrix3 NormalMatrix() const;
};

// An axis-aligned box.
struct Bounds {
    Vector3 center, size;
    Vector3 Min() const { return center - size * 0.5f; }
    Vector3 Max() const { return center + size * 0.5f; }
    Vector3 ClosestPoint(Vector3 p) const;
    bool Contains(Vector3 p) const;
};

}  // namespace bh
