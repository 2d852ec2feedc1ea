/*
 * Turns scene and template JSON into descriptions, and descriptions into live objects. Parsing
 * reads each object's own properties, links parents by id, then checks component fields against
 * their types, so that building can convert the values without testing them again. Building
 * creates and places the objects, adds all components, fills their fields and finishes
 * construction last, so a reference may point anywhere in the file. Templates load through the
 * asset registry and look up their nested templates and assets once, at the first spawn.
 * Thread-local lists keep nested parses and nested builds apart.
 */
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/data/data_file.h"
#include "platform/data/data_reader.h"
#include "platform/data/float_json.h"

namespace bh {

using nlohmann::json;

namespace {

// Gives the words that Check puts after "expected" in its error messages, so each text has to read
// on from there.
std::string KindName(const ValueType& t) {
    switch (t.kind) {
        case ValueKind::Bool: return "a boolean";
        case ValueKind::Int: return "a whole number";
        case ValueKind::Float: return "a number";
        case ValueKind::Text: return "a text";
        case ValueKind::Enum: return "one of the names of " + t.enumInfo->name;
        case ValueKind::Vector2: return "an array of 2 numbers";
        case ValueKind::Vector3: return "an array of 3 numbers";
        case ValueKind::Rotation: return "an array of 3 Euler angles in degrees";
        case ValueKind::Color: return "an array of 3 or 4 numbers from 0 to 1";
        case ValueKind::Rect: return "an array of 4 numbers (x, y, width, height)";
        case ValueKind::ObjectRef: return "null or {\"ref\": object id}";
        case ValueKind::ComponentRef:
            return "null or {\"ref\": object id} of an object with a " + t.componentType().name;
        case ValueKind::Template: return "null, a template path or {\"ref\": object id}";
        case ValueKind::Asset: return std::string("null or the path of a ") + t.assetType + " asset";
        case ValueKind::List: return "an array";
        case ValueKind::BoolList: return "an array of booleans";
    }
    return "?";
}

bool IsNumberArray(const json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (const json& e : v)
        if (!e.is_number()) return false;
    return true;
}

// A number that a float holds without becoming infinite.
bool FitsFloat(const json& v) {
    // Read as a double first, because a value such as 1e39 is finite there but beyond the largest
    // float, about 3.4e38.
    double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max());
}

// A whole number between `lo` and `hi`. Large unsigned values are not wrapped into negatives.
bool WholeInRange(const json& v, long long lo, long long hi) {
    // The JSON parser stores whole numbers without a minus sign as unsigned. They are compared as
    // unsigned, so 3000000000 for an int field is refused and not turned negative. `lo` is not
    // tested here: callers must pass a `lo` of 0 or less and a `hi` that is not negative.
    if (v.is_number_unsigned()) return v.get<unsigned long long>() <= static_cast<unsigned long long>(hi);
    if (!v.is_number_integer()) return false;
    long long n = v.get<long long>();
    return n >= lo && n <= hi;
}

// The numbers of a checked array all fit a float; else the pointer suffix of the first that does not.
bool ArrayFitsFloat(const json& v, std::string* message, std::string* subPointer) {
    for (size_t i = 0; i < v.size(); ++i)
        if (!FitsFloat(v[i])) {
            *subPointer = "/" + std::to_string(i);
            *message = "number out of range";
            return false;
        }
    return true;
}

// Which component of the referenced object a component reference means: "index" counts the
// object's components of the wanted type from 0. The check and the build both read it here.
bool ReadRefIndex(const json& v, int* index) {
    *index = 0;
    // Without an index the first matching component is meant.
    if (!v.contains("index")) return true;
    const json& i = v["index"];
    if (!WholeInRange(i, 0, std::numeric_limits<int>::max())) return false;
    *index = i.get<int>();
    return true;
}

// Searches the descriptions one by one, as no live objects exist while a file is checked. Null
// means either no list or no such id.
const ObjectDesc* FindObject(const field_json::ReadContext& ctx, long long id) {
    if (!ctx.objects) return nullptr;
    for (const ObjectDesc& o : *ctx.objects)
        if (o.id == id) return &o;
    return nullptr;
}

// Accepts {"ref": id} with an optional "index". The index is only let through here; its value is
// tested by ReadRefIndex.
bool ReadRefId(const json& v, long long* id) {
    if (!v.is_object() || !v.contains("ref") ||
        !WholeInRange(v["ref"], std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()))
        return false;
    // Any other key fails, so a misspelt "index" is reported and does not silently mean component
    // 0.
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "ref" && it.key() != "index") return false;
    *id = v["ref"].get<long long>();
    return true;
}

