/*
 * Keeps ground heights in one row-major array and answers height, normal and ray queries on the
 * two triangles of each cell. A query turns local x and z into fractional grid coordinates, picks
 * a cell, then picks its half by whether fx + fz passes 1. HeightAt, NormalAt and Raycast must
 * share that diagonal, or they would disagree about the surface. The Add methods and SetFromGrey
 * visit every sample and write through Set, while Smooth fills a second array and swaps it in.
 * Reads through At clamp to the border, which edge normals and smoothing depend on.
 */
#include "platform/core/height_field.h"

#include <cmath>
#include <limits>

namespace bh {
namespace {

// Ray against triangle (a, b, c) from its upper side only (Cross(b - a, c - a) is the up side).
bool RayTriangle(Vector3 o, Vector3 d, Vector3 a, Vector3 b, Vector3 c, float* t) {
    Vector3 e1 = b - a, e2 = c - a;
    Vector3 n = Cross(e1, e2);
    // det below equals -Dot(d, n), so it is positive once this test has passed. The check on it
    // then only drops rays nearly parallel to the triangle, where 1 / det would blow up.
    if (Dot(d, n) >= 0) return false;  // parallel, or meeting the underside
    Vector3 p = Cross(d, e2);
    float det = Dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Vector3 s = o - a;
    float u = Dot(s, p) * inv;
    const float eps = 1e-5f;
    // u and v are the hit's weights along e1 and e2. The slack makes neighbouring triangles
    // overlap a little, so rounding cannot let a ray slip through their shared edge.
    if (u < -eps || u > 1 + eps) return false;
    Vector3 q = Cross(s, e1);
    float v = Dot(d, q) * inv;
    if (v < -eps || u + v > 1 + eps) return false;
    float hit = Dot(e2, q) * inv;
    if (hit < 0) return false;
    *t = hit;
    return true;
}

// Unsigned arithmetic wraps by definition and a negative x or z converts to a fixed value, so the
// same seed and lattice point give the same bits on every run.
uint32_t Hash(uint32_t seed, int x, int z) {
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(z) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in -1..1 with features one unit apart.
float ValueNoise(uint32_t seed, float x, float z) {
    // floor, not a plain cast, keeps fx in 0..1 for negative positions: x = -0.25 gives x0 = -1
    // and fx = 0.75.
    int x0 = static_cast<int>(std::floor(x)), z0 = static_cast<int>(std::floor(z));
    float fx = x - static_cast<float>(x0), fz = z - static_cast<float>(z0);
    auto corner = [&](int dx, int dz) {
        // The low 16 bits map onto the full range: 0 gives -1 and 65535 gives 65535 / 32767.5 - 1
        // = 1.
        return static_cast<float>(Hash(seed, x0 + dx, z0 + dz) & 0xFFFFu) / 32767.5f - 1.0f;
    };
    // These weights have zero slope at 0 and 1, so the noise shows no crease where two lattice
    // squares meet.
    float sx = fx * fx * (3 - 2 * fx), sz = fz * fz * (3 - 2 * fz);
    float a = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    float b = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return a + (b - a) * sz;
}

// e0 and e1 must differ. AddTrench passes edges 2 * side apart, which its width check keeps above
// zero.
float SmoothStep(float e0, float e1, float v) {
    float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

}  // namespace

// At least two samples a side keeps the divisor in CellX and CellZ at 1 or more. heights_ is
// declared last, so the clamped counts are already set when it is sized from them.
HeightField::HeightField(int columns, int rows, float sizeX, float sizeZ)
    : columns_(Clamp(columns, 2, kMaxSamples)),
      rows_(Clamp(rows, 2, kMaxSamples)),
      sizeX_(std::isfinite(sizeX) ? std::max(sizeX, 0.01f) : 1.0f),
      sizeZ_(std::isfinite(sizeZ) ? std::max(sizeZ, 0.01f) : 1.0f),
      heights_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0.0f) {}

// An outside index reads the nearest border sample. The empty test comes first because with no
// columns the clamp range would be 0..-1.
float HeightField::At(int c, int r) const {
    if (heights_.empty()) return 0;
    c = Clamp(c, 0, columns_ - 1);
    r = Clamp(r, 0, rows_ - 1);
    return heights_[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)];
}

// Unlike At, an index outside the grid is ignored, not clamped, so a shape reaching past the
// border does not pile up on it. Non-finite heights are dropped and the old value stays.
void HeightField::Set(int c, int r, float height) {
    if (c < 0 || r < 0 || c >= columns_ || r >= rows_ || !std::isfinite(height)) return;
    heights_[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)] = height;
}

