#pragma once
// The headless runner's snapshot: every scene object with its transform and components (their
// registered fields, public and private marked apart) and the log, plus the sections services
// add (the preferences, the GUI draw list, ...). Same run, same bytes.
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace bh {

class Engine;

class Snapshot {
public:
    using Section = std::function<nlohmann::json(Engine&)>;
    // Adds (or replaces) a named top-level section.
    static void AddSection(const std::string& name, Section section);
    static nlohmann::json Take(Engine& engine, const std::string& sceneName);
    // Writes the snapshot as indented JSON. False with an error line if the file can't be written.
    static bool Write(Engine& engine, const std::string& sceneName, const std::string& path);
};

}  // namespace bh