// Template files being parsed on this thread: a template that names itself (directly or not)
// is resolved when it is first spawned instead of recursing for ever.
thread_local std::vector<std::string> tTemplatesInProgress;

// Stands for a template by its path and loads it when it is used. Apply and FileTemplate::Resolve
// fall back on it when a path does not load at that moment, and Resolve also uses it for a
// template that names itself.
class LazyTemplate final : public Template {
public:
    explicit LazyTemplate(std::string path) : path_(std::move(path)) {}
    const std::string& Name() const override { return path_; }
    GameObject* Instantiate(Engine& engine, Vector3 position, Quaternion rotation) const override {
        // The local pointer keeps the template alive for the whole spawn, since the member is only
        // a weak reference.
        std::shared_ptr<const Template> t = Load(true);
        return t ? t->Instantiate(engine, position, rotation) : nullptr;
    }
    // Answers with the loaded template's identity, so that a lazy reference and a direct one agree
    // when they reach the same template. If it cannot be loaded, this object stands for itself.
    const Template* Identity() const override {
        std::shared_ptr<const Template> t = Load(false);  // the spawn itself reports a failure
        return t ? t->Identity() : this;
    }

private:
    // A failure is not remembered, so the next use asks LoadTemplate again.
    std::shared_ptr<const Template> Load(bool report) const {
        std::shared_ptr<const Template> t = loaded_.lock();
        if (t) return t;
        std::string error;
        t = LoadTemplate(path_, &error);
        if (!t) {
            if (report) Log::Error(error);
            return nullptr;
        }
        loaded_ = t;  // weak: a template naming itself does not keep itself alive
        return t;
    }

    std::string path_;
    mutable std::weak_ptr<const Template> loaded_;
};

}  // namespace