// Scans the whole grid on each call; nothing is cached, so edits need no bookkeeping. Raycast pays
// for this scan and the one in MaxHeight on every ray.
float HeightField::MinHeight() const {
    float m = heights_.empty() ? 0 : std::numeric_limits<float>::infinity();
    for (float h : heights_) m = std::min(m, h);
    return m;
}

float HeightField::MaxHeight() const {
    float m = heights_.empty() ? 0 : -std::numeric_limits<float>::infinity();
    for (float h : heights_) m = std::max(m, h);
    return m;
}

// Five columns over 8 m give cells of 2 m, so column 0 lies at x = -4 and column 4 at x = 4.
Vector3 HeightField::SamplePosition(int c, int r) const {
    return {-sizeX_ * 0.5f + static_cast<float>(c) * CellX(), At(c, r),
            -sizeZ_ * 0.5f + static_cast<float>(r) * CellZ()};
}

float HeightField::HeightAt(float x, float z) const {
    if (heights_.empty()) return 0;
    float gx = Clamp(GridX(x), 0.0f, static_cast<float>(columns_ - 1));
    float gz = Clamp(GridZ(z), 0.0f, static_cast<float>(rows_ - 1));
    // A point on the last column or row is given to the last cell with a fraction of 1, so c + 1
    // and r + 1 stay inside the grid.
    int c = std::min(static_cast<int>(gx), columns_ - 2), r = std::min(static_cast<int>(gz), rows_ - 2);
    float fx = gx - static_cast<float>(c), fz = gz - static_cast<float>(r);
    float h00 = At(c, r), h10 = At(c + 1, r), h01 = At(c, r + 1), h11 = At(c + 1, r + 1);
    // Each half is a plane through three corners. With h00 = 0, h10 = 1, h01 = 2, h11 = 5 and fx =
    // fz = 0.75, the far half gives 5 + 0.25 * (2 - 5) + 0.25 * (1 - 5) = 3.25. Both formulas
    // agree along the diagonal.
    if (fx + fz <= 1) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
}

Vector3 HeightField::NormalAt(float x, float z) const {
    if (heights_.empty()) return Vector3::Up();
    float gx = Clamp(GridX(x), 0.0f, static_cast<float>(columns_ - 1));
    float gz = Clamp(GridZ(z), 0.0f, static_cast<float>(rows_ - 1));
    int c = std::min(static_cast<int>(gx), columns_ - 2), r = std::min(static_cast<int>(gz), rows_ - 2);
    float fx = gx - static_cast<float>(c), fz = gz - static_cast<float>(r);
    Vector3 p00 = SamplePosition(c, r), p10 = SamplePosition(c + 1, r), p01 = SamplePosition(c, r + 1),
            p11 = SamplePosition(c + 1, r + 1);
    // The normal is constant over a triangle and jumps at its edges. The operand order makes y
    // positive; swapping the operands would point it down.
    Vector3 n = fx + fz <= 1 ? Cross(p01 - p00, p10 - p00) : Cross(p01 - p10, p11 - p10);
    return n.Normalized();
}

// Central differences over the neighbours that exist: the divisor counts two cells inside the grid
// and one at a border, where At returns the sample itself for the missing side. Heights 1 and 3
// across 2 m cells give a slope of 2 / 4 = 0.5.
Vector3 HeightField::SampleNormal(int c, int r) const {
    float dx = (At(c + 1, r) - At(c - 1, r)) / (CellX() * static_cast<float>((c > 0) + (c < columns_ - 1)));
    float dz = (At(c, r + 1) - At(c, r - 1)) / (CellZ() * static_cast<float>((r > 0) + (r < rows_ - 1)));
    return Vector3{-dx, 1, -dz}.Normalized();
}

