// Baking: Recast turns the level's walkable triangles and solid boxes into Detour tiles.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/navigation/recast/recast_common.h"
#include "platform/navigation/recast/recast_mesh.h"

namespace bh {

using namespace recast;

namespace {

// The smallest number of bits whose range covers n values, rounding up: 1 gives 0, 49 gives 6 (64
// values).
int BitsFor(unsigned n) {
    int bits = 0;
    while ((1u << bits) < n) ++bits;
    return bits;
}

// Recast reports its failures through a context; they become error lines.
class BakeContext : public rcContext {
public:
    // True switches on the context's logging, without which doLog would not be called.
    BakeContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        // Recast's warnings and progress messages are dropped here.
        if (category == RC_LOG_ERROR) Log::Error("navigation: " + std::string(message, static_cast<size_t>(length)));
    }
};

// Ties a Recast free function to unique_ptr, so the many early returns in BakeTile release
// whatever was allocated up to that point.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

struct TileLayout {
    float originX = 0, originZ = 0;
    float tileWorld = 0;  // metres along a tile's side
    int tileCells = 0;
    int tilesX = 1, tilesZ = 1;
    int tileBits = 0, polyBits = 0;
};

// Chooses the tile grid over the geometry's footprint, and how a polygon reference's bits are
// split between tile and polygon. With 64 cells of 0.25 m a tile is 16 m wide; a level 100 m by
// 100 m then takes 7 by 7 tiles, 49 in all, which needs 6 tile bits and leaves 16 polygon bits.
TileLayout LayOut(const NavGeometry& g, const NavBakeSettings& s) {
    TileLayout l;
    l.originX = g.min.x;
    l.originZ = g.min.z;
    l.tileCells = std::max(16, s.tileSize);
    for (;;) {
        l.tileWorld = static_cast<float>(l.tileCells) * s.cellSize;
        // At least one tile along each side, even when the geometry has no extent.
        l.tilesX = std::max(1, static_cast<int>(std::ceil((g.max.x - g.min.x) / l.tileWorld)));
        l.tilesZ = std::max(1, static_cast<int>(std::ceil((g.max.z - g.min.z) / l.tileWorld)));
        l.tileBits = BitsFor(static_cast<unsigned>(l.tilesX) * static_cast<unsigned>(l.tilesZ));
        // Doubling the tile side cuts the tile count to about a quarter per round. The second test
        // ends the loop at 4096 cells or more, whether or not the count fits by then.
        if (l.tileBits <= kMaxTileBits || l.tileCells >= 4096) break;
        l.tileCells *= 2;  // a huge level: fewer, larger tiles
    }
    // Tile and polygon bits share a fixed 22, so a level with more tiles allows fewer polygons in
    // each. Bake sizes the mesh from both numbers, and BakeTile checks its polygon count against
    // this one.
    l.polyBits = 22 - l.tileBits;
    return l;
}

// Fills the inside of a solid box in the heightfield, column by column at cell centres. The
// fill has no walkable area of its own; where its top meets a walkable top face, Recast's span
// merge keeps the face's area.
void FillSolid(rcContext& ctx, const NavSolid& solid, const rcConfig& cfg, rcHeightfield& hf) {
    // The axes are half extents: a point of the box is origin + u0*a + u1*b + u2*c with each u
    // between -1 and 1. That is why the inverse matrix below turns a world offset straight into
    // the three u values.
    const Vector3 &a = solid.axes[0], &b = solid.axes[1], &c = solid.axes[2];
    float det = Dot(a, Cross(b, c));
    if (std::fabs(det) < 1e-9f) return;  // flat: its faces are all there is
    // Rows of the inverse of the matrix whose columns are the axes.
    const Vector3 rows[3] = {Cross(b, c) / det, Cross(c, a) / det, Cross(a, b) / det};
    // Half the width of the box's bounds along x, however it is rotated; reachZ is the same along
    // z. They limit the columns visited, and the clamps below keep those inside the tile's grid.
    float reachX = std::fabs(a.x) + std::fabs(b.x) + std::fabs(c.x);
    float reachZ = std::fabs(a.z) + std::fabs(b.z) + std::fabs(c.z);
    int x0 = std::max(0, static_cast<int>(std::floor((solid.origin.x - reachX - cfg.bmin[0]) / cfg.cs)));
    int x1 = std::min(cfg.width - 1, static_cast<int>(std::floor((solid.origin.x + reachX - cfg.bmin[0]) / cfg.cs)));
    int z0 = std::max(0, static_cast<int>(std::floor((solid.origin.z - reachZ - cfg.bmin[2]) / cfg.cs)));
    int z1 = std::min(cfg.height - 1, static_cast<int>(std::floor((solid.origin.z + reachZ - cfg.bmin[2]) / cfg.cs)));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            // The y part is minus the origin's height, so the parameter t along the vertical line
            // is the world height itself and lo and hi come out in world metres.
            Vector3 rel{cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs - solid.origin.x, -solid.origin.y,
                        cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs - solid.origin.z};
            // The vertical line through the cell centre meets the box where every |u| <= 1.
            float lo = -1e30f, hi = 1e30f;
            bool inside = true;
            for (const Vector3& r : rows) {
                float u0 = Dot(r, rel), du = r.y;
                // The line runs parallel to this pair of faces. It is either between them at every
                // height or at none, and dividing by du would be meaningless.
                if (std::fabs(du) < 1e-12f) {
                    if (std::fabs(u0) > 1) inside = false;
                    continue;
                }
                // Heights where the line crosses the two faces at u = -1 and u = 1. An upright box
                // centred at y 3 with half height 2 has du 0.5 and u0 -1.5, giving 1 and 5. The
                // min and max below handle a negative du, which swaps the two.
                float t1 = (-1 - u0) / du, t2 = (1 - u0) / du;
                lo = std::max(lo, std::min(t1, t2));
                hi = std::min(hi, std::max(t1, t2));
            }
            // Skips columns that miss the box, or where the box is wholly below or above the
            // tile's height range.
            if (!inside || lo > hi || hi < cfg.bmin[1] || lo > cfg.bmax[1]) continue;
            // Rounds outwards to whole cells: with 0.25 m cells above a floor at 0, heights 1.1 to
            // 1.6 become cells 4 to 7. The clamp on smax keeps the span at least one cell thick.
            int smin = Clamp(static_cast<int>(std::floor((lo - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT - 1);
            int smax = Clamp(static_cast<int>(std::ceil((hi - cfg.bmin[1]) / cfg.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
            // walkableClimb is the merge threshold: where two spans' tops differ by no more than
            // this many cells, the merged span keeps the higher area value, so a walkable face
            // wins over this null fill.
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
    // Solids alone add no walkable area, so a tile without triangles is skipped before anything is
    // allocated.
    if (tileTris.empty()) return false;

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Metres become cells on the cautious side: height and radius round up, climb rounds down.
    // With 0.25 m cells, 1.8 m of height becomes 8 cells and 0.4 m of climb becomes 1.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
    cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentClimb / s.cellHeight)));
    cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / s.cellSize)));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = s.maxEdgeError;
    // Square metres to a number of cells: 2 m² at a cell size of 0.25 m is 32 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = layout.tileCells;
    // The tile is built with a margin of its neighbours' ground, so that erosion and region
    // building see past its edge and do not treat it as a wall. A radius of 2 cells gives a border
    // of 5, and a 64 cell tile is rasterized 74 cells wide. Bake computes the same margin in
    // metres when it hands out triangles; the two must agree.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Recast takes 0 as no height sampling inside polygons; distances under about a cell are
    // turned into that.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f * s.cellSize ? 0 : s.detailSampleDistance;
    cfg.detailSampleMaxError = s.detailMaxError;
    float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = layout.originX + static_cast<float>(tx) * layout.tileWorld - border;
    // Every tile uses the level's whole height range, so cell heights count from the same base and
    // edges of neighbouring tiles line up.
    cfg.bmin[1] = g.min.y;
    cfg.bmin[2] = layout.originZ + static_cast<float>(tz) * layout.tileWorld - border;
    cfg.bmax[0] = layout.originX + static_cast<float>(tx + 1) * layout.tileWorld + border;
    cfg.bmax[1] = g.max.y;
    cfg.bmax[2] = layout.originZ + static_cast<float>(tz + 1) * layout.tileWorld + border;
    // A perfectly flat level would otherwise give a heightfield with no height at all.
    if (cfg.bmax[1] - cfg.bmin[1] < cfg.ch) cfg.bmax[1] = cfg.bmin[1] + cfg.ch;

    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    std::vector<int> tris;
    tris.reserve(tileTris.size() * 3);
    // Only the index list is cut down to this tile; the indices still point into the level's full
    // vertex array.
    for (int t : tileTris)
        for (int k = 0; k < 3; ++k) tris.push_back(g.tris[static_cast<size_t>(t) * 3 + static_cast<size_t>(k)]);
    int nt = static_cast<int>(tileTris.size());
    // Recast marks just the triangles within the slope limit, so the rest must start out as not
    // walkable.
    std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), g.VertexCount(), tris.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), g.VertexCount(), tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return false;
    // The solids go in after the triangles and before the filters, which judge headroom from the
    // gaps between spans. With faces alone, the floor inside a 4 m high box would look like a room
    // that a 2 m agent fits in.
    for (int i : tileSolids) FillSolid(ctx, g.solids[static_cast<size_t>(i)], cfg, *solid);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
    // The compact form now holds what the later steps need, so the larger heightfield is freed
    // early.
    solid.reset();
    // Moves the walkable edge in by the agent's radius, so a path for the agent's centre keeps its
    // body clear of walls. It has to come before the distance field and regions, which are built
    // from what is left.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    ContoursPtr cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
    // No contours means no walkable region survived, which is an ordinary empty tile and not
    // logged.
    if (cset->nconts == 0) return false;
    PolyMeshPtr pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    if (pmesh->npolys == 0) return false;
    // Detour's vertex indices are 16 bits wide, and a polygon's index has to fit the layout's
    // polyBits. A tile over either limit is dropped and the bake goes on without it.
    if (pmesh->nverts >= 0xffff || pmesh->npolys > (1 << layout.polyBits)) {
        Log::Error("navigation: tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ") has " +
                   std::to_string(pmesh->npolys) + " polygons, more than a tile can hold; it is left out");
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
        // The flag is taken from Recast's area value, so this must run before the next line
        // replaces that value.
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
    // These three are in metres, unlike the cell counts in cfg.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    // The mesh's own bounds, not cfg's: Recast has already taken the border off them while
    // building the contours.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    // On success Detour allocates the block and the caller owns it.
    if (!dtCreateNavMeshData(&p, data, size)) {
        Log::Error("navigation: tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ") could not be stored");
        return false;
    }
    return true;
}

}  // namespace

