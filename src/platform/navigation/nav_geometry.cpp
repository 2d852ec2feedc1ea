/*
 * Turns the scene's static colliders into world-space triangles and solid boxes, and hashes them
 * with the bake settings. GatherStaticGeometry walks the engine's objects and has each collider
 * made into box corners (ColliderBox) or height field triangles (TerrainSurface); AddBox and
 * AddSurface append these to one NavGeometry and grow its bounds. Placements are checked for
 * finite numbers before they are appended. Navigation::Bake gathers first and then calls
 * NavCacheKey on the result, so the key depends on the order in which objects and components are
 * visited.
 */
#include "platform/navigation/nav_geometry.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/height_field.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace bh {

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Axis(Vector3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
Vector3 UnitAxis(int axis) { return axis == 0 ? Vector3::Right() : (axis == 1 ? Vector3::Up() : Vector3::Forward()); }

// The corners and face axes of a box centred on `centre` with world half extents `half` along
// the axes of `rotation`.
void OrientedBox(Vector3 centre, Quaternion rotation, Vector3 half, Vector3 corners[8], Vector3 axes[3]) {
    // Bit k of i picks the + side of axis k, so corner 5 (binary 101) is +x, -y, +z. AddBox relies
    // on this numbering.
    for (int i = 0; i < 8; ++i) {
        Vector3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        corners[i] = centre + rotation * local;
    }
    for (int k = 0; k < 3; ++k) axes[k] = rotation * (UnitAxis(k) * Axis(half, k));
}

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// Fills the box around a collider; false when the collider has no volume to speak of.
bool ColliderBox(const Collider& collider, const TypeInfo* box, const TypeInfo* sphere, const TypeInfo* capsule,
                 Vector3 corners[8], Vector3 axes[3]) {
    Transform* t = collider.transform();
    const TypeInfo& type = collider.Type();
    if (box && type.IsA(*box)) {
        const auto& b = static_cast<const BoxCollider&>(collider);
        // A negative size would put the corners with a set bit on the - side, against the axes
        // below.
        Vector3 half{std::fabs(b.size.x) * 0.5f, std::fabs(b.size.y) * 0.5f, std::fabs(b.size.z) * 0.5f};
        Vector3 origin = t->TransformPoint(b.center);
        for (int i = 0; i < 8; ++i) {
            Vector3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
            corners[i] = t->TransformPoint(b.center + local);
        }
        // A unit step along each local axis gives the outside of that face even for a flat box.
        for (int k = 0; k < 3; ++k) axes[k] = t->TransformPoint(b.center + UnitAxis(k)) - origin;
        return true;
    }
    Vector3 scale = t->LossyScale();
    if (sphere && type.IsA(*sphere)) {
        const auto& s = static_cast<const SphereCollider&>(collider);
        // The largest scale wins, so the box holds the whole sphere: radius 0.5 under scale (1,
        // -3, 2) gives r = 1.5.
        float r = std::fabs(s.radius) * MaxAbs(MaxAbs(scale.x, scale.y), scale.z);
        // Written as a negation so that a NaN radius is refused along with zero.
        if (!(r > 0)) return false;
        OrientedBox(t->TransformPoint(s.center), t->Rotation(), {r, r, r}, corners, axes);
        return true;
    }
    if (capsule && type.IsA(*capsule)) {
        const auto& c = static_cast<const CapsuleCollider&>(collider);
        // The clamp keeps direction a valid axis; the other two, found modulo 3, scale the radius.
        // For direction 1 those are z and x.
        int dir = Clamp(c.direction, 0, 2);
        float axial = std::fabs(Axis(scale, dir));
        float radial = MaxAbs(Axis(scale, (dir + 1) % 3), Axis(scale, (dir + 2) % 3));
        float r = std::fabs(c.radius) * radial;
        // Height spans the whole capsule and never counts for less than the sphere: with unit
        // scale and radius 0.5, height 2 gives 1, while height 0.5 gives 0.25, raised to 0.5.
        float halfHeight = std::max(std::fabs(c.height) * axial * 0.5f, r);
        if (!(r > 0)) return false;
        Vector3 half{r, r, r};
        if (dir == 0) half.x = halfHeight;
        else if (dir == 1) half.y = halfHeight;
        else half.z = halfHeight;
        OrientedBox(t->TransformPoint(c.center), t->Rotation(), half, corners, axes);
        return true;
    }
    // Other collider types give no box, and the caller skips them without a log line.
    return false;
}

// Components found by registered name, so navigation needs only the data of the physics
// components and no link to their backend.
const TypeInfo* Registered(const char* name) { return TypeRegistry::Find(name); }

// Looks at the object itself first and then at each ancestor. A disabled component counts too, and
// a null type (not registered) matches nothing.
bool HasComponentUpwards(const GameObject* object, const TypeInfo* type) {
    if (!type) return false;
    for (Transform* t = object->transform(); t; t = t->Parent())
        for (const auto& c : t->gameObject()->Components())
            if (c && c->Type().IsA(*type)) return true;
    return false;
}

// FNV-1a: xor the byte in, then multiply. Swapping the two steps would change every key.
class Fnv {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ull;
        }
    }
    // Hashes the value as it lies in memory, so T must have no padding bytes, whose contents are
    // not fixed.
    template <class T>
    void Value(T v) {
        Bytes(&v, sizeof v);
    }
    uint64_t Hash() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

