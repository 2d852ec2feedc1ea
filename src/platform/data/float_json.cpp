/*
 * Tries six to nine significant digits until the text reads back as the same float.
 */
#include "platform/data/float_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bh {

using nlohmann::json;

json FloatJson(float v) {
    if (!std::isfinite(v)) return v > 0 ? json("inf") : v < 0 ? json("-inf") : json("nan");
    char buf[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    // Read back as a double, 0.1f prints as 0.1, not 0.10000000149011612.
    return json(std::strtod(buf, nullptr));
}

}  // namespace bh