// Returns a mesh object in every case: without tiles when the setup fails or the geometry is
// empty, and with holes where single tiles could not be built or added.
std::unique_ptr<RecastMesh> RecastMesh::Bake(const NavGeometry& g, const NavBakeSettings& settings) {
    std::unique_ptr<RecastMesh> m(new RecastMesh());
    m->mesh_ = dtAllocNavMesh();
    NavBakeSettings s = settings;
    // Both sizes are divisors further on, so zero or negative settings are raised to a centimetre.
    s.cellSize = std::max(0.01f, s.cellSize);
    s.cellHeight = std::max(0.01f, s.cellHeight);
    TileLayout layout = LayOut(g, s);

    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    // The origin and tile size must match those BakeTile derives its bounds from, or tiles would
    // sit at the wrong grid position.
    params.orig[0] = layout.originX;
    params.orig[1] = g.min.y;
    params.orig[2] = layout.originZ;
    params.tileWidth = layout.tileWorld;
    params.tileHeight = layout.tileWorld;
    params.maxTiles = 1 << layout.tileBits;
    params.maxPolys = 1 << layout.polyBits;
    if (!m->mesh_ || dtStatusFailed(m->mesh_->init(&params)) || !m->InitQuery()) {
        Log::Error("navigation: the navigation mesh could not be set up");
        return m;
    }
    if (g.Empty()) return m;

    // Each triangle goes to every tile its footprint (grown by the tile border) touches.
    std::vector<std::vector<int>> perTile(static_cast<size_t>(layout.tilesX) * static_cast<size_t>(layout.tilesZ));
    float border = (std::ceil(s.agentRadius / s.cellSize) + 3) * s.cellSize;
    // The clamp matters at the far edge: in a level 32 m long with 16 m tiles, a point at 32 gives
    // index 2 and is put in the last tile, 1.
    auto tileOf = [&](float v, float origin, int count) {
        return Clamp(static_cast<int>(std::floor((v - origin) / layout.tileWorld)), 0, count - 1);
    };
    for (int t = 0; t < g.TriangleCount(); ++t) {
        float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v =
                &g.verts[static_cast<size_t>(g.tris[static_cast<size_t>(t) * 3 + static_cast<size_t>(k)]) * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
        // With 16 m tiles and a 1.25 m border, a triangle from x 15 to 15.5 reaches 16.75 and so
        // goes to tiles 0 and 1.
        int x0 = tileOf(minX - border, layout.originX, layout.tilesX),
            x1 = tileOf(maxX + border, layout.originX, layout.tilesX);
        int z0 = tileOf(minZ - border, layout.originZ, layout.tilesZ),
            z1 = tileOf(maxZ + border, layout.originZ, layout.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                perTile[static_cast<size_t>(z) * static_cast<size_t>(layout.tilesX) + static_cast<size_t>(x)].push_back(
                    t);
    }

    std::vector<std::vector<int>> solidsPerTile(perTile.size());
    for (size_t i = 0; i < g.solids.size(); ++i) {
        const NavSolid& solid = g.solids[i];
        // The reach starts at the border and adds the box's half widths, so solids are spread over
        // tiles by the same margin as triangles.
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
            size_t at = static_cast<size_t>(z) * static_cast<size_t>(layout.tilesX) + static_cast<size_t>(x);
            unsigned char* data = nullptr;
            int size = 0;
            if (!BakeTile(ctx, g, perTile[at], solidsPerTile[at], s, layout, x, z, &data, &size)) continue;
            // With this flag the mesh takes over the data, but only when the tile is accepted; a
            // rejected block must be freed here.
            if (dtStatusFailed(m->mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
        }
    m->CountContents();
    return m;
}

}  // namespace bh
