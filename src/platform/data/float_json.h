#pragma once
// Floats written the way they read in a data file: shortest text that gives the float back.
#include <nlohmann/json.hpp>

namespace bh {

nlohmann::json FloatJson(float v);

}  // namespace bh
