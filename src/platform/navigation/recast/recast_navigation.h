#pragma once
// The navigation backend: Recast bakes the mesh, Detour holds it, answers queries and runs the
// crowd of agents. This folder is the only place that includes the library's headers; this
// header names its types only by forward declaration.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/navigation/nav_geometry.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;
class dtCrowd;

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

    dtNavMesh* Mesh() const { return mesh_; }
    dtNavMeshQuery* Query() const { return query_; }
    const dtQueryFilter& Filter() const { return *filter_; }

private:
    RecastMesh();
    bool InitQuery();
    void CountContents();

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    int tiles_ = 0;
    int polygons_ = 0;
};

// What the crowd needs of an agent (metres, metres per second, metres per second squared).
struct CrowdAgentParams {
    float radius = 0.5f;
    float height = 2;
    float maxSpeed = 3.5f;
    float maxAcceleration = 8;
    // Steer away from neighbours (agents side by side spread out instead of crawling). It
    // reaches across the whole neighbour range, so it is off on the last stretch to a goal.
    bool separate = true;
    bool operator==(const CrowdAgentParams&) const = default;
};

// The agents on one mesh (a Detour crowd), addressed by index. The mesh must outlive it.
// Capacity doubles whenever an agent is added to a full crowd; indices survive the growth.
class RecastCrowd {
public:
    RecastCrowd(RecastMesh& mesh, int capacity);
    ~RecastCrowd();
    RecastCrowd(const RecastCrowd&) = delete;
    RecastCrowd& operator=(const RecastCrowd&) = delete;

    // Puts an agent on the mesh point nearest to `position`; its index, or -1 when the mesh has
    // no point near it.
    int Add(Vector3 position, const CrowdAgentParams& params);
    // Takes an agent off; its index may be given to a later agent. Unknown indices are ignored.
    void Remove(int index);
    void SetParams(int index, const CrowdAgentParams& params);
    // Plans the whole path to the mesh point nearest `target` now. An unreachable target aims at
    // the nearest reachable point. False (path unchanged) when no mesh point is near the target.
    bool SetTarget(int index, Vector3 target);
    // Forgets the path; the agent brakes to a stand.
    void ClearTarget(int index);
    bool HasPath(int index) const;

    // Moves every agent by `seconds` of game time.
    void Update(float seconds);

    Vector3 Position(int index) const;
    Vector3 Velocity(int index) const;
    // Metres along the path from the agent to its end; 0 with no path.
    float RemainingDistance(int index) const;
    // Metres along the few corners the crowd looked ahead in the last update, without a search.
    // `whole` tells whether those corners reach the end of the path.
    float LookAheadDistance(int index, bool* whole) const;
    // The agent's position, then each corner of its path up to the end.
    void Corners(int index, std::vector<Vector3>& out) const;

    int Capacity() const { return capacity_; }
    int Count() const { return count_; }

private:
    struct Scratch;
    dtCrowd* NewCrowd(int capacity) const;
    void Grow();

    RecastMesh& mesh_;
    dtCrowd* crowd_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
    std::unique_ptr<Scratch> scratch_;
};

}  // namespace bh
