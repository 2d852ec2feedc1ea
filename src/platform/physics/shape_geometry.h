#pragma once
// The world-space geometry of a collider (one rule for scaling, shared by the world bounds, the
// backend's shapes and the exact ray tests) and the closed-form ray and point tests on it.
#include "platform/core/math.h"

namespace bh {

class Collider;
class HeightField;

struct ShapeGeometry {
    enum class Kind { Box, Sphere, Capsule, HeightField };
    Kind kind = Kind::Box;
    Vector3 position;      // world centre of the shape
    Quaternion rotation;   // world rotation of the shape's frame
    Vector3 halfExtents;   // box
    float radius = 0;      // sphere, capsule
    float halfHeight = 0;  // capsule: half the length of the segment between the caps' centres
    int axis = 1;          // capsule: 0 x, 1 y, 2 z of the shape's frame
    // Height field: the heights (null: no surface), the world point of the field's own origin
    // (`position` is the centre of its box, where the backend places its shape) and the scale.
    const HeightField* field = nullptr;
    Vector3 origin;
    Vector3 scale = Vector3::One();
};

// The collider's shape in the world, from its transform as it is now: `center` goes through
// the transform, sizes scale by the absolute lossy scale (spheres by its largest factor,
// capsules' radius by the larger of the two factors across the axis). Negative sizes count as
// zero. A CharacterMover is an upright capsule along world y. A TerrainCollider's field keeps
// all three scale factors (each at least 1e-6).
ShapeGeometry WorldGeometry(const Collider& collider);

// The axis-aligned box around the shape.
Bounds GeometryBounds(const ShapeGeometry& g);

// True when the point lies inside the shape, deeper than `skin` below its surface.
bool GeometryContains(const ShapeGeometry& g, Vector3 point, float skin = 1e-5f);

// The first crossing of the ray origin + t x direction (direction of unit length, 0 <= t <=
// maxT) with the shape's surface from outside. False when there is none or when the origin
// is inside the shape. On a hit, `t` and the outward unit `normal` are written.
bool RayGeometry(const ShapeGeometry& g, Vector3 origin, Vector3 direction, float maxT, float* t, Vector3* normal);

}  // namespace bh
