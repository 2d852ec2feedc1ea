#include "platform/scene/spawn_cycles.h"

#include <deque>
#include <set>

#include "platform/data/data_file.h"

namespace bh {
namespace {

// A template a field names: another file by path, or a copy of an object of the same file.
struct SpawnEdge {
    std::string pointer;  // of the value in its file
    std::string path;     // the file spawned ("" for an object of the same file)
    long long objectId = 0;
};

void CollectEdges(const ValueType& type, const nlohmann::json& v, const std::string& pointer,
                  std::vector<SpawnEdge>* out) {
    if (type.kind == ValueKind::Template) {
        if (v.is_string()) out->push_back({pointer, v.get<std::string>(), 0});
        else if (v.is_object() && v.contains("ref") && v["ref"].is_number_integer())
            out->push_back({pointer, "", v["ref"].get<long long>()});
    } else if (type.kind == ValueKind::List && v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) CollectEdges(*type.element, v[i], pointer + "/" + std::to_string(i), out);
    }
}

struct FieldEdges {
    const TypeInfo* type;
    size_t object;
    std::vector<SpawnEdge> edges;
};

std::vector<FieldEdges> EdgesOf(const SceneDesc& desc) {
    std::vector<FieldEdges> all;
    for (size_t o = 0; o < desc.objects.size(); ++o) {
        const ObjectDesc& object = desc.objects[o];
        for (size_t c = 0; c < object.components.size(); ++c) {
            const ComponentDesc& component = object.components[c];
            for (const auto& [field, value] : component.fields) {
                FieldEdges f{component.type, o, {}};
                std::string pointer = "/objects/" + std::to_string(o) + "/components/" + std::to_string(c) + "/" +
                                      data_file::PointerToken(field->name);
                CollectEdges(field->type, value, pointer, &f.edges);
                if (!f.edges.empty()) all.push_back(std::move(f));
            }
        }
    }
    return all;
}

// A copy of object `id` holds the component on object `holder` when it is that object or one
// of its parents.
bool CopyHolds(const SceneDesc& desc, long long id, size_t holder) {
    for (int i = static_cast<int>(holder); i >= 0; i = desc.objects[static_cast<size_t>(i)].parent)
        if (desc.objects[static_cast<size_t>(i)].id == id) return true;
    return false;
}

// The files that spawning `path` can lead to, `path` included.
bool Reaches(const std::string& from, const std::string& target) {
    std::set<std::string> seen{from};
    std::deque<std::string> queue{from};
    while (!queue.empty()) {
        std::string path = queue.front();
        queue.pop_front();
        if (path == target) return true;
        std::string error;
        auto t = std::dynamic_pointer_cast<const FileTemplate>(LoadTemplate(path, &error));
        if (!t) continue;
        for (const FieldEdges& f : EdgesOf(t->Desc()))
            for (const SpawnEdge& e : f.edges)
                if (!e.path.empty() && seen.insert(e.path).second) queue.push_back(e.path);
    }
    return false;
}

}  // namespace

std::vector<DataError> FindSelfSpawns(const SceneDesc& desc) {
    std::vector<DataError> warnings;
    for (const FieldEdges& f : EdgesOf(desc)) {
        if (!f.type->spawnsRepeatedly) continue;
        for (const SpawnEdge& e : f.edges) {
            bool loops = e.path.empty() ? CopyHolds(desc, e.objectId, f.object) : Reaches(e.path, desc.file);
            if (!loops) continue;
            std::string what = e.path.empty() ? "a copy of object " + std::to_string(e.objectId) + ", which holds it"
                                              : e.path + ", which can spawn " + desc.file + " again";
            warnings.push_back(
                {desc.file, e.pointer,
                 "warning: " + f.type->name + " spawns " + what + ": the copies would spawn without end"});
        }
    }
    return warnings;
}

}  // namespace bh
