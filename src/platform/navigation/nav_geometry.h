#pragma once
// What the navigation mesh is baked from: the scene's static colliders as a triangle soup, and
// the settings of the bake. Both feed the cache key, so a changed level or a changed setting
// rebakes and an unchanged one loads from the cache.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace bh {

class Engine;

// The agent the mesh is baked for and the resolution of the bake. Every field is part of the
// cache key.
struct NavBakeSettings {
    float agentRadius = 0.4f;           // metres kept free next to walls
    float agentHeight = 1.8f;           // metres of headroom a walkable cell needs
    float agentClimb = 0.4f;            // metres of step an agent walks up
    float agentSlope = 45;              // degrees of the steepest walkable surface
    float cellSize = 0.2f;              // metres of one cell across
    float cellHeight = 0.1f;            // metres of one cell up
    int tileSize = 128;                 // cells along the side of a tile
    float maxEdgeLength = 12;           // metres of the longest outline edge
    float maxEdgeError = 1.3f;          // cells an outline may stray from the walkable edge
    float minRegionArea = 2.56f;        // square metres: smaller islands away from tile edges go
    float mergeRegionArea = 16;         // square metres: smaller regions are merged into neighbours
    float detailSampleDistance = 1.2f;  // metres between height samples (0: none)
    float detailMaxError = 0.1f;        // metres the detail surface may stray from the ground
};

// A solid box in world space: the points origin + u0 axes[0] + u1 axes[1] + u2 axes[2] with
// each |u| <= 1 (a parallelepiped, so skewing parent scales are kept too).
struct NavSolid {
    Vector3 origin;
    Vector3 axes[3];
};

// Triangles in world space (metres). Each triangle's vertices follow the order for which
// Cross(b - a, c - a) points out of the solid, so upward-facing tops are the walkable faces.
// Triangles are only surfaces; `solids` fill the insides, so the ground under a crate is not
// mistaken for a room below its top.
struct NavGeometry {
    std::vector<float> verts;  // x, y, z per vertex
    std::vector<int> tris;     // three vertex indices per triangle
    std::vector<NavSolid> solids;
    Vector3 min, max;  // bounds of all vertices (zero when empty)

    bool Empty() const { return tris.empty(); }
    int VertexCount() const { return static_cast<int>(verts.size() / 3); }
    int TriangleCount() const { return static_cast<int>(tris.size() / 3); }
    // A solid box given by its eight corners: corner i has x from bit 0, y from bit 1, z from
    // bit 2 of i (set: the + side). `axes` are the world offsets of the + faces from the centre
    // (they decide which side of each face is outside, also for a flat box).
    void AddBox(const Vector3 corners[8], const Vector3 axes[3]);
    // A surface with nothing solid below it in the bake (terrain): its vertices and triangles,
    // each wound so that Cross(b - a, c - a) points up out of the ground.
    void AddSurface(const std::vector<Vector3>& vertices, const std::vector<int>& triangles);
};

// The static colliders of the engine's scene: enabled, non-trigger colliders on objects active
// in the hierarchy with neither a Rigidbody nor a NavAgent on themselves or an ancestor. Boxes
// keep their world rotation and scale; spheres and capsules become the boxes around them;
// terrain gives the triangles of its height field (always static, as in the physics world).
// Colliders with a non-finite placement are left out with an error line naming their object.
void GatherStaticGeometry(Engine& engine, NavGeometry& out);

// A 64-bit hash of the geometry, the settings and the version of the stored mesh format; it
// names the cache file.
uint64_t NavCacheKey(const NavGeometry& geometry, const NavBakeSettings& settings, uint32_t formatVersion);

}  // namespace bh
