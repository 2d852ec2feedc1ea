/*
 * Builds the snapshot as one JSON value and writes it to a file. snapshot_json::Take gathers the
 * engine's clock and screen, the objects through ObjectJson and the log, then runs the sections
 * registered in Sections(). Both AddSection functions fill that one process-wide map; the Snapshot
 * one wraps its callback so that a JsonWriter turns writer calls into the JSON value the map
 * expects.
 */
#include "platform/data/snapshot.h"

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/field_json.h"
#include "platform/data/float_json.h"
#include "platform/data/snapshot_json.h"

namespace bh {

using nlohmann::json;

namespace {
// A function-local static is built on first use, so sections can be registered before main.
std::map<std::string, snapshot_json::Section>& Sections() {
    static std::map<std::string, snapshot_json::Section> s;
    return s;
}

// Builds a JSON value from the writer's calls.
class JsonWriter final : public SnapshotWriter {
public:
    // open_ points at this object's own root_, so a copied or moved writer would still write into
    // the old one.
    JsonWriter() : root_(json::object()) { open_.push_back(&root_); }
    json Take() { return std::move(root_); }

    SnapshotWriter& Key(std::string_view key) override {
        key_ = key;
        return *this;
    }
    void Null() override { Put(nullptr); }
    void Bool(bool value) override { Put(value); }
    void Int(int64_t value) override { Put(value); }
    void Float(float value) override { Put(FloatJson(value)); }
    void Text(std::string_view value) override { Put(std::string(value)); }
    void BeginObject() override { open_.push_back(&Put(json::object())); }
    void BeginArray() override { open_.push_back(&Put(json::array())); }
    void EndObject() override { Close(); }
    void EndArray() override { Close(); }

private:
    // Returns the stored value's place, which the Begin calls push on open_. That pointer stays
    // valid while its container is open, because new values go into the innermost container and
    // the parents don't grow.
    json& Put(json value) {
        json& at = *open_.back();
        if (at.is_array()) {
            at.push_back(std::move(value));
            return at.back();
        }
        json& slot = at[key_];
        slot = std::move(value);
        return slot;
    }
    void Close() {
        // The root stays open, so a surplus End call is ignored.
        if (open_.size() > 1) open_.pop_back();
    }

    json root_;
    std::vector<json*> open_;  // the containers being written, innermost last
    std::string key_;
};

json Vec(Vector3 v) { return json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)}); }

json ObjectJson(GameObject* g) {
    Transform* t = g->transform();
    json o;
    o["id"] = g->Id();
    o["name"] = g->Name();
    o["tag"] = g->Tag();
    o["layer"] = g->Layer();
    o["active"] = g->ActiveSelf();
    o["activeInHierarchy"] = g->ActiveInHierarchy();
    o["parent"] = t->Parent() ? json(t->Parent()->gameObject()->Id()) : json(nullptr);
    o["local"] = {{"position", Vec(t->LocalPosition())},
                  {"rotation", Vec(t->LocalEulerAngles())},
                  {"scale", Vec(t->LocalScale())}};
    o["world"] = {
        {"position", Vec(t->Position())}, {"rotation", Vec(t->EulerAngles())}, {"scale", Vec(t->LossyScale())}};
    json comps = json::array();
    for (auto& c : g->Components()) {
        // The transform is already written above as "local", "world" and "parent".
        if (c.get() == t) continue;
        json cj;
        cj["type"] = c->Type().name;
        cj["enabled"] = c->Enabled();
        json pub = json::object(), priv = json::object();
        for (const FieldInfo& f : c->Type().fields)
            (f.isPublic ? pub : priv)[f.name] = field_json::Write(f.type, f.address(c.get()));
        cj["fields"] = std::move(pub);
        cj["private"] = std::move(priv);
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    return o;
}

}  // namespace

void snapshot_json::AddSection(const std::string& name, Section section) { Sections()[name] = std::move(section); }

void Snapshot::AddSection(const std::string& name, Section section) {
    Sections()[name] = [section = std::move(section)](Engine& engine) {
        // A fresh writer for each snapshot, so nothing carries over from the one before.
        JsonWriter out;
        section(engine, out);
        return out.Take();
    };
}

json snapshot_json::Take(Engine& engine, const std::string& sceneName) {
    json s;
    s["scene"] = sceneName;
    s["frames"] = engine.FrameCount();
    s["time"] = engine.Time();
    s["realTime"] = engine.RealTime();
    s["timeScale"] = FloatJson(engine.TimeScale());
    s["screen"] = {engine.ScreenWidth(), engine.ScreenHeight()};
    json objects = json::array();
    for (GameObject* g : engine.Objects()) objects.push_back(ObjectJson(g));
    s["objects"] = std::move(objects);
    json log = json::array();
    for (const LogLine& l : Log::Lines())
        log.push_back({{"level", l.level == LogLevel::Error ? "error" : "info"}, {"text", l.text}});
    s["log"] = std::move(log);
    // Sections go in last: one named like a built-in member, such as "log", replaces it, and lines
    // a section logs are not in this snapshot's log.
    for (auto& [name, section] : Sections()) s[name] = section(engine);
    return s;
}

bool Snapshot::Write(Engine& engine, const std::string& sceneName, const std::string& path) {
    // Binary mode keeps '\n' as one byte on Windows too, so the bytes don't depend on the
    // platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Log::Error(path + ": cannot write the snapshot");
        return false;
    }
    out << snapshot_json::Take(engine, sceneName).dump(1, '\t') << '\n';
    return static_cast<bool>(out);
}

}  // namespace bh