namespace field_json {

// Tests a value without writing any field. On failure `message` says why, and `subPointer` names
// the place inside the value when it is an element or the index. Apply relies on this test and
// does not repeat it, so a kind added here needs its matching case there. Template paths and
// assets are loaded on the way, which reports a bad path while the file is being parsed.
bool Check(const ValueType& type, const json& v, const ReadContext& ctx, std::string* message,
           std::string* subPointer) {
    auto fail = [&](std::string m) {
        *message = std::move(m);
        return false;
    };
    auto expected = [&] { return fail("expected " + KindName(type) + ", found " + DataValue::KindOf(v)); };
    switch (type.kind) {
        case ValueKind::Bool: return v.is_boolean() || expected();
        case ValueKind::Int:
            // A number written as 5.0 is a float to the JSON library, so an Int field refuses it.
            if (v.is_number_integer()) {
                if (!WholeInRange(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
                    return fail("whole number out of range");
                return true;
            }
            return expected();
        case ValueKind::Float:
            if (!v.is_number()) return expected();
            return FitsFloat(v) || fail("number out of range");
        case ValueKind::Text: return v.is_string() || expected();
        case ValueKind::Enum:
            if (v.is_string()) {
                for (const std::string& n : type.enumInfo->values)
                    if (n == v.get<std::string>()) return true;
                return fail("\"" + v.get<std::string>() + "\" is not a value of " + type.enumInfo->name);
            }
            return expected();
        // The order matters: `expected` returns false, so the range test, which reads every
        // element as a number, runs only on an array already known to hold numbers.
        case ValueKind::Vector2: return (IsNumberArray(v, 2) || expected()) && ArrayFitsFloat(v, message, subPointer);
        case ValueKind::Vector3:
        case ValueKind::Rotation: return (IsNumberArray(v, 3) || expected()) && ArrayFitsFloat(v, message, subPointer);
        case ValueKind::Color:
            return (IsNumberArray(v, 3) || IsNumberArray(v, 4) || expected()) && ArrayFitsFloat(v, message, subPointer);
        case ValueKind::Rect: return (IsNumberArray(v, 4) || expected()) && ArrayFitsFloat(v, message, subPointer);
        case ValueKind::ObjectRef:
        case ValueKind::ComponentRef: {
            if (v.is_null()) return true;
            long long id;
            if (!ReadRefId(v, &id)) return expected();
            const ObjectDesc* o = FindObject(ctx, id);
            if (!o) return fail("no object with id " + std::to_string(id) + " in this file");
            int index;
            if (!ReadRefIndex(v, &index)) {
                *subPointer = "/index";
                return fail("expected a whole number from 0 (which of the object's components)");
            }
            if (type.kind == ValueKind::ComponentRef) {
                const TypeInfo& want = type.componentType();
                // Scene data cannot list a Transform as a component, so a search through the
                // descriptions would miss the one the object has anyway.
                if (&want == &Transform::StaticType()) return true;
                int seen = 0;
                // Counts only components of the wanted type. With index 1 and two matches, the
                // first compares 0 and moves `seen` to 1, and the second then fits. The types of
                // all objects were read in the first pass, so later objects can be referenced too.
                for (const ComponentDesc& c : o->components)
                    if (c.type->IsA(want) && seen++ == index) return true;
                return fail("object " + std::to_string(id) + " has no " + want.name +
                            (index ? " number " + std::to_string(index) : ""));
            }
            return true;
        }
        case ValueKind::Template: {
            if (v.is_null()) return true;
            if (v.is_object()) {
                long long id;
                if (!ReadRefId(v, &id)) return expected();
                if (!FindObject(ctx, id)) return fail("no object with id " + std::to_string(id) + " in this file");
                int index;
                if (!ReadRefIndex(v, &index)) {
                    *subPointer = "/index";
                    return fail("expected a whole number from 0");
                }
                return true;
            }
            if (!v.is_string()) return expected();
            std::string path = v.get<std::string>();
            // Loading a file that is still being parsed would lead back here without end. The path
            // is compared as text with the names that ParseSceneText pushes.
            for (const std::string& p : tTemplatesInProgress)
                if (p == path) return true;  // resolved at first spawn
            std::string error;
            // This may parse the nested file, whose own template fields come through here in turn.
            if (!LoadTemplate(path, &error)) return fail(error);
            return true;
        }
        case ValueKind::Asset: {
            if (v.is_null()) return true;
            if (!v.is_string()) return expected();
            std::string error;
            // Only success counts here; the asset is asked for again when the field is resolved or
            // applied.
            if (!Assets::Load(type.assetType, v.get<std::string>(), &error)) return fail(error);
            return true;
        }
        case ValueKind::BoolList:
            if (!v.is_array()) return expected();
            for (size_t i = 0; i < v.size(); ++i)
                if (!v[i].is_boolean()) {
                    *subPointer = "/" + std::to_string(i);
                    return fail("expected a boolean, found " + std::string(DataValue::KindOf(v[i])));
                }
            return true;
        case ValueKind::List:
            if (!v.is_array()) return expected();
            for (size_t i = 0; i < v.size(); ++i) {
                std::string sub;
                // The suffixes join from the outside in: a bad second number in the third element
                // gives "/2" and "/1", together "/2/1".
                if (!Check(*type.element, v[i], ctx, message, &sub)) {
                    *subPointer = "/" + std::to_string(i) + sub;
                    return false;
                }
            }
            return true;
    }
    return expected();
}

// Find searches by halves, so this must run after the last Add and before the first Find.
void ObjectIds::Seal() {
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Gives null for an unknown id.
GameObject* ObjectIds::Find(long long id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const std::pair<long long, GameObject*>& e, long long k) { return e.first < k; });
    return it != entries_.end() && it->first == id ? it->second : nullptr;
}

// Writes a value that has passed Check into the field at `p`, whose real type must be the one
// `type` describes. `resolved` may be null; an entry that is ready spares the lookup of a template
// or asset by path.
void Apply(const ValueType& type, const json& v, void* p, const ObjectIds& objects, const Resolved* resolved) {
    auto f = [&](size_t i) { return v[i].get<float>(); };
    auto object = [&](const json& r) -> GameObject* {
        if (r.is_null()) return nullptr;
        return objects.Find(r["ref"].get<long long>());
    };
    // Entries are ready only for paths. Null values and object references still go through the
    // switch, as a reference means a different object in every build.
    if (resolved && resolved->ready) {
        if (type.kind == ValueKind::Template && v.is_string()) {
            auto& t = *static_cast<TemplateRef*>(p);
            t = {};
            t.stored = resolved->templ;
            return;
        }
        if (type.kind == ValueKind::Asset && v.is_string()) {
            static_cast<AssetRef<Asset>*>(p)->SetShared(resolved->asset);
            return;
        }
    }
    switch (type.kind) {
        case ValueKind::Bool: *static_cast<bool*>(p) = v.get<bool>(); break;
        case ValueKind::Int: *static_cast<int*>(p) = v.get<int>(); break;
        case ValueKind::Float: *static_cast<float*>(p) = v.get<float>(); break;
        case ValueKind::Text: *static_cast<std::string*>(p) = v.get_ref<const std::string&>(); break;
        case ValueKind::Enum: {
            const auto& names = type.enumInfo->values;
            const std::string& name = v.get_ref<const std::string&>();
            // The position in the name list becomes the enumerator's value, so the names must
            // follow the enumerators from 0: for PrimitiveMesh, "Cylinder" is written as 3.
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == name) *static_cast<int*>(p) = static_cast<int>(i);
            break;
        }
        case ValueKind::Vector2: *static_cast<Vector2*>(p) = {f(0), f(1)}; break;
        case ValueKind::Vector3: *static_cast<Vector3*>(p) = {f(0), f(1), f(2)}; break;
        case ValueKind::Rotation: *static_cast<Quaternion*>(p) = Quaternion::Euler(f(0), f(1), f(2)); break;
        // A colour of three numbers is opaque.
        case ValueKind::Color: *static_cast<Color*>(p) = {f(0), f(1), f(2), v.size() > 3 ? f(3) : 1.0f}; break;
        case ValueKind::Rect: *static_cast<Rect*>(p) = {f(0), f(1), f(2), f(3)}; break;
        case ValueKind::ObjectRef: *static_cast<Ref<GameObject>*>(p) = object(v); break;
        case ValueKind::ComponentRef: {
            GameObject* g = object(v);
            Component* target = nullptr;
            if (g) {
                const TypeInfo& want = type.componentType();
                int index;
                ReadRefIndex(v, &index);
                int seen = 0;
                // Counts the same way as Check, but over the live components. If the object or the
                // component is not there, the reference becomes null.
                for (auto& c : g->Components())
                    if (want.isInstance(c.get()) && seen++ == index) {
                        target = c.get();
                        break;
                    }
            }
            *static_cast<Ref<Component>*>(p) = target;
            break;
        }
        case ValueKind::Template: {
            auto& t = *static_cast<TemplateRef*>(p);
            t = {};
            if (v.is_object()) t.object = object(v);
            else if (v.is_string()) {
                std::string error;
                t.stored = LoadTemplate(v.get<std::string>(), &error);
                // A path that Check let through because its file was still being parsed may not
                // load yet; the lazy template tries again when it is used.
                if (!t.stored) t.stored = std::make_shared<LazyTemplate>(v.get<std::string>());
            }
            break;
        }
        case ValueKind::Asset: {
            auto& a = *static_cast<AssetRef<Asset>*>(p);
            if (v.is_null()) a = {};
            else a.SetShared(Assets::Load(type.assetType, v.get<std::string>(), nullptr));
            break;
        }
        // std::vector<bool> packs its elements and cannot give the address of one, so it cannot go
        // through the List case, which writes each element through a pointer.
        case ValueKind::BoolList: {
            auto& l = *static_cast<std::vector<bool>*>(p);
            l.clear();
            for (const json& e : v) l.push_back(e.get<bool>());
            break;
        }
        case ValueKind::List:
            // The list gets its final size first, so that each element has an address to be
            // written to. Elements are given no resolved entry, so templates and assets inside a
            // list are looked up at every build.
            type.list.resize(p, v.size());
            for (size_t i = 0; i < v.size(); ++i) Apply(*type.element, v[i], type.list.at(p, i), objects, nullptr);
            break;
    }
}

}  // namespace field_json

