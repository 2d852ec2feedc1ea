/*
 * Turns level geometry into a tiled Detour mesh, stores and restores that mesh as bytes, and moves
 * a crowd of agents over it. Baking sorts triangles and solids into tiles, runs each tile through
 * Recast and hands the result to Detour; saving writes the same tiles out, and loading checks them
 * and adds them back. The crowd snaps agents to the mesh, plans their paths with the mesh's own
 * query and writes the result into Detour's agents. That query and the crowd's scratch buffers are
 * shared, so calls must not overlap.
 */
#include "platform/navigation/recast/recast_navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"

namespace bh {

namespace {

constexpr uint32_t kOurFormat = 1;
// Eight characters with no terminating zero, so sizeof gives exactly the bytes that Save writes
// and Load compares.
constexpr char kMagic[8] = {'B', 'H', 'N', 'A', 'V', 'M', 'S', 'H'};
// Set on walkable polygons by BakeTile and demanded by both the mesh's filter and the crowd's; a
// polygon without it is invisible to every search here.
constexpr unsigned short kWalkableFlag = 1;
constexpr unsigned char kGroundArea = 0;
// Size of the query's node pool. A search that uses it up ends with a partial path instead of
// reaching its goal.
constexpr int kQueryNodes = 8192;
constexpr int kMaxPathPolys = 2048;
// The crowd's corridors hold this many polygons (Detour's crowd allocates them so).
constexpr int kCorridorPolys = 256;
constexpr float kCrowdMaxAgentRadius = 2;
// Half extents in metres of the box in which Add looks for mesh around a requested position: 2 to
// each side, 4 up and down.
constexpr float kPlaceExtents[3] = {2, 4, 2};
constexpr int kMaxTileBits = 14;  // with the salt Detour needs, 22 bits share tiles and polygons

void Copy(Vector3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vector3 ToVector(const float* v) { return {v[0], v[1], v[2]}; }

// The fewest bits that can number n things: 36 tiles need 6, since 32 is too few and 64 is enough.
// One thing needs 0 bits.
int BitsFor(unsigned n) {
    int bits = 0;
    while ((1u << bits) < n) ++bits;
    return bits;
}

// 64-bit FNV-1a: xor first, then multiply, with the product wrapping. It finds accidental damage;
// no bytes at all give the start value.
uint64_t Checksum(const uint8_t* data, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Recast reports its failures through a context; they become error lines.
class BakeContext : public rcContext {
public:
    // True switches the context's logging on; without it Recast would not call doLog.
    BakeContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_ERROR) Log::Error("navigation: " + std::string(message, static_cast<size_t>(length)));
    }
};

// The release function is part of the type, so the deleter holds no state and each early return in
// BakeTile frees what has been built so far.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// How the level is cut into square tiles on the x-z plane. The two bit counts decide how Detour's
// polygon references are split, and must agree with the maxTiles and maxPolys given to the mesh.
struct TileLayout {
    float originX = 0, originZ = 0;
    float tileWorld = 0;  // metres along a tile's side
    int tileCells = 0;
    int tilesX = 1, tilesZ = 1;
    int tileBits = 0, polyBits = 0;
};

// Picks the tile grid. For a level 100 m square with 0.3 m cells and 64 cells per tile, a tile is
// 19.2 m, so 6 by 6 tiles are needed; 36 tiles take 6 bits and leave 16 for polygons.
TileLayout LayOut(const NavGeometry& g, const NavBakeSettings& s) {
    TileLayout l;
    l.originX = g.min.x;
    l.originZ = g.min.z;
    // Tiles of fewer than 16 cells would be mostly border, which is baked again for each
    // neighbour.
    l.tileCells = std::max(16, s.tileSize);
    for (;;) {
        l.tileWorld = static_cast<float>(l.tileCells) * s.cellSize;
        // At least one tile per axis, so a level without extent still gets a valid grid.
        l.tilesX = std::max(1, static_cast<int>(std::ceil((g.max.x - g.min.x) / l.tileWorld)));
        l.tilesZ = std::max(1, static_cast<int>(std::ceil((g.max.z - g.min.z) / l.tileWorld)));
        l.tileBits = BitsFor(static_cast<unsigned>(l.tilesX) * static_cast<unsigned>(l.tilesZ));
        if (l.tileBits <= kMaxTileBits || l.tileCells >= 4096) break;
        l.tileCells *= 2;  // a huge level: fewer, larger tiles
    }
    // What the tiles don't use goes to the polygons: the more tiles, the fewer polygons each may
    // hold. BakeTile enforces this limit.
    l.polyBits = 22 - l.tileBits;
    return l;
}

// Fills the inside of a solid box in the heightfield, column by column at cell centres. The
// fill has no walkable area of its own; where its top meets a walkable top face, Recast's span
// merge keeps the face's area.
void FillSolid(rcContext& ctx, const NavSolid& solid, const rcConfig& cfg, rcHeightfield& hf) {
    const Vector3 &a = solid.axes[0], &b = solid.axes[1], &c = solid.axes[2];
    float det = Dot(a, Cross(b, c));
    if (std::fabs(det) < 1e-9f) return;  // flat: its faces are all there is
    // Rows of the inverse of the matrix whose columns are the axes.
    const Vector3 rows[3] = {Cross(b, c) / det, Cross(c, a) / det, Cross(a, b) / det};
    // The box reaches the sum of its axes' absolute parts from its centre, however it is turned.
    // That bounds the columns to visit; clipping to the grid leaves an empty range when the box
    // misses the tile.
    float reachX = std::fabs(a.x) + std::fabs(b.x) + std::fabs(c.x);
    float reachZ = std::fabs(a.z) + std::fabs(b.z) + std::fabs(c.z);
    int x0 = std::max(0, static_cast<int>(std::floor((solid.origin.x - reachX - cfg.bmin[0]) / cfg.cs)));
    int x1 = std::min(cfg.width - 1, static_cast<int>(std::floor((solid.origin.x + reachX - cfg.bmin[0]) / cfg.cs)));
    int z0 = std::max(0, static_cast<int>(std::floor((solid.origin.z - reachZ - cfg.bmin[2]) / cfg.cs)));
    int z1 = std::min(cfg.height - 1, static_cast<int>(std::floor((solid.origin.z + reachZ - cfg.bmin[2]) / cfg.cs)));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            // The point of the column at world height 0, relative to the box centre. Moving up by
            // t adds t * r.y to each box coordinate, so the t values below are world heights.
            Vector3 rel{cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs - solid.origin.x, -solid.origin.y,
                        cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs - solid.origin.z};
            // The vertical line through the cell centre meets the box where every |u| <= 1.
            float lo = -1e30f, hi = 1e30f;
            bool inside = true;
            for (const Vector3& r : rows) {
                // Each row gives one pair of opposite faces, and the line must be between all
                // three pairs. For an upright box centred at height 1 with half height 0.5, the
                // vertical row is (0, 2, 0): u0 is -2, du is 2, and the heights come out as 0.5
                // and 1.5.
                float u0 = Dot(r, rel), du = r.y;
                // The line runs parallel to this pair of faces: it is between them over its whole
                // length or nowhere, and dividing by du would be meaningless.
                if (std::fabs(du) < 1e-12f) {
                    if (std::fabs(u0) > 1) inside = false;
                    continue;
                }
                // With a negative du the two heights come in reverse order, hence the min and max
                // below.
                float t1 = (-1 - u0) / du, t2 = (1 - u0) / du;
                lo = std::max(lo, std::min(t1, t2));
                hi = std::min(hi, std::max(t1, t2));
            }
            if (!inside || lo > hi || hi < cfg.bmin[1] || lo > cfg.bmax[1]) continue;
            // Rounds outward, so a thin box doesn't vanish, and keeps at least one cell of height.
            // With 0.2 m cells from height 0, the range 0.5 to 1.5 becomes 2 to 8. The clamps come
            // before the cast to unsigned short, which would otherwise wrap.
            int smin = Clamp(static_cast<int>(std::floor((lo - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT - 1);
            int smax = Clamp(static_cast<int>(std::ceil((hi - cfg.bmin[1]) / cfg.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                      RC_NULL_AREA, cfg.walkableClimb);
        }
}

// Bakes one tile; false with no data when the tile has nothing walkable.
bool BakeTile(BakeContext& ctx, const NavGeometry& g, const std::vector<int>& tileTris,
              const std::vector<int>& tileSolids, const NavBakeSettings& s, const TileLayout& layout, int tx, int tz,
              unsigned char** data, int* size) {
    *data = nullptr;
    *size = 0;
    // Solids alone have no walkable area, so without a triangle there is nothing to walk on.
    if (tileTris.empty()) return false;

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Metres become cells, rounded against the agent: height and radius up, climb down. With 0.3 m
    // cells, a radius of 0.4 m becomes 2 cells; with 0.2 m cell height, a climb of 0.5 m becomes
    // 2. Three cells is the least height Recast accepts.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
    cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentClimb / s.cellHeight)));
    cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / s.cellSize)));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = s.maxEdgeError;
    // Areas are given in square metres, so they are divided by the area of a cell: 8 square metres
    // at 0.3 m cells are 88 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = layout.tileCells;
    // The border lets erosion and region building see the geometry beyond the tile's edge, so that
    // neighbouring tiles meet. Bake works out the same width when it assigns triangles and solids;
    // change both together.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Recast takes either 0, which turns the sampling off, or at least 0.9 cells.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f * s.cellSize ? 0 : s.detailSampleDistance;
    cfg.detailSampleMaxError = s.detailMaxError;
    float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = layout.originX + static_cast<float>(tx) * layout.tileWorld - border;
    cfg.bmin[1] = g.min.y;
    cfg.bmin[2] = layout.originZ + static_cast<float>(tz) * layout.tileWorld - border;
    cfg.bmax[0] = layout.originX + static_cast<float>(tx + 1) * layout.tileWorld + border;
    cfg.bmax[1] = g.max.y;
    cfg.bmax[2] = layout.originZ + static_cast<float>(tz + 1) * layout.tileWorld + border;
    // A perfectly flat level has no height; the heightfield needs at least one cell of it.
    if (cfg.bmax[1] - cfg.bmin[1] < cfg.ch) cfg.bmax[1] = cfg.bmin[1] + cfg.ch;

    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    std::vector<int> tris;
    tris.reserve(tileTris.size() * 3);
    // Only the indices are gathered per tile; they still point into the vertex array of the whole
    // level.
    for (int t : tileTris)
        for (int k = 0; k < 3; ++k) tris.push_back(g.tris[static_cast<size_t>(t) * 3 + static_cast<size_t>(k)]);
    int nt = static_cast<int>(tileTris.size());
    // Starts as not walkable, because rcMarkWalkableTriangles only marks the triangles that are
    // flat enough and leaves the rest as they are.
    std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), g.VertexCount(), tris.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), g.VertexCount(), tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return false;
    // Solids go in before the filters, which judge headroom and ledges by the finished spans.
    // Otherwise the hollow inside of a box could pass as floor.
    for (int i : tileSolids) FillSolid(ctx, g.solids[static_cast<size_t>(i)], cfg, *solid);
    // This filter can make the top of a low obstacle walkable again; the next two take away ledges
    // and places without headroom, so they run after it and have the last word.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
    // The compact form holds all that later steps read, so the larger heightfield is released
    // early.
    solid.reset();
    // Shrinks the floor by the agent's radius, so that an agent's centre may go anywhere on the
    // mesh. It must come before the distance field, which rcBuildRegions in turn needs to grow its
    // regions.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    ContoursPtr cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
    // Nothing walkable survived the filters and the erosion. This is an ordinary outcome and isn't
    // logged.
    if (cset->nconts == 0) return false;
    PolyMeshPtr pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    if (pmesh->npolys == 0) return false;
    // Vertex indices have 16 bits, and polygon indices have the bits that LayOut left for them;
    // beyond either limit the tile could not be addressed.
    if (pmesh->nverts >= 0xffff || pmesh->npolys > (1 << layout.polyBits)) {
        Log::Error("navigation: tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ") has " +
                   std::to_string(pmesh->npolys) + " polygons, more than a tile can hold; it is left out");
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
        // The flag is set from Recast's area before that area is replaced; the other way round the
        // test would fail for each polygon.
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = kGroundArea;
    }

    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof p);
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    // Detour calls the second tile axis y; here it runs along z.
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    // The bounds come from the polygon mesh and not from cfg, since Recast has already taken the
    // border off them.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    // On success the caller owns the data, which Detour allocated, and must hand it to a mesh or
    // give it to dtFree.
    if (!dtCreateNavMeshData(&p, data, size)) {
        Log::Error("navigation: tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ") could not be stored");
        return false;
    }
    return true;
}

