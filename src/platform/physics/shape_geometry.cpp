/*
 * Turns a collider into a plain world-space description of its shape and answers bounds,
 * containment and ray questions from it. WorldGeometry reads the transform and fields once; the
 * other functions need only its result, so they see the collider as it was at that moment. Boxes,
 * spheres and capsules are tested in a frame centred on the shape and turned with it, while height
 * fields are tested in their own unscaled frame. The ray test uses the containment test first to
 * drop rays that start inside a solid shape.
 */
#include "platform/physics/shape_geometry.h"

#include <cmath>
#include <limits>

#include "platform/core/height_field.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"

namespace bh {
namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Coord(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
Vector3 Axis(int i) { return i == 0 ? Vector3::Right() : (i == 1 ? Vector3::Up() : Vector3::Forward()); }
// Turns negative sizes into zero. NaN also becomes zero, because the comparison is false for it.
float NonNegative(float v) { return v > 0 ? v : 0; }

// Ray against a sphere from outside; false when the origin is inside or the sphere is missed.
bool RaySphere(Vector3 centre, float r, Vector3 o, Vector3 d, float* t) {
    // Solves the quadratic for a direction of length 1, which the caller must supply. With radius
    // 1, origin (0,0,-5) and direction +z, b is -5, c is 24 and disc is 1, so the hit is at 5 - 1
    // = 4.
    Vector3 oc = o - centre;
    float b = Dot(oc, d);
    float c = oc.SqrMagnitude() - r * r;
    // A negative c means that the origin lies inside the sphere.
    if (c < 0) return false;
    float disc = b * b - c;
    if (disc < 0) return false;
    float hit = -b - std::sqrt(disc);
    // The nearer crossing is behind the origin, so the sphere is too.
    if (hit < 0) return false;
    *t = hit;
    return true;
}

// A point of the world in the field's own frame (unscaled metres).
Vector3 FieldLocal(const ShapeGeometry& g, Vector3 p) {
    // Undoes the world placement in reverse order: offset, rotation, then scale. It starts from
    // the origin, not the position, because the position of a height field is moved to the middle
    // of its height range.
    Vector3 l = g.rotation.Inverse() * (p - g.origin);
    return {l.x / g.scale.x, l.y / g.scale.y, l.z / g.scale.z};
}

}  // namespace

// The collider types tested here are unrelated final classes, so the order of the branches does
// not affect the result. Sizes are scaled by absolute factors, so a mirrored object still gets
// positive extents.
ShapeGeometry WorldGeometry(const Collider& collider) {
    ShapeGeometry g;
    const Transform* t = collider.transform();
    Vector3 s = Abs(t->LossyScale());
    g.position = t->TransformPoint(collider.center);
    g.rotation = t->Rotation();
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        g.kind = ShapeGeometry::Kind::Box;
        g.halfExtents =
            Vector3{NonNegative(box->size.x) * s.x, NonNegative(box->size.y) * s.y, NonNegative(box->size.z) * s.z} *
            0.5f;
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        g.kind = ShapeGeometry::Kind::Sphere;
        g.radius = NonNegative(sphere->radius) * std::max(s.x, std::max(s.y, s.z));
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        g.kind = ShapeGeometry::Kind::Capsule;
        g.axis = Clamp(capsule->direction, 0, 2);
        // The two axes across the capsule, found by wrapping round: for axis 1 they are 2 and 0,
        // that is z and x.
        float across = std::max(Coord(s, (g.axis + 1) % 3), Coord(s, (g.axis + 2) % 3));
        g.radius = NonNegative(capsule->radius) * across;
        // Half the length of the straight middle part, without the caps. Height 2 and radius 0.5
        // at scale 1 give 1 - 0.5 = 0.5; a height below the diameter gives 0, which leaves a
        // sphere.
        g.halfHeight = NonNegative(NonNegative(capsule->height) * Coord(s, g.axis) * 0.5f - g.radius);
    } else if (auto* mover = dynamic_cast<const CharacterMover*>(&collider)) {
        g.kind = ShapeGeometry::Kind::Capsule;
        // Drops the object's rotation so that the mover stays upright however its object is
        // turned. The centre has already been placed using the full transform.
        g.rotation = Quaternion::Identity();
        g.axis = 1;
        g.radius = NonNegative(mover->radius) * std::max(s.x, s.z);
        g.halfHeight = NonNegative(NonNegative(mover->height) * s.y * 0.5f - g.radius);
    } else if (auto* terrain = dynamic_cast<const TerrainCollider*>(&collider)) {
        g.kind = ShapeGeometry::Kind::HeightField;
        // A borrowed pointer: the geometry does not keep the field alive, so it must not outlive
        // the shared owners of the heights.
        g.field = terrain->Heights().get();
        // The lower limit keeps the divisions in FieldLocal and RayGeometry finite when a scale
        // factor is zero.
        g.scale = {std::max(s.x, 1e-6f), std::max(s.y, 1e-6f), std::max(s.z, 1e-6f)};
        g.origin = g.position;
        float lo = g.field ? g.field->MinHeight() : 0, hi = g.field ? g.field->MaxHeight() : 0;
        float sx = g.field ? g.field->SizeX() : 0, sz = g.field ? g.field->SizeZ() : 0;
        g.halfExtents = Vector3{sx * g.scale.x, (hi - lo) * g.scale.y, sz * g.scale.z} * 0.5f;
        // The origin keeps the field's zero height while the position becomes the centre of the
        // box around it. Heights from 2 to 6 at scale 1 give a half extent of 2 and a position
        // raised by 4. Without a field the box shrinks to a point.
        g.position = g.origin + g.rotation * Vector3{0, (lo + hi) * 0.5f * g.scale.y, 0};
    }
    return g;
}