// ---------------------------------------------------------------- parsing

namespace {

// First pass: the object's own properties, everything but component fields.
bool ReadObject(const DataValue& o, ObjectDesc* out, json* parentId) {
    // The chain stops at the first failure, so the error belongs to the first property that is
    // wrong. `out` may then be partly filled.
    if (!o.ExpectObject(
            {"id", "name", "tag", "layer", "active", "parent", "position", "rotation", "scale", "components"},
            "a scene object") ||
        !o.Require("id", "a scene object") || !o["id"].Read(&out->id) || !o.Get("name", &out->name) ||
        !o.Get("tag", &out->tag) || !o.Get("layer", &out->layer, 0, 31) || !o.Get("active", &out->active) ||
        !o.Get("position", &out->position) || !o.Get("scale", &out->scale))
        return false;
    if (o.Has("rotation")) {
        Vector3 e;
        if (!o["rotation"].Read(&e)) return false;
        out->rotation = Quaternion::Euler(e);
    }
    // The parent is passed on as raw JSON, because its object may come later in the file. When it
    // is missing, `parentId` stays null, which means a root.
    if (o.Has("parent")) {
        DataValue p = o["parent"];
        long long id;
        if (!p.IsNull() && (!p.Raw().is_number_integer() || !p.Read(&id))) return p.Expected("null or an object id");
        *parentId = p.Raw();
    }
    if (!o.Has("components")) return true;
    DataValue comps = o["components"];
    if (!comps.ExpectArray(0, "an array of components")) return false;
    return comps.EachElement([&](size_t, const DataValue& c) {
        std::string type;
        if (!c.ExpectObject() || !c.Require("type", "a component") || !c["type"].Read(&type)) return false;
        const TypeInfo* t = TypeRegistry::Find(type);
        if (!t) return c["type"].Fail("unknown component type \"" + type + "\"");
        // Types without a creation function cannot be made here, and each object already has its
        // Transform.
        if (!t->create || t == &Transform::StaticType())
            return c["type"].Fail("component type \"" + t->name + "\" cannot be added from data");
        ComponentDesc cd;
        cd.type = t;
        // Exactly one entry is added per array element, so the second pass can find it by the same
        // index.
        out->components.push_back(std::move(cd));
        return true;
    });
}

// Second pass, once every id is known: component fields and references.
bool ReadFields(const DataValue& comps, ObjectDesc* out, const field_json::ReadContext& ctx) {
    return comps.EachElement([&](size_t i, const DataValue& c) {
        ComponentDesc& cd = out->components[i];
        return c.EachMember([&](const std::string& k, const DataValue& v) {
            // Already read in the first pass.
            if (k == "type") return true;
            if (k == "enabled") return v.Read(&cd.enabled);
            const FieldInfo* f = cd.type->FindField(k);
            if (!f) return v.Fail("unknown field \"" + k + "\" of " + cd.type->name);
            std::string message, sub;
            if (!field_json::Check(f->type, v.Raw(), ctx, &message, &sub))
                return c.Reader().Fail(v.Pointer() + sub, message);
            // Fields stay in file order; Resolve and Build both walk them in that order to pair
            // each one with its resolved entry.
            cd.fields.emplace_back(f, v.Raw());
            return true;
        });
    });
}

}  // namespace

