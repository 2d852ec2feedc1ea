/*
 * Sets up, counts and queries a Detour mesh. The constructor makes only the filter; an initialised
 * mesh must be in mesh_ before InitQuery binds a query to it, and CountContents takes its two
 * totals from the tiles held at that moment. NearestPoint then answers through the query and the
 * filter together.
 */
#include "platform/navigation/recast/recast_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>

#include "platform/navigation/recast/recast_common.h"

namespace bh {

using namespace recast;

namespace {
constexpr uint32_t kOurFormat = 1;  // of the stored form (recast_cache.cpp); raise it when that changes
}  // namespace

RecastMesh::RecastMesh() : filter_(std::make_unique<dtQueryFilter>()) {
    filter_->setIncludeFlags(kWalkableFlag);
    filter_->setExcludeFlags(0);
}

RecastMesh::~RecastMesh() {
    // The query refers to the mesh, so it goes first. Both calls accept null, which is what a
    // half-finished setup leaves.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

uint32_t RecastMesh::FormatVersion() { return (kOurFormat << 16) | static_cast<uint32_t>(DT_NAVMESH_VERSION); }

bool RecastMesh::InitQuery() {
    query_ = dtAllocNavMeshQuery();
    return query_ && !dtStatusFailed(query_->init(mesh_, kQueryNodes));
}

void RecastMesh::CountContents() {
    tiles_ = polygons_ = 0;
    // Detour's public getTile is the const one, hence the const pointer.
    const dtNavMesh* m = mesh_;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (!tile || !tile->header || !tile->dataSize) continue;
        ++tiles_;
        polygons_ += tile->header->polyCount;
    }
}

bool RecastMesh::NearestPoint(Vector3 point, Vector3 halfExtents, Vector3* nearest) const {
    if (!query_) return false;
    float c[3], e[3], n[3];
    Copy(point, c);
    Copy(halfExtents, e);
    dtPolyRef ref = 0;
    if (dtStatusFailed(query_->findNearestPoly(c, e, filter_.get(), &ref, n)) || !ref) return false;
    // Detour picks among polygons whose bounds meet the box; the point itself may lie outside.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(n[k] - c[k]) > e[k]) return false;
    *nearest = ToVector(n);
    return true;
}

}  // namespace bh