// Byte writer and reader of the cache file, in native byte order (the cache never leaves the
// machine that wrote it).
class Writer {
public:
    // Keeps a reference and appends to the vector, which must outlive the writer.
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    template <class T>
    void Value(T v) { Bytes(&v, sizeof v); }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }

private:
    std::vector<uint8_t>& out_;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <class T>
    bool Value(T* v) { return Bytes(v, sizeof *v); }
    bool Bytes(void* p, size_t n) {
        // The position never passes the size, so the subtraction can't wrap, whereas at_ + n
        // could. A failed read moves nothing and leaves the destination as it was.
        if (n > size_ - at_) return false;
        std::memcpy(p, data_ + at_, n);
        at_ += n;
        return true;
    }
    size_t Left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- mesh

RecastMesh::RecastMesh() : filter_(std::make_unique<dtQueryFilter>()) {
    // A polygon passes when it has an included flag and no excluded one, so one with no flags at
    // all is shut out.
    filter_->setIncludeFlags(kWalkableFlag);
    filter_->setExcludeFlags(0);
}

RecastMesh::~RecastMesh() {
    // The query refers to the mesh and therefore goes first. The mesh frees its tiles itself, as
    // they are added with DT_TILE_FREE_DATA. Null is fine for both calls.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Our number is in the upper 16 bits and Detour's in the lower, so a change of either makes Load
// refuse older files.
uint32_t RecastMesh::FormatVersion() { return (kOurFormat << 16) | static_cast<uint32_t>(DT_NAVMESH_VERSION); }

// Needs a mesh that is already initialised. When init fails, the query stays in query_ and the
// destructor frees it.
bool RecastMesh::InitQuery() {
    query_ = dtAllocNavMeshQuery();
    return query_ && !dtStatusFailed(query_->init(mesh_, kQueryNodes));
}

void RecastMesh::CountContents() {
    tiles_ = polygons_ = 0;
    // The public getTile of Detour is the const one, hence the const pointer. Slots without header
    // or data are unused, so the loop has to visit them all.
    const dtNavMesh* m = mesh_;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (!tile || !tile->header || !tile->dataSize) continue;
        ++tiles_;
        polygons_ += tile->header->polyCount;
    }
}