Bounds GeometryBounds(const ShapeGeometry& g) {
    switch (g.kind) {
        case ShapeGeometry::Kind::HeightField:
        case ShapeGeometry::Kind::Box: {
            Vector3 e;
            // Adds up how far each turned half axis reaches along the world axes. A box with half
            // extents of 1 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x.
            for (int j = 0; j < 3; ++j) e += Abs(g.rotation * Axis(j)) * Coord(g.halfExtents, j);
            return {g.position, e * 2.0f};
        }
        case ShapeGeometry::Kind::Sphere: return {g.position, Vector3::One() * (2 * g.radius)};
        case ShapeGeometry::Kind::Capsule: {
            // The reach of the middle segment, widened by the radius in each direction because the
            // caps are round.
            Vector3 half = Abs(g.rotation * Axis(g.axis)) * g.halfHeight + Vector3::One() * g.radius;
            return {g.position, half * 2.0f};
        }
    }
    return {g.position, {}};
}

// A positive skin shrinks the shape, so points less than that deep count as outside. The
// comparisons are strict: with no skin, a point exactly on the surface is outside too.
bool GeometryContains(const ShapeGeometry& g, Vector3 point, float skin) {
    Vector3 p = g.rotation.Inverse() * (point - g.position);
    switch (g.kind) {
        case ShapeGeometry::Kind::HeightField: {
            if (!g.field) return false;
            Vector3 l = FieldLocal(g, point);
            // There is no lower limit: a point at any depth below the surface counts as inside.
            // The skin is a world length, so it is divided by the vertical scale to match the
            // field's units.
            return std::fabs(l.x) < g.field->SizeX() * 0.5f && std::fabs(l.z) < g.field->SizeZ() * 0.5f &&
                   l.y < g.field->HeightAt(l.x, l.z) - skin / g.scale.y;
        }
        case ShapeGeometry::Kind::Box:
            return std::fabs(p.x) < g.halfExtents.x - skin && std::fabs(p.y) < g.halfExtents.y - skin &&
                   std::fabs(p.z) < g.halfExtents.z - skin;
        case ShapeGeometry::Kind::Sphere: {
            float r = g.radius - skin;
            return r > 0 && p.SqrMagnitude() < r * r;
        }
        case ShapeGeometry::Kind::Capsule: {
            // The nearest point on the middle segment; the capsule is the set of points within the
            // radius of it.
            float along = Clamp(Coord(p, g.axis), -g.halfHeight, g.halfHeight);
            float r = g.radius - skin;
            return r > 0 && (p - Axis(g.axis) * along).SqrMagnitude() < r * r;
        }
    }
    return false;
}

