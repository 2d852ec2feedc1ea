#pragma once
// The navigation backend's mesh: Recast bakes it (recast_bake.cpp), Detour holds it and answers
// queries, and it has a stored form for the mesh cache (recast_cache.cpp). Only this folder
// includes the library's headers; this header names its types only by forward declaration.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/navigation/nav_geometry.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace bh {

// A baked navigation mesh (Detour tiles) with a query object for the game thread.
class RecastMesh {
public:
    ~RecastMesh();
    RecastMesh(const RecastMesh&) = delete;
    RecastMesh& operator=(const RecastMesh&) = delete;

    // The version of the stored form (ours and the library's); part of the cache key.
    static uint32_t FormatVersion();
    // Bakes tile by tile. Never null: geometry with no walkable top gives an empty mesh.
    static std::unique_ptr<RecastMesh> Bake(const NavGeometry& geometry, const NavBakeSettings& settings);
    // Rebuilds a mesh stored by Save. Null, with the reason in `why`, for a file that is
    // damaged, truncated, of another format or of another key.
    static std::unique_ptr<RecastMesh> Load(const std::vector<uint8_t>& bytes, uint64_t key, std::string* why);
    // The stored form, with its key and a checksum.
    void Save(uint64_t key, std::vector<uint8_t>& out) const;

    int TileCount() const { return tiles_; }
    int PolygonCount() const { return polygons_; }

    // The point of the mesh nearest to `point` within `halfExtents` metres along each axis.
    // False when there is none.
    bool NearestPoint(Vector3 point, Vector3 halfExtents, Vector3* nearest) const;

private:
    friend class RecastCrowd;
    dtNavMesh* Mesh() const { return mesh_; }
    dtNavMeshQuery* Query() const { return query_; }
    const dtQueryFilter& Filter() const { return *filter_; }

    RecastMesh();
    bool InitQuery();
    void CountContents();

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    int tiles_ = 0;
    int polygons_ = 0;
};

}  // namespace bh
