#pragma once
// Registered field values written as JSON (snapshots, and the checks of data files).
#include <nlohmann/json.hpp>

#include "platform/core/reflection.h"

namespace bh::field_json {

// The value of a field as JSON (references as {"ref": object id}).
nlohmann::json Write(const ValueType& type, const void* storage);

}  // namespace bh::field_json