// Fills `out` from JSON text, or returns false with `out` perhaps partly filled. `file` names the
// source in errors and, for a template, is also the name by which a reference to itself is
// recognised. `progress` may be empty.
bool ParseSceneText(const std::string& text, const std::string& file, bool isTemplate, SceneDesc* out, DataError* error,
                    const ParseProgress& progress) {
    DataReader reader(file, error);
    if (!reader.Parse(text)) return false;
    DataValue doc = reader.Root();
    out->file = file;
    if (!doc.ExpectObject({"name", "objects"}, "a scene file") || !doc.Get("name", &out->name)) return false;
    DataValue objects = doc["objects"];
    if (!objects.ExpectArray(0, "an array of scene objects")) return false;
    if (isTemplate) tTemplatesInProgress.push_back(file);
    // Takes the name off the list on every way out, including the early returns below. Left
    // behind, it would make Check accept that path later without loading it.
    struct PopGuard {
        bool on;
        ~PopGuard() {
            if (on) tTemplatesInProgress.pop_back();
        }
    } guard{isTemplate};

    size_t n = objects.Size();
    std::vector<json> parents(n);
    std::unordered_map<long long, int> indexOf;
    out->objects.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!ReadObject(objects[i], &out->objects[i], &parents[i])) return false;
        long long id = out->objects[i].id;
        // The insertion fails when the id is taken. References and parents are found by id, so a
        // second object with the same one would be ambiguous.
        if (!indexOf.emplace(id, static_cast<int>(i)).second)
            return objects[i]["id"].Fail("duplicate object id " + std::to_string(id));
    }
    // Runs after all ids are known, so a child may stand before its parent. From here on the
    // parent is an index into the list, no longer an id.
    for (size_t i = 0; i < n; ++i) {
        if (parents[i].is_null()) continue;
        long long pid = parents[i].get<long long>();
        auto it = indexOf.find(pid);
        if (it == indexOf.end()) return objects[i]["parent"].Fail("no object with id " + std::to_string(pid));
        out->objects[i].parent = it->second;
    }
    // Cycles in the parent links.
    for (size_t i = 0; i < n; ++i) {
        // A chain without a loop has fewer than n links. Two objects that name each other, n = 2,
        // go round until the third step exceeds 2 and fails.
        size_t steps = 0;
        for (int p = out->objects[i].parent; p >= 0; p = out->objects[static_cast<size_t>(p)].parent)
            if (++steps > n) return objects[i]["parent"].Fail("parent links form a loop");
    }
    if (isTemplate) {
        // Spawning a template returns one object, its root, so none and several are both refused.
        // An empty list fails here too.
        int roots = 0;
        for (const ObjectDesc& o : out->objects) roots += o.parent < 0 ? 1 : 0;
        if (roots != 1) return objects.Fail("a template needs exactly one root object, found " + std::to_string(roots));
    }
    // References are checked against the complete list, so this has to wait for the first pass and
    // the parent links.
    field_json::ReadContext ctx{&out->objects};
    for (size_t i = 0; i < n; ++i) {
        if (!objects[i].Has("components")) continue;
        if (!ReadFields(objects[i]["components"], &out->objects[i], ctx)) return false;
        if (progress) progress(static_cast<float>(i + 1) / static_cast<float>(n));
    }
    // Objects without components report nothing above, so the end is reported separately.
    if (progress) progress(1.0f);
    return true;
}

