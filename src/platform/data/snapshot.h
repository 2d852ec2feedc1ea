#pragma once
// The headless runner's snapshot: every scene object with its transform and components (their
// registered fields, public and private marked apart) and the log, plus the sections services
// add (the preferences, the GUI draw list, ...). Same run, same bytes.
#include <functional>
#include <string>

#include "platform/data/snapshot_writer.h"

namespace bh {

class Engine;

class Snapshot {
public:
    // A named top-level section, written as an object through `out`.
    using Section = std::function<void(Engine& engine, SnapshotWriter& out)>;
    // Adds (or replaces) a named top-level section.
    static void AddSection(const std::string& name, Section section);
    // Writes the snapshot as indented JSON. False with an error line if the file can't be written.
    static bool Write(Engine& engine, const std::string& sceneName, const std::string& path);
};

}  // namespace bh