bool HeightField::Raycast(Vector3 o, Vector3 d, float maxT, float* t, Vector3* normal) const {
    // Written as a negation so that a NaN maxT is refused too.
    if (heights_.empty() || !(maxT >= 0)) return false;
    // Clip the ray to the box around the field.
    float lo[3] = {-sizeX_ * 0.5f, MinHeight() - 1e-3f, -sizeZ_ * 0.5f};
    // The small margin gives a perfectly flat field a box with some thickness.
    float hi[3] = {sizeX_ * 0.5f, MaxHeight() + 1e-3f, sizeZ_ * 0.5f};
    float oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z};
    float t0 = 0, t1 = maxT;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so it either lies between them
        // all the way or misses. Dividing by dc here could give NaN.
        if (std::fabs(dc[i]) < 1e-12f) {
            if (oc[i] < lo[i] || oc[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - oc[i]) / dc[i], b = (hi[i] - oc[i]) / dc[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    // Walk the cells the ray crosses, nearest first (grid units along x and z).
    Vector3 start = o + d * t0;
    float gx = GridX(start.x), gz = GridZ(start.z);
    // The start may lie exactly on the far border or just outside through rounding; clamping puts
    // it in a real cell.
    int c = Clamp(static_cast<int>(std::floor(gx)), 0, columns_ - 2);
    int r = Clamp(static_cast<int>(std::floor(gz)), 0, rows_ - 2);
    float dgx = d.x / CellX(), dgz = d.z / CellZ();
    const float inf = std::numeric_limits<float>::infinity();
    int stepC = dgx > 0 ? 1 : -1, stepR = dgz > 0 ? 1 : -1;
    // nextX and nextZ are the ray's t at the next column and row line. With gx = 2.25 and dgx =
    // 0.5 the next line is 3, reached at t0 + 1.5, and later ones follow every 2. An axis without
    // movement gets infinity and is never stepped.
    float nextX = dgx != 0 ? t0 + ((static_cast<float>(c + (dgx > 0)) - gx) / dgx) : inf;
    float nextZ = dgz != 0 ? t0 + ((static_cast<float>(r + (dgz > 0)) - gz) / dgz) : inf;
    float deltaX = dgx != 0 ? std::fabs(1 / dgx) : inf, deltaZ = dgz != 0 ? std::fabs(1 / dgz) : inf;
    // The step directions are fixed, so a walk across the grid takes fewer steps than this bound;
    // it stops the loop if rounding spoils the comparisons.
    for (int guard = 0; guard < columns_ + rows_ + 2; ++guard) {
        Vector3 p00 = SamplePosition(c, r), p10 = SamplePosition(c + 1, r), p01 = SamplePosition(c, r + 1),
                p11 = SamplePosition(c + 1, r + 1);
        float best = inf, hit;
        Vector3 n;
        // Tested from the original o, not from start, so hit is already the distance the caller
        // wants. A ray can meet both halves of a cell, hence the nearer one is kept.
        if (RayTriangle(o, d, p00, p01, p10, &hit) && hit < best) {
            best = hit;
            n = Cross(p01 - p00, p10 - p00);
        }
        if (RayTriangle(o, d, p10, p01, p11, &hit) && hit < best) {
            best = hit;
            n = Cross(p01 - p10, p11 - p10);
        }
        if (best <= maxT && best >= t0 - 1e-4f) {
            *t = std::max(best, 0.0f);
            *normal = n.Normalized();
            return true;
        }
        float exit = std::min(nextX, nextZ);
        // The ray leaves the box or reaches maxT before the next grid line. A vertical ray ends
        // here after one cell, as both next values are infinite.
        if (exit > t1) return false;
        if (nextX < nextZ) {
            c += stepC;
            nextX += deltaX;
        } else {
            r += stepR;
            nextZ += deltaZ;
        }
        if (c < 0 || r < 0 || c > columns_ - 2 || r > rows_ - 2) return false;
    }
    return false;
}

void HeightField::AddHill(float x, float z, float radius, float height) {
    if (!(radius > 0) || !std::isfinite(height)) return;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            Vector3 p = SamplePosition(c, r);
            float dist = std::sqrt((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z));
            if (dist >= radius) continue;
            // A raised cosine: 1 at the centre, 0.5 at half the radius and 0 at the radius, flat
            // at both ends so the hill has no peak or crease. Overlapping hills add up.
            float k = 0.5f + 0.5f * std::cos(dist / radius * kPi);
            Set(c, r, At(c, r) + height * k);
        }
}

void HeightField::AddCrater(float x, float z, float radius, float depth) {
    if (!(radius > 0) || !std::isfinite(depth)) return;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            Vector3 p = SamplePosition(c, r);
            float u = std::sqrt((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z)) / radius;
            // u is the distance in radii. At 1.6 the rim is down to 0.35 * exp(-6), under a
            // thousandth of depth, so stopping here leaves no visible step.
            if (u >= 1.6f) continue;
            float bowl = u < 1 ? -depth * (1 - u * u) : 0;
            float rim = depth * 0.35f * std::exp(-((u - 1) * (u - 1)) / 0.06f);
            Set(c, r, At(c, r) + bowl + rim);
        }
}

