// The preferences' section of the headless runner's snapshot: every key with its kind and value.
#include <nlohmann/json.hpp>

#include "platform/data/float_json.h"
#include "platform/data/snapshot_json.h"
#include "platform/prefs/prefs.h"

namespace bh {
namespace {

using nlohmann::json;

json PrefValueJson(const PrefValue& v) {
    if (auto* i = std::get_if<int32_t>(&v)) return {{"int", *i}};
    if (auto* f = std::get_if<float>(&v)) return {{"float", FloatJson(*f)}};
    return {{"text", std::get<std::string>(v)}};
}

[[maybe_unused]] const bool kSnapshotSection =
    (snapshot_json::AddSection("prefs",
                               [](Engine&) {
                                   json prefs = json::object();
                                   for (const PrefEntry& e : Prefs::Entries()) prefs[e.key] = PrefValueJson(e.value);
                                   return prefs;
                               }),
     true);

}  // namespace
}  // namespace bh
