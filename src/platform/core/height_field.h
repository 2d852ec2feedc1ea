#pragma once
// A height field: ground heights on a regular grid, shared by the terrain's collider, its
// drawn mesh and the navigation bake, so the three agree on every triangle.
//
// The grid lies in the owner's local frame, centred on its origin: columns run along x from
// -SizeX()/2 to +SizeX()/2, rows along z from -SizeZ()/2 to +SizeZ()/2, and heights are metres
// above the origin. Each cell is two triangles split along the diagonal from its (+x, -z)
// corner to its (-x, +z) corner, the split the physics backend uses too.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace bh {

class HeightField {
public:
    // Limits on the grid, so a broken height map cannot ask for unbounded memory.
    static constexpr int kMaxSamples = 2049;  // along one side

    HeightField() = default;
    // A flat field of columns x rows samples (each clamped to 2..kMaxSamples) covering sizeX x
    // sizeZ metres (each at least 0.01).
    HeightField(int columns, int rows, float sizeX, float sizeZ);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    float SizeX() const { return sizeX_; }
    float SizeZ() const { return sizeZ_; }
    float CellX() const { return sizeX_ / static_cast<float>(columns_ - 1); }
    float CellZ() const { return sizeZ_ / static_cast<float>(rows_ - 1); }
    bool Empty() const { return heights_.empty(); }

    // The sample at column c, row r (clamped into the grid).
    float At(int c, int r) const;
    void Set(int c, int r, float height);
    const std::vector<float>& Heights() const { return heights_; }  // row by row, x fastest
    float MinHeight() const;
    float MaxHeight() const;
    // The local position of a sample.
    Vector3 SamplePosition(int c, int r) const;

    // The height of the surface above (x, z) on its triangles; points outside the grid take the
    // nearest edge's height.
    float HeightAt(float x, float z) const;
    // The upward unit normal of the triangle under (x, z).
    Vector3 NormalAt(float x, float z) const;
    // The smooth normal at a sample (from its neighbours), for drawing.
    Vector3 SampleNormal(int c, int r) const;

    // The first crossing of the ray origin + t x direction (local frame, direction of unit
    // length, 0 <= t <= maxT) with the top of the surface. A ray that meets the surface from
    // below passes through it. On a hit, `t` and the upward unit `normal` are written.
    bool Raycast(Vector3 origin, Vector3 direction, float maxT, float* t, Vector3* normal) const;

    // ----- shaping (local metres) -----
    // A smooth rise of `height` metres (negative: a hollow) falling to nothing at `radius`.
    void AddHill(float x, float z, float radius, float height);
    // A bowl `depth` metres deep inside `radius`, with a rim thrown up around it.
    void AddCrater(float x, float z, float radius, float depth);
    // A trench from (x0, z0) to (x1, z1): a flat floor `depth` metres down, `width` metres
    // across, with short steep sides.
    void AddTrench(float x0, float z0, float x1, float z1, float width, float depth);
    // Rolling unevenness of up to `amplitude` metres with features about `scale` metres apart,
    // the same for the same seed.
    void AddNoise(uint32_t seed, float amplitude, float scale);
    // Heights from a picture's red channel (RGBA8, rows top to bottom: the top row is the far,
    // +z edge), 0 to 255 mapped to 0..`height` metres, resampled onto this grid.
    void SetFromGrey(const uint8_t* rgba, int width, int height, float metres);
    // Averages each sample with its neighbours `passes` times (takes the steps off 8-bit maps).
    void Smooth(int passes);

private:
    // Grid coordinates (fractional columns and rows) of a local point.
    float GridX(float x) const { return (x + sizeX_ * 0.5f) / CellX(); }
    float GridZ(float z) const { return (z + sizeZ_ * 0.5f) / CellZ(); }

    int columns_ = 0, rows_ = 0;
    float sizeX_ = 0, sizeZ_ = 0;
    std::vector<float> heights_;
};

}  // namespace bh