void Grow(NavGeometry& g, Vector3 c, bool first) {
    // The default bounds are zero; without this start a lone vertex at (5, 1, 5) would stretch
    // them back to the world origin.
    if (first) g.min = g.max = c;
    g.min = {std::min(g.min.x, c.x), std::min(g.min.y, c.y), std::min(g.min.z, c.z)};
    g.max = {std::max(g.max.x, c.x), std::max(g.max.y, c.y), std::max(g.max.z, c.z)};
}

// The world triangles of a terrain collider's height field; false when it has none or when a
// vertex is not a finite number.
bool TerrainSurface(const TerrainCollider& terrain, std::vector<Vector3>& verts, std::vector<int>& tris) {
    const HeightField* f = terrain.Heights().get();
    if (!f || f->Empty()) return false;
    Transform* t = terrain.transform();
    Vector3 scale = t->LossyScale();
    // Absolute values keep a mirrored scale from turning the triangles over, and the floor keeps a
    // zero scale from flattening them to nothing.
    Vector3 s{std::max(std::fabs(scale.x), 1e-6f), std::max(std::fabs(scale.y), 1e-6f),
              std::max(std::fabs(scale.z), 1e-6f)};
    Vector3 origin = t->TransformPoint(terrain.center);
    Quaternion rotation = t->Rotation();
    verts.clear();
    tris.clear();
    verts.reserve(static_cast<size_t>(f->Columns()) * static_cast<size_t>(f->Rows()));
    for (int r = 0; r < f->Rows(); ++r)
        for (int c = 0; c < f->Columns(); ++c) {
            Vector3 p = f->SamplePosition(c, r);
            Vector3 w = origin + rotation * Vector3{p.x * s.x, p.y * s.y, p.z * s.z};
            // Leaves verts partly filled, so the caller may use the buffers only after true.
            if (!Finite(w)) return false;
            verts.push_back(w);
        }
    for (int r = 0; r + 1 < f->Rows(); ++r)
        for (int c = 0; c + 1 < f->Columns(); ++c) {
            // With 3 columns the first cell has corners 0, 1, 3, 4 and gives (0, 3, 1) and (1, 3,
            // 4). With columns along +x and rows along +z, both wind upwards.
            int i00 = r * f->Columns() + c, i10 = i00 + 1, i01 = i00 + f->Columns(), i11 = i01 + 1;
            tris.insert(tris.end(), {i00, i01, i10, i10, i01, i11});
        }
    return true;
}

}  // namespace

void NavGeometry::AddSurface(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    // Taken before any vertex is added, since incoming indices count from zero: after one box (8
    // vertices), triangle (0, 3, 1) is stored as (8, 11, 9).
    int base = VertexCount();
    for (size_t i = 0; i < vertices.size(); ++i) {
        Vector3 c = vertices[i];
        Grow(*this, c, base == 0 && i == 0);
        verts.push_back(c.x);
        verts.push_back(c.y);
        verts.push_back(c.z);
    }
    for (int i : triangles) tris.push_back(base + i);
}

