#pragma once
// What the navigation backend's files share: the library's flags and limits as we use them, and
// conversions between our vectors and the library's float triples. Backend-private.
#include <cstdint>

#include "platform/core/math.h"

namespace bh::recast {

// Polygons agents may walk on carry this flag; the query filters include only it.
constexpr unsigned short kWalkableFlag = 1;
constexpr unsigned char kGroundArea = 0;
constexpr int kQueryNodes = 8192;
constexpr int kMaxPathPolys = 2048;
// The crowd's corridors hold this many polygons (Detour's crowd allocates them so).
constexpr int kCorridorPolys = 256;
constexpr float kCrowdMaxAgentRadius = 2;
constexpr float kPlaceExtents[3] = {2, 4, 2};
constexpr int kMaxTileBits = 14;  // with the salt Detour needs, 22 bits share tiles and polygons

inline void Copy(Vector3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Vector3 ToVector(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace bh::recast