void HeightField::AddTrench(float x0, float z0, float x1, float z1, float width, float depth) {
    if (!(width > 0) || !std::isfinite(depth)) return;
    float ax = x1 - x0, az = z1 - z0;
    float len2 = ax * ax + az * az;
    // The walls are centred on half the width. A width of 2 gives half = 1 and side = 0.4: full
    // depth up to 0.6 m from the line, half depth at 1 m, nothing from 1.4 m.
    float half = width * 0.5f, side = std::min(0.4f, half * 0.5f);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            Vector3 p = SamplePosition(c, r);
            // Clamping to the segment rounds off the trench ends. When both ends coincide, u = 0
            // turns the trench into a round pit.
            float u = len2 > 0 ? Clamp01(((p.x - x0) * ax + (p.z - z0) * az) / len2) : 0;
            float dx = p.x - (x0 + ax * u), dz = p.z - (z0 + az * u);
            float dist = std::sqrt(dx * dx + dz * dz);
            if (dist >= half + side) continue;
            float k = 1 - SmoothStep(half - side, half + side, dist);
            // Taking the minimum means a negative depth leaves the ground alone instead of raising
            // a wall. Crossing trenches still deepen each other.
            Set(c, r, std::min(At(c, r), At(c, r) - depth * k));
        }
}

void HeightField::AddNoise(uint32_t seed, float amplitude, float scale) {
    if (!(scale > 0) || !std::isfinite(amplitude)) return;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            Vector3 p = SamplePosition(c, r);
            // The weights sum to 1, so the change stays within amplitude. The noise depends on
            // position in metres, not on the sample index, so a finer grid samples the same shape.
            float n = 0.7f * ValueNoise(seed, p.x / scale, p.z / scale) +
                      0.3f * ValueNoise(seed + 1, p.x * 2.3f / scale, p.z * 2.3f / scale);
            Set(c, r, At(c, r) + amplitude * n);
        }
}

// Replaces the heights instead of adding to them. rgba must hold width * height * 4 bytes.
void HeightField::SetFromGrey(const uint8_t* rgba, int width, int height, float metres) {
    if (!rgba || width <= 0 || height <= 0 || !std::isfinite(metres)) return;
    auto texel = [&](int x, int y) {
        x = Clamp(x, 0, width - 1);
        y = Clamp(y, 0, height - 1);
        return static_cast<float>(
            rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]);
    };
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            // First and last columns land exactly on the first and last pixels: with 5 columns and
            // 9 pixels, column 1 reads pixel 2. The x + 1 read at the far end is clamped by texel.
            float u = static_cast<float>(c) / static_cast<float>(columns_ - 1) * static_cast<float>(width - 1);
            // Row 0 of the picture is the far (+z) edge.
            float v = (1 - static_cast<float>(r) / static_cast<float>(rows_ - 1)) * static_cast<float>(height - 1);
            int x = static_cast<int>(u), y = static_cast<int>(v);
            float fx = u - static_cast<float>(x), fy = v - static_cast<float>(y);
            float top = texel(x, y) + (texel(x + 1, y) - texel(x, y)) * fx;
            float bottom = texel(x, y + 1) + (texel(x + 1, y + 1) - texel(x, y + 1)) * fx;
            Set(c, r, (top + (bottom - top) * fy) / 255.0f * metres);
        }
}

void HeightField::Smooth(int passes) {
    // Averages go into a separate buffer so each one reads only values from before the pass;
    // writing in place would smear heights along the scan direction.
    std::vector<float> next(heights_.size());
    for (int pass = 0; pass < passes; ++pass) {
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < columns_; ++c) {
                float sum = 0;
                // At repeats border samples, so there are always nine terms; a corner counts
                // itself four times.
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) sum += At(c + dc, r + dr);
                next[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)] = sum / 9.0f;
            }
        heights_.swap(next);
    }
}

}  // namespace bh