// `fullPath` is only used to open the file; errors and the list of templates in progress use
// `displayName`.
bool ParseSceneFile(const std::string& fullPath, const std::string& displayName, bool isTemplate, SceneDesc* out,
                    DataError* error, const ParseProgress& progress) {
    std::string text;
    if (!data_file::ReadText(fullPath, &text)) {
        *error = {displayName, "", "cannot read the file"};
        return false;
    }
    return ParseSceneText(text, displayName, isTemplate, out, error, progress);
}

// ---------------------------------------------------------------- building

namespace {

// The lists one build works in. A creation step may spawn again while its own build is still
// running, so every depth of nesting has its own, kept for the next build at that depth.
struct BuildScratch {
    field_json::ObjectIds byId;
    std::vector<std::pair<Component*, const ComponentDesc*>> comps;
    // Used by FileTemplate::Instantiate; the free Instantiate fills a list of its own, which it
    // hands to the caller.
    std::vector<GameObject*> made;
};
// Held by pointer because a nested build may grow the vector while an outer build still uses its
// own entry, which must not move.
thread_local std::vector<std::unique_ptr<BuildScratch>> tScratch;
thread_local size_t tBuildDepth = 0;

// Borrows the scratch lists of the current depth for as long as it lives. A spawn from a creation
// step runs inside the outer scope: the outer build holds entry 0 and the inner one takes entry 1.
// Scopes must end in reverse order, hence no copies.
class ScratchScope {
public:
    ScratchScope() {
        if (tScratch.size() <= tBuildDepth) tScratch.push_back(std::make_unique<BuildScratch>());
        scratch_ = tScratch[tBuildDepth++].get();
    }
    // Only the depth goes back; the lists stay for the next build.
    ~ScratchScope() { --tBuildDepth; }
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;
    BuildScratch& operator*() const { return *scratch_; }

private:
    BuildScratch* scratch_;
};

// Builds the objects of `desc` into `made` (file order). `resolved`, when given, has one entry
// per field of the description, in file order.
void Build(Engine& engine, const SceneDesc& desc, bool placeRoot, Vector3 position, Quaternion rotation,
           const std::vector<field_json::Resolved>* resolved, const std::vector<SharedName>* names, BuildScratch& s,
           std::vector<GameObject*>& made) {
    made.clear();
    made.reserve(desc.objects.size());
    s.byId.Clear();
    s.comps.clear();
    // All objects are made before anything is linked, since parents and references may point
    // forward in the file.
    for (size_t i = 0; i < desc.objects.size(); ++i) {
        const ObjectDesc& o = desc.objects[i];
        GameObject* g =
            names ? engine.NewObjectUnderConstruction((*names)[i]) : engine.NewObjectUnderConstruction(o.name);
        g->SetTag(o.tag);
        g->SetLayer(o.layer);
        g->SetActive(o.active);
        made.push_back(g);
        s.byId.Add(o.id, g);
    }
    s.byId.Seal();
    for (size_t i = 0; i < desc.objects.size(); ++i) {
        const ObjectDesc& o = desc.objects[i];
        Transform* t = made[i]->transform();
        // The placement in the file is relative to the parent, so it is written after the parent
        // is set.
        if (o.parent >= 0) t->SetParent(made[static_cast<size_t>(o.parent)]->transform(), false);
        t->SetLocalPosition(o.position);
        t->SetLocalRotation(o.rotation);
        t->SetLocalScale(o.scale);
    }
    // Every component is added before any field is filled, so that a component reference finds its
    // target even in a later object.
    for (size_t i = 0; i < desc.objects.size(); ++i)
        for (const ComponentDesc& cd : desc.objects[i].components)
            s.comps.emplace_back(engine.AddComponentUnderConstruction(made[i], *cd.type), &cd);
    size_t next = 0;  // the entry of `resolved` for the next field
    for (auto [c, cd] : s.comps) {
        if (!c) {
            // The fields of a component that was not made still own entries in `resolved`. Without
            // skipping them, say 3, each later field would get the entry of another one.
            next += cd->fields.size();
            continue;
        }
        for (const auto& [field, value] : cd->fields) {
            const field_json::Resolved* r = resolved ? &(*resolved)[next] : nullptr;
            ++next;
            field_json::Apply(field->type, value, field->address(c), s.byId, r);
        }
        c->SetEnabled(cd->enabled);
    }
    // Moves the first object without a parent to the asked world placement, replacing the position
    // and rotation from the file but keeping its scale. Its children follow through their local
    // placement.
    if (placeRoot && !made.empty()) {
        for (GameObject* g : made)
            if (!g->transform()->Parent()) {
                g->transform()->SetPosition(position);
                g->transform()->SetRotation(rotation);
                break;
            }
    }
    // Comes last so that creation steps find fields, references and parents in place. They may
    // spawn again, which is why the lists in use here belong to this depth.
    engine.FinishConstruction(made);
}

}  // namespace

