#pragma once
// The snapshot as a JSON value, for the engine layer's services (which build their sections as
// JSON) and for tests that read it. Game code adds its sections through snapshot.h.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace bh {

class Engine;

namespace snapshot_json {

using Section = std::function<nlohmann::json(Engine&)>;
// Adds (or replaces) a named top-level section.
void AddSection(const std::string& name, Section section);
// The whole snapshot.
nlohmann::json Take(Engine& engine, const std::string& sceneName);

}  // namespace snapshot_json
}  // namespace bh