// Sets up the mesh, lists for each tile the triangles and solids that touch it, then bakes tile
// after tile. A tile that fails is left out and the others still go in, so the result may have
// gaps.
std::unique_ptr<RecastMesh> RecastMesh::Bake(const NavGeometry& g, const NavBakeSettings& settings) {
    std::unique_ptr<RecastMesh> m(new RecastMesh());
    m->mesh_ = dtAllocNavMesh();
    NavBakeSettings s = settings;
    // Cell sizes are divisors throughout the bake; the lower bound keeps zero and negative
    // settings out.
    s.cellSize = std::max(0.01f, s.cellSize);
    s.cellHeight = std::max(0.01f, s.cellHeight);
    TileLayout layout = LayOut(g, s);

    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    params.orig[0] = layout.originX;
    params.orig[1] = g.min.y;
    params.orig[2] = layout.originZ;
    params.tileWidth = layout.tileWorld;
    params.tileHeight = layout.tileWorld;
    // Powers of two, so that Detour derives the same bit counts from them as LayOut chose.
    params.maxTiles = 1 << layout.tileBits;
    params.maxPolys = 1 << layout.polyBits;
    if (!m->mesh_ || dtStatusFailed(m->mesh_->init(&params)) || !m->InitQuery()) {
        Log::Error("navigation: the navigation mesh could not be set up");
        return m;
    }
    // The mesh is set up but has no tiles: the counts stay 0 and NearestPoint finds nothing.
    if (g.Empty()) return m;

    // Each triangle goes to every tile its footprint (grown by the tile border) touches.
    std::vector<std::vector<int>> perTile(static_cast<size_t>(layout.tilesX) * static_cast<size_t>(layout.tilesZ));
    // The same width as borderSize in BakeTile, in metres: a radius of 0.4 m at 0.3 m cells gives
    // (2 + 3) * 0.3 = 1.5. A smaller value here would leave tile borders without geometry and
    // spoil the seams.
    float border = (std::ceil(s.agentRadius / s.cellSize) + 3) * s.cellSize;
    // The clamp puts a point on the level's far edge into the last tile, where the division alone
    // would give one past it, and holds the grown footprints inside the grid.
    auto tileOf = [&](float v, float origin, int count) {
        return Clamp(static_cast<int>(std::floor((v - origin) / layout.tileWorld)), 0, count - 1);
    };
    for (int t = 0; t < g.TriangleCount(); ++t) {
        float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.verts[static_cast<size_t>(g.tris[static_cast<size_t>(t) * 3 + static_cast<size_t>(k)]) * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
        // With tiles of 19.2 m and a border of 1.5 m, a triangle from x = 18 to 19 covers 16.5 to
        // 20.5 and so goes to tiles 0 and 1, though it lies wholly in the first.
        int x0 = tileOf(minX - border, layout.originX, layout.tilesX), x1 = tileOf(maxX + border, layout.originX, layout.tilesX);
        int z0 = tileOf(minZ - border, layout.originZ, layout.tilesZ), z1 = tileOf(maxZ + border, layout.originZ, layout.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) perTile[static_cast<size_t>(z) * static_cast<size_t>(layout.tilesX) + static_cast<size_t>(x)].push_back(t);
    }

    std::vector<std::vector<int>> solidsPerTile(perTile.size());
    for (size_t i = 0; i < g.solids.size(); ++i) {
        const NavSolid& solid = g.solids[i];
        // The same reach from the centre as in FillSolid, with the border added.
        float reachX = border, reachZ = border;
        for (const Vector3& a : solid.axes) {
            reachX += std::fabs(a.x);
            reachZ += std::fabs(a.z);
        }
        int x0 = tileOf(solid.origin.x - reachX, layout.originX, layout.tilesX);
        int x1 = tileOf(solid.origin.x + reachX, layout.originX, layout.tilesX);
        int z0 = tileOf(solid.origin.z - reachZ, layout.originZ, layout.tilesZ);
        int z1 = tileOf(solid.origin.z + reachZ, layout.originZ, layout.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                solidsPerTile[static_cast<size_t>(z) * static_cast<size_t>(layout.tilesX) + static_cast<size_t>(x)]
                    .push_back(static_cast<int>(i));
    }

    BakeContext ctx;
    for (int z = 0; z < layout.tilesZ; ++z)
        for (int x = 0; x < layout.tilesX; ++x) {
            // Row by row along z, the same index with which both lists were filled.
            size_t at = static_cast<size_t>(z) * static_cast<size_t>(layout.tilesX) + static_cast<size_t>(x);
            unsigned char* data = nullptr;
            int size = 0;
            if (!BakeTile(ctx, g, perTile[at], solidsPerTile[at], s, layout, x, z, &data, &size)) continue;
            // A successful addTile passes the data to the mesh; after a failed one it is still
            // ours to free.
            if (dtStatusFailed(m->mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
        }
    m->CountContents();
    return m;
}

// Writes magic, version, key, mesh parameters, tile count, then each tile as its size and bytes,
// and the checksum last. The part before the tiles takes 52 bytes, so a mesh without tiles gives
// 60. Load reads in this order; a change here needs a new kOurFormat. The mesh must have been
// initialised.
void RecastMesh::Save(uint64_t key, std::vector<uint8_t>& out) const {
    out.clear();
    Writer w(out);
    w.Bytes(kMagic, sizeof kMagic);
    w.Value(FormatVersion());
    w.Value(key);
    const dtNavMeshParams* p = mesh_->getParams();
    w.Bytes(p->orig, sizeof p->orig);
    w.Value(p->tileWidth);
    w.Value(p->tileHeight);
    w.Value(static_cast<int32_t>(p->maxTiles));
    w.Value(static_cast<int32_t>(p->maxPolys));
    const dtNavMesh* m = mesh_;
    // The count stands before the tiles in the file, so the slots are gone through twice, with the
    // same test both times.
    uint32_t count = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (t && t->header && t->dataSize) ++count;
    }
    w.Value(count);
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (!t || !t->header || !t->dataSize) continue;
        w.Value(static_cast<uint32_t>(t->dataSize));
        w.Bytes(t->data, static_cast<size_t>(t->dataSize));
    }
    // Computed before it is appended, so it covers all between the magic and itself, the version
    // and the key included.
    w.Value(Checksum(out.data() + sizeof kMagic, out.size() - sizeof kMagic));
}

// Checks from the outside in: magic, checksum, version, key, header, tiles. The reason is written
// only on failure, and a half-built mesh is then freed by its owner on return.
std::unique_ptr<RecastMesh> RecastMesh::Load(const std::vector<uint8_t>& bytes, uint64_t key, std::string* why) {
    auto fail = [&](const char* reason) {
        *why = reason;
        return std::unique_ptr<RecastMesh>();
    };
    // At least 16 bytes, for magic and checksum; the subtractions below rely on this.
    if (bytes.size() < sizeof kMagic + sizeof(uint64_t) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a navigation mesh file");
    size_t bodyEnd = bytes.size() - sizeof(uint64_t);
    uint64_t stored;
    // Copied, as the checksum may stand at an address unfit for reading a 64-bit number directly.
    std::memcpy(&stored, bytes.data() + bodyEnd, sizeof stored);
    if (stored != Checksum(bytes.data() + sizeof kMagic, bodyEnd - sizeof kMagic)) return fail("checksum mismatch");
    Reader r(bytes.data() + sizeof kMagic, bodyEnd - sizeof kMagic);
    uint32_t format = 0;
    uint64_t fileKey = 0;
    dtNavMeshParams p;
    std::memset(&p, 0, sizeof p);
    int32_t maxTiles = 0, maxPolys = 0;
    uint32_t count = 0;
    if (!r.Value(&format) || !r.Value(&fileKey)) return fail("truncated header");
    if (format != FormatVersion()) return fail("another format version");
    if (fileKey != key) return fail("made for other geometry");
    if (!r.Bytes(p.orig, sizeof p.orig) || !r.Value(&p.tileWidth) || !r.Value(&p.tileHeight) || !r.Value(&maxTiles) ||
        !r.Value(&maxPolys) || !r.Value(&count))
        return fail("truncated header");
    // The negated comparisons also turn away a NaN, for which tileWidth <= 0 would be false.
    if (maxTiles <= 0 || maxPolys <= 0 || count > static_cast<uint32_t>(maxTiles) || !(p.tileWidth > 0) ||
        !(p.tileHeight > 0))
        return fail("implausible header");
    p.maxTiles = maxTiles;
    p.maxPolys = maxPolys;

    std::unique_ptr<RecastMesh> m(new RecastMesh());
    m->mesh_ = dtAllocNavMesh();
    if (!m->mesh_ || dtStatusFailed(m->mesh_->init(&p))) return fail("mesh parameters rejected");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (!r.Value(&size) || size == 0 || size > r.Left()) return fail("truncated tile");
        // Has to come from dtAlloc, because the mesh will release it with dtFree.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) return fail("out of memory");
        // Can't fall short: the size was compared with the bytes left before the allocation.
        r.Bytes(data, size);
        if (dtStatusFailed(m->mesh_->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return fail("tile rejected");
        }
    }
    if (r.Left() != 0) return fail("trailing bytes");
    if (!m->InitQuery()) return fail("query could not be set up");
    m->CountContents();
    return m;
}

// Leaves `nearest` untouched when it returns false. A zero ref means that the search itself worked
// but met no polygon.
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

// ---------------------------------------------------------------- crowd

struct RecastCrowd::Scratch {
    // Buffers kept between calls to spare allocations. Even the const methods write to them, so a
    // result lasts only until the next call that uses them.
    std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kMaxPathPolys);
    // Three floats per point. Flags and refs have one entry per point, and the size of flags is
    // passed as the limit for all three, so the lengths must change together.
    std::vector<float> straight = std::vector<float>((kCorridorPolys + 2) * 3);
    std::vector<unsigned char> flags = std::vector<unsigned char>(kCorridorPolys + 2);
    std::vector<dtPolyRef> refs = std::vector<dtPolyRef>(kCorridorPolys + 2);
};

namespace {

// Fills Detour's parameters, with lower bounds against zero or negative sizes. The ranges grow
// with the bounded radius: 0.4 m gives 4.8 m for neighbours and 12 m for path shortcuts.
dtCrowdAgentParams ToDetour(const CrowdAgentParams& a) {
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof p);
    p.radius = std::max(0.05f, a.radius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.maxAcceleration);
    p.maxSpeed = std::max(0.0f, a.maxSpeed);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = a.separate ? 2 : 0;
    p.updateFlags =
        DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
    if (a.separate) p.updateFlags |= DT_CROWD_SEPARATION;
    // Slot 0 of the avoidance settings and of the filters, the ones that NewCrowd sets up.
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// True also while a path is still being requested or searched for. A velocity target doesn't
// count: such an agent is steered without a path.
bool HasPathState(const dtCrowdAgent* ag) {
    return ag && ag->active && ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
           ag->targetState != DT_CROWDAGENT_TARGET_FAILED && ag->targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

}  // namespace

// Keeps a reference to the mesh, which must outlive the crowd. When no crowd can be made, crowd_
// is null and the other methods do nothing or return an empty result.
RecastCrowd::RecastCrowd(RecastMesh& mesh, int capacity) : mesh_(mesh), scratch_(std::make_unique<Scratch>()) {
    capacity_ = std::max(1, capacity);
    crowd_ = NewCrowd(capacity_);
}

RecastCrowd::~RecastCrowd() { dtFreeCrowd(crowd_); }

dtCrowd* RecastCrowd::NewCrowd(int capacity) const {
    dtCrowd* c = dtAllocCrowd();
    if (!c || !c->init(capacity, kCrowdMaxAgentRadius, mesh_.Mesh())) {
        Log::Error("navigation: the crowd of " + std::to_string(capacity) + " agents could not be set up");
        dtFreeCrowd(c);
        return nullptr;
    }
    // The crowd searches with its own filters, so the rule of the mesh's filter has to be repeated
    // here.
    c->getEditableFilter(0)->setIncludeFlags(kWalkableFlag);
    // A light avoidance: a few rings of sampled velocities keep a thousand agents affordable.
    dtObstacleAvoidanceParams avoid = *c->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    c->setObstacleAvoidanceParams(0, &avoid);
    return c;
}

// Detour can't enlarge a crowd, so the agents move to a new one of twice the capacity. The old
// crowd is replaced only at the end; if the new one can't be made, it stays in use as it was.
void RecastCrowd::Grow() {
    if (!crowd_) return;
    int bigger = capacity_ * 2;
    dtCrowd* fresh = NewCrowd(bigger);
    if (!fresh) return;
    // Agents are added in index order so that each keeps its index; free slots get a stand-in
    // that is taken off again afterwards.
    std::vector<int> standIns;
    for (int i = 0; i < capacity_; ++i) {
        const dtCrowdAgent* old = crowd_->getAgent(i);
        float origin[3] = {0, 0, 0};
        int j = old->active ? fresh->addAgent(old->npos, &old->params) : fresh->addAgent(origin, &old->params);
        if (j != i) Log::Error("navigation: an agent changed its slot while the crowd grew");
        if (!old->active) {
            standIns.push_back(j);
            continue;
        }
        dtCrowdAgent* ag = fresh->getEditableAgent(j);
        if (!ag) continue;
        // addAgent starts with a corridor of a single polygon; the old path is put back, so the
        // agent walks on without a new search.
        if (old->corridor.getPathCount() > 0)
            ag->corridor.setCorridor(old->corridor.getTarget(), old->corridor.getPath(), old->corridor.getPathCount());
        ag->partial = old->partial;
        ag->targetRef = old->targetRef;
        dtVcopy(ag->targetPos, old->targetPos);
        ag->targetReplan = old->targetReplan;
        ag->targetReplanTime = old->targetReplanTime;
        // The old reference belongs to the queue of the crowd about to be freed.
        ag->targetPathqRef = DT_PATHQ_INVALID;
        // A search waiting in the old crowd's queue starts again in the new one.
        ag->targetState = old->targetState;
        if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) ag->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
        dtVcopy(ag->vel, old->vel);
        dtVcopy(ag->dvel, old->dvel);
        dtVcopy(ag->nvel, old->nvel);
        ag->desiredSpeed = old->desiredSpeed;
    }
    // Only after the last agent is in: a slot freed earlier would be taken by the next one added.
    for (int j : standIns) fresh->removeAgent(j);
    dtFreeCrowd(crowd_);
    crowd_ = fresh;
    capacity_ = bigger;
}

// Snaps the position to the mesh and returns the agent's index, or -1 when there is no crowd, no
// mesh close by or no room. The index stays valid until Remove, also when the crowd grows.
int RecastCrowd::Add(Vector3 position, const CrowdAgentParams& params) {
    if (!crowd_) return -1;
    Vector3 snapped;
    if (!mesh_.NearestPoint(position, {kPlaceExtents[0], kPlaceExtents[1], kPlaceExtents[2]}, &snapped)) return -1;
    float at[3];
    Copy(snapped, at);
    dtCrowdAgentParams p = ToDetour(params);
    int index = crowd_->addAgent(at, &p);
    // A negative index means that all slots are taken. If Grow fails too, the second attempt is
    // refused in the same way.
    if (index < 0) {
        Grow();
        index = crowd_->addAgent(at, &p);
    }
    if (index < 0) return -1;
    // The crowd found no polygon under the agent but gave it a slot all the same; it is taken out
    // again, so the slot isn't lost.
    if (crowd_->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
        crowd_->removeAgent(index);
        return -1;
    }
    ++count_;
    return index;
}

void RecastCrowd::Remove(int index) {
    // The test for an active agent keeps a second Remove of the same index from lowering the count
    // twice.
    if (!crowd_ || index < 0 || index >= capacity_ || !crowd_->getAgent(index)->active) return;
    crowd_->removeAgent(index);
    --count_;
}

void RecastCrowd::SetParams(int index, const CrowdAgentParams& params) {
    if (!crowd_ || index < 0 || index >= capacity_) return;
    dtCrowdAgentParams p = ToDetour(params);
    crowd_->updateAgentParameters(index, &p);
}

// Plans the whole path at once with the mesh's query and writes it into the agent, instead of
// waiting for the crowd's search queue. Until the path is found the agent isn't touched, so a
// false return leaves its earlier target in place.
bool RecastCrowd::SetTarget(int index, Vector3 target) {
    if (!crowd_ || index < 0 || index >= capacity_) return false;
    dtCrowdAgent* ag = crowd_->getEditableAgent(index);
    if (!ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING || !ag->corridor.getFirstPoly()) return false;
    dtNavMeshQuery* q = mesh_.Query();
    const dtQueryFilter* filter = &mesh_.Filter();
    // The nearest mesh point, looking farther out when there is none close by.
    float t[3], goal[3];
    Copy(target, t);
    dtPolyRef goalRef = 0;
    // The first box that meets a polygon wins, so a near point isn't passed over for a wider
    // search. The height is at least 4 m: the boxes reach (2, 4, 2), (8, 8, 8) and (32, 32, 32).
    for (float reach : {2.0f, 8.0f, 32.0f}) {
        float extents[3] = {reach, std::max(4.0f, reach), reach};
        if (!dtStatusFailed(q->findNearestPoly(t, extents, filter, &goalRef, goal)) && goalRef) break;
        goalRef = 0;
    }
    if (!goalRef) return false;

    dtPolyRef* path = scratch_->path.data();
    int count = 0;
    dtStatus status =
        q->findPath(ag->corridor.getFirstPoly(), goalRef, ag->npos, goal, filter, path, &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    // Detour reports success for a path that stops short, so the last polygon tells. That also
    // happens when the search runs out of nodes or the path out of its 2048 entries.
    bool partial = path[count - 1] != goalRef;
    if (partial) {
        // Unreachable: aim at the nearest point of the last polygon reached.
        float nearest[3];
        if (dtStatusFailed(q->closestPointOnPoly(path[count - 1], goal, nearest, nullptr))) return false;
        dtVcopy(goal, nearest);
        goalRef = path[count - 1];
    }
    float corridorEnd[3];
    dtVcopy(corridorEnd, goal);
    // Of a path of 300 polygons the first 256 are kept, and corridorEnd is the point of the last
    // kept one nearest to the goal. targetRef still names the real goal; RemainingDistance and
    // LookAheadDistance detect the cut by that difference.
    if (count > kCorridorPolys) {
        // Longer than a corridor holds: walk to its end; the crowd plans on from there.
        count = kCorridorPolys;
        q->closestPointOnPoly(path[count - 1], goal, corridorEnd, nullptr);
    }
    ag->corridor.setCorridor(corridorEnd, path, count);
    // The walls stored around the agent came from its earlier corridor; clearing them makes the
    // crowd collect them anew.
    ag->boundary.reset();
    ag->partial = partial;
    ag->targetRef = goalRef;
    dtVcopy(ag->targetPos, goal);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    // Marks the path as ready, so the crowd follows it and doesn't put in a search of its own. Set
    // after the corridor and target it vouches for.
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    return true;
}

void RecastCrowd::ClearTarget(int index) {
    if (!crowd_ || index < 0 || index >= capacity_) return;
    dtCrowdAgent* ag = crowd_->getEditableAgent(index);
    if (!ag->active) return;
    // Only drops the target. The corridor and the corners of the last update would remain, so they
    // are cut back below to the polygon the agent stands on.
    crowd_->resetMoveTarget(index);
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
    ag->ncorners = 0;
    ag->partial = false;
}

bool RecastCrowd::HasPath(int index) const {
    if (!crowd_ || index < 0 || index >= capacity_) return false;
    return HasPathState(crowd_->getAgent(index));
}

void RecastCrowd::Update(float seconds) {
    // A zero or negative step, as in a paused game, is skipped.
    if (crowd_ && seconds > 0) crowd_->update(seconds, nullptr);
}

Vector3 RecastCrowd::Position(int index) const {
    if (!crowd_ || index < 0 || index >= capacity_) return {};
    return ToVector(crowd_->getAgent(index)->npos);
}

Vector3 RecastCrowd::Velocity(int index) const {
    if (!crowd_ || index < 0 || index >= capacity_) return {};
    return ToVector(crowd_->getAgent(index)->vel);
}

// Pulls the corridor straight and adds up its legs from the agent's position: points at (0, 0, 0),
// (3, 0, 0) and (3, 0, 4) give 3 + 4 = 7. Without a path the result is 0, which alone doesn't mean
// arrival.
float RecastCrowd::RemainingDistance(int index) const {
    if (!HasPath(index)) return 0;
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    int n = 0;
    Scratch& s = *scratch_;
    dtStatus status = mesh_.Query()->findStraightPath(
        ag->corridor.getPos(), ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
        s.straight.data(), s.flags.data(), s.refs.data(), &n, static_cast<int>(s.flags.size()));
    // No straight path to measure: the direct line is a lower bound.
    if (dtStatusFailed(status) || n == 0) return dtVdist(ag->npos, ag->targetPos);
    float d = dtVdist(ag->npos, &s.straight[0]);
    for (int i = 1; i < n; ++i) d += dtVdist(&s.straight[static_cast<size_t>(i - 1) * 3], &s.straight[static_cast<size_t>(i) * 3]);
    // A path longer than the corridor: the rest is at least the straight line on to the goal.
    if (ag->corridor.getLastPoly() != ag->targetRef) d += dtVdist(ag->corridor.getTarget(), ag->targetPos);
    return d;
}

// Adds up the corners that the crowd found in its last update, with no query, so it costs less
// than RemainingDistance but sees only a few corners ahead. `whole` tells whether the sum reaches
// the end of the path; if not, the true distance is longer.
float RecastCrowd::LookAheadDistance(int index, bool* whole) const {
    *whole = true;
    if (!HasPath(index)) return 0;
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    // While a search is pending, or when the corridor was cut short, its end isn't the goal, so no
    // distance is given and `whole` is false.
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getLastPoly() != ag->targetRef) {
        *whole = false;
        return 0;
    }
    if (ag->ncorners == 0) return dtVdist(ag->npos, ag->corridor.getTarget());
    float d = 0;
    const float* prev = ag->npos;
    // The corner vertices are packed, three floats each; every leg starts where the one before
    // ended.
    for (int i = 0; i < ag->ncorners; ++i) {
        d += dtVdist(prev, &ag->cornerVerts[i * 3]);
        prev = &ag->cornerVerts[i * 3];
    }
    *whole = (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
    return d;
}

// Lists the agent's position and then the turns up to the corridor's end, for a cut path not the
// goal itself. An agent without a path gives one point, a free slot or bad index none.
void RecastCrowd::Corners(int index, std::vector<Vector3>& out) const {
    out.clear();
    if (!crowd_ || index < 0 || index >= capacity_) return;
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    if (!ag->active) return;
    if (!HasPath(index)) {
        out.push_back(ToVector(ag->npos));
        return;
    }
    int n = 0;
    Scratch& s = *scratch_;
    dtStatus status = mesh_.Query()->findStraightPath(
        ag->corridor.getPos(), ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
        s.straight.data(), s.flags.data(), s.refs.data(), &n, static_cast<int>(s.flags.size()));
    out.push_back(ToVector(ag->npos));
    if (dtStatusFailed(status)) return;
    // Starts at 1, since point 0 is the corridor's start, for which the agent's own position
    // already stands.
    for (int i = 1; i < n; ++i) out.push_back(ToVector(&s.straight[static_cast<size_t>(i) * 3]));
}

}  // namespace bh