// Builds from the description alone: without resolved entries, Apply looks up each template and
// asset path anew.
std::vector<GameObject*> Instantiate(Engine& engine, const SceneDesc& desc, bool placeRoot, Vector3 position,
                                     Quaternion rotation) {
    ScratchScope scratch;
    std::vector<GameObject*> made;
    Build(engine, desc, placeRoot, position, rotation, nullptr, nullptr, *scratch, made);
    return made;
}

// Does the lookups that do not change from spawn to spawn, once, and keeps them with the template.
// The loops must visit the fields in the order in which Build counts them.
void FileTemplate::Resolve() const {
    isResolved_ = true;
    resolved_.clear();
    names_.clear();
    for (const ObjectDesc& o : desc_.objects) names_.push_back(MakeName(o.name));
    std::shared_ptr<const Template> lazySelf;
    for (const ObjectDesc& o : desc_.objects)
        for (const ComponentDesc& cd : o.components)
            for (const auto& [field, value] : cd.fields) {
                field_json::Resolved r;
                if (field->type.kind == ValueKind::Template && value.is_string()) {
                    const std::string& path = value.get_ref<const std::string&>();
                    std::string error;
                    r.templ = LoadTemplate(path, &error);
                    // Itself (or not found now): looked up at each of its spawns, so that the
                    // template does not hold itself.
                    if (!r.templ || r.templ.get() == this) r.templ = std::make_shared<LazyTemplate>(path);
                    r.ready = true;
                } else if (field->type.kind == ValueKind::Asset && value.is_string()) {
                    // If the load fails the entry is still ready, so the field is set to null at
                    // each spawn without another try.
                    r.asset = Assets::Load(field->type.assetType, value.get_ref<const std::string&>(), nullptr);
                    r.ready = true;
                }
                // Fields that need no lookup get an entry too, left not ready, to keep the
                // numbering in step.
                resolved_.push_back(std::move(r));
            }
}