void NavGeometry::AddBox(const Vector3 corners[8], const Vector3 axes[3]) {
    int base = VertexCount();
    for (int i = 0; i < 8; ++i) {
        Vector3 c = corners[i];
        if (base == 0 && i == 0) min = max = c;
        min = {std::min(min.x, c.x), std::min(min.y, c.y), std::min(min.z, c.z)};
        max = {std::max(max.x, c.x), std::max(max.y, c.y), std::max(max.z, c.z)};
        verts.push_back(c.x);
        verts.push_back(c.y);
        verts.push_back(c.z);
    }
    NavSolid solid;
    // Corners 0 and 7 are opposite, so their midpoint is the centre. Corner 1 << k differs from
    // corner 0 in axis k alone, so half that edge reaches from the centre to the + face, even when
    // skewed.
    solid.origin = (corners[0] + corners[7]) * 0.5f;
    for (int k = 0; k < 3; ++k) solid.axes[k] = (corners[1 << k] - corners[0]) * 0.5f;
    solids.push_back(solid);
    for (int k = 0; k < 3; ++k) {
        int u = (k + 1) % 3, v = (k + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            int bit = side << k;
            // Walks round the face with bit k fixed: for k = 0, side = 1 it is 1, 3, 7, 5.
            int quad[4] = {bit, bit | (1 << u), bit | (1 << u) | (1 << v), bit | (1 << v)};
            Vector3 a = corners[quad[0]], b = corners[quad[1]], c = corners[quad[2]];
            Vector3 normal = Cross(b - a, c - a);
            // A flat box loses its four side faces here but keeps top and bottom, which share a
            // place and face opposite ways.
            if (normal.SqrMagnitude() < 1e-12f) continue;  // a face with no area
            Vector3 outside = side ? axes[k] : -axes[k];
            // Swapping the second and fourth corners reverses the winding and keeps the diagonal.
            // Testing against the axes also gets mirrored boxes right.
            if (Dot(normal, outside) < 0) std::swap(quad[1], quad[3]);
            int order[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
            for (int i : order) tris.push_back(base + i);
        }
    }
}

void GatherStaticGeometry(Engine& engine, NavGeometry& out) {
    out = {};
    const TypeInfo* collider = Registered("Collider");
    if (!collider) return;  // no physics components in this program: nothing is solid
    const TypeInfo* box = Registered("BoxCollider");
    const TypeInfo* sphere = Registered("SphereCollider");
    const TypeInfo* capsule = Registered("CapsuleCollider");
    const TypeInfo* rigidbody = Registered("Rigidbody");
    const TypeInfo* terrain = Registered("TerrainCollider");
    const TypeInfo& agent = NavAgent::StaticType();
    std::vector<Vector3> surface;
    std::vector<int> surfaceTris;
    for (GameObject* g : engine.Objects()) {
        if (!g->ActiveInHierarchy() || g->DestroyPending()) continue;
        // The walk up the ancestors is made at most once per object, and only when a solid
        // collider needs the answer.
        bool checkedMovers = false, moves = false;
        for (const auto& c : g->Components()) {
            if (!c || !c->Enabled() || !c->Type().IsA(*collider)) continue;
            const auto& col = static_cast<const Collider&>(*c);
            if (terrain && col.Type().IsA(*terrain)) {
                const auto& ground = static_cast<const TerrainCollider&>(col);
                if (TerrainSurface(ground, surface, surfaceTris)) out.AddSurface(surface, surfaceTris);
                else if (ground.Heights())
                    Log::Error("navigation: the terrain of '" + g->Name() +
                               "' has a non-finite placement; left out of the navigation mesh");
                continue;
            }
            if (col.isTrigger) continue;
            if (!checkedMovers) {
                moves = HasComponentUpwards(g, rigidbody) || HasComponentUpwards(g, &agent);
                checkedMovers = true;
            }
            if (moves) break;
            Vector3 corners[8], axes[3];
            if (!ColliderBox(col, box, sphere, capsule, corners, axes)) continue;
            bool finite = true;
            for (const Vector3& p : corners) finite = finite && Finite(p);
            for (const Vector3& a : axes) finite = finite && Finite(a);
            // One NaN or infinite corner would spoil the triangles and the bounds, so the whole
            // collider is dropped.
            if (!finite) {
                Log::Error("navigation: the " + col.Type().name + " of '" + g->Name() +
                           "' has a non-finite placement; left out of the navigation mesh");
                continue;
            }
            out.AddBox(corners, axes);
        }
    }
}

uint64_t NavCacheKey(const NavGeometry& geometry, const NavBakeSettings& s, uint32_t formatVersion) {
    Fnv h;
    // A new bake setting must be hashed here too, or changing it would still load the mesh baked
    // with the old value.
    h.Value(formatVersion);
    h.Value(s.agentRadius);
    h.Value(s.agentHeight);
    h.Value(s.agentClimb);
    h.Value(s.agentSlope);
    h.Value(s.cellSize);
    h.Value(s.cellHeight);
    h.Value(s.tileSize);
    h.Value(s.maxEdgeLength);
    h.Value(s.maxEdgeError);
    h.Value(s.minRegionArea);
    h.Value(s.mergeRegionArea);
    h.Value(s.detailSampleDistance);
    h.Value(s.detailMaxError);
    // The counts come before the data to mark where vertices end and indices begin; the cast gives
    // them the same width whatever the size of size_t.
    h.Value(static_cast<uint64_t>(geometry.verts.size()));
    h.Value(static_cast<uint64_t>(geometry.tris.size()));
    h.Bytes(geometry.verts.data(), geometry.verts.size() * sizeof(float));
    h.Bytes(geometry.tris.data(), geometry.tris.size() * sizeof(int));
    return h.Hash();
}

}  // namespace bh