// The direction must have length 1 for the sphere and cap tests, and t is then a world distance.
// The outputs are written only on success, except that the height field's own ray cast is handed t
// directly.
bool RayGeometry(const ShapeGeometry& g, Vector3 origin, Vector3 direction, float maxT, float* t, Vector3* normal) {
    if (g.kind == ShapeGeometry::Kind::HeightField) {
        // In the field's unscaled frame the ray keeps its parameter: o + t d there is the
        // world point o + t d here.
        if (!g.field) return false;
        // The scaled direction is deliberately not normalised, since that would change the meaning
        // of t and maxT.
        Vector3 o = FieldLocal(g, origin);
        Vector3 d = g.rotation.Inverse() * direction;
        d = {d.x / g.scale.x, d.y / g.scale.y, d.z / g.scale.z};
        Vector3 n;
        if (!g.field->Raycast(o, d, maxT, t, &n)) return false;
        *normal = (g.rotation * Vector3{n.x / g.scale.x, n.y / g.scale.y, n.z / g.scale.z}).Normalized();
        return true;
    }
    if (GeometryContains(g, origin)) return false;
    Quaternion inv = g.rotation.Inverse();
    Vector3 o = inv * (origin - g.position);
    Vector3 d = inv * direction;
    float best = std::numeric_limits<float>::infinity();
    Vector3 n;
    switch (g.kind) {
        case ShapeGeometry::Kind::HeightField: return false;  // handled above
        // Clips the ray against three pairs of parallel faces, keeping the latest entry and the
        // earliest exit. From (-3,0,0) along +x with half extents of 1, the x pair gives 2 and 4,
        // so the hit is at 2 with normal -x.
        case ShapeGeometry::Kind::Box: {
            float tmin = -std::numeric_limits<float>::infinity();
            float tmax = std::numeric_limits<float>::infinity();
            int enterAxis = -1;
            float enterSign = 0;
            for (int i = 0; i < 3; ++i) {
                float oi = Coord(o, i), di = Coord(d, i), h = Coord(g.halfExtents, i);
                // A ray parallel to this pair of faces either misses the box or is not limited by
                // the pair; dividing would give infinities or NaN.
                if (std::fabs(di) < 1e-12f) {
                    if (oi < -h || oi > h) return false;
                    continue;
                }
                float t1 = (-h - oi) / di, t2 = (h - oi) / di;
                float sign = -1;  // entering through the -h face
                if (t1 > t2) {
                    std::swap(t1, t2);
                    sign = 1;
                }
                if (t1 > tmin) {
                    tmin = t1;
                    enterAxis = i;
                    enterSign = sign;
                }
                tmax = std::min(tmax, t2);
                // The ray leaves one pair of faces before it enters another, so it passes beside
                // the box.
                if (tmin > tmax) return false;
            }
            // No entry axis means that the direction was practically zero; a negative entry lies
            // behind the origin.
            if (enterAxis < 0 || tmin < 0 || tmin > maxT) return false;
            best = tmin;
            n = Axis(enterAxis) * enterSign;
            break;
        }
        case ShapeGeometry::Kind::Sphere: {
            if (!RaySphere({}, g.radius, o, d, &best)) return false;
            n = (o + d * best).Normalized();
            break;
        }
        case ShapeGeometry::Kind::Capsule: {
            Vector3 a = Axis(g.axis);
            // Removes the parts along the axis, which reduces the side of the capsule to a circle
            // in a plane. The projected direction is shorter than 1 unless the ray is
            // perpendicular to the axis, hence the division by A below.
            Vector3 op = o - a * Dot(o, a), dp = d - a * Dot(d, a);
            float A = dp.SqrMagnitude();
            // A ray almost parallel to the axis can only strike a cap, so the side test is
            // skipped.
            if (A > 1e-12f) {
                float B = Dot(op, dp), C = op.SqrMagnitude() - g.radius * g.radius;
                float disc = B * B - A * C;
                if (disc >= 0) {
                    // With radius 0.5, a ray from 3 units away straight at the axis has A 1, B -3
                    // and C 8.75, so disc is 0.25 and the hit is at 2.5.
                    float hit = (-B - std::sqrt(disc)) / A;
                    float along = Dot(o + d * hit, a);
                    // The circle stands for an endless cylinder, so a hit beyond the middle part
                    // is left to the caps.
                    if (hit >= 0 && along >= -g.halfHeight && along <= g.halfHeight) {
                        best = hit;
                        n = (op + dp * hit).Normalized();
                    }
                }
            }
            // Both end spheres are tried whole. Their inner halves lie within the cylinder, where
            // the side is struck first, so keeping the smallest hit gives the outer surface.
            for (float side : {-1.0f, 1.0f}) {
                Vector3 cap = a * (side * g.halfHeight);
                float hit;
                if (RaySphere(cap, g.radius, o, d, &hit) && hit < best) {
                    best = hit;
                    n = (o + d * hit - cap).Normalized();
                }
            }
            if (!(best <= maxT)) return false;
            break;
        }
    }
    // The sphere branch has not compared its hit with maxT yet.
    if (!(best <= maxT)) return false;
    *t = best;
    *normal = g.rotation * n;
    // The normal was found in the shape's frame and has been turned back to the world; a rotation
    // keeps its length at 1.
    return true;
}

}  // namespace bh