// Resolves on the first spawn, builds at the given placement and returns the root. `made` belongs
// to the scratch scope, and a nested spawn works at its own depth, so the list is still intact
// when it is searched for the root.
GameObject* FileTemplate::Instantiate(Engine& engine, Vector3 position, Quaternion rotation) const {
    if (!isResolved_) Resolve();
    ScratchScope scratch;
    std::vector<GameObject*>& made = (*scratch).made;
    Build(engine, desc_, true, position, rotation, &resolved_, &names_, *scratch, made);
    for (GameObject* g : made)
        if (!g->transform()->Parent()) return g;
    return nullptr;
}

// Registers the template loader on the first call, exactly once even with several threads, then
// asks the asset registry. Null means the load failed.
std::shared_ptr<const Template> LoadTemplate(const std::string& path, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] {
        Assets::RegisterLoader(FileTemplate::kAssetType, [](const std::string& full, const std::string& shown) {
            AssetLoadResult r;
            SceneDesc desc;
            DataError e;
            // Parsing as a template enforces the single root and puts the name on the in-progress
            // list.
            if (!ParseSceneFile(full, shown, true, &desc, &e)) {
                r.error = e.Text();
                return r;
            }
            r.asset = std::make_shared<FileTemplate>(std::move(desc));
            return r;
        });
    });
    auto a = Assets::Load(FileTemplate::kAssetType, path, error);
    return std::dynamic_pointer_cast<const FileTemplate>(a);
}

}  // namespace bh
