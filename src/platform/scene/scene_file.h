#pragma once
// Scene and template files: parsing and checking them (safe off the game thread) into a
// description, and building live objects from a description (game thread only).
// The format is documented in docs/scene-format.md.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/data/data_error.h"
#include "platform/data/field_json.h"
#include "platform/data/float_json.h"

namespace bh {

struct ComponentDesc {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    // Checked field values, in file order.
    std::vector<std::pair<const FieldInfo*, nlohmann::json>> fields;
};

struct ObjectDesc {
    long long id = 0;
    std::string name = "Object";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    int parent = -1;  // index into the description's objects, -1 for none
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    std::vector<ComponentDesc> components;
};

// A parsed scene or template: objects in file order, parents resolved to indices.
struct SceneDesc {
    std::string file;
    std::string name;  // the scene's own name, if the file gives one
    std::vector<ObjectDesc> objects;
};

// Progress reports of a parse, from 0 to 1.
using ParseProgress = std::function<void(float)>;

// Parses and checks a scene (or template, when `isTemplate`) from text. Returns false and fills
// `error` on the first problem. Assets and templates the file names are loaded here too.
bool ParseSceneText(const std::string& text, const std::string& file, bool isTemplate, SceneDesc* out, DataError* error,
                    const ParseProgress& progress = {});
// Reads a file by full path and parses it.
bool ParseSceneFile(const std::string& fullPath, const std::string& displayName, bool isTemplate, SceneDesc* out,
                    DataError* error, const ParseProgress& progress = {});

// Builds the objects of a description. With `placeRoot` the first root object is put at the
// given world position and rotation. Creation steps run, in file order, before this returns.
// Returns the objects in file order.
std::vector<GameObject*> Instantiate(Engine& engine, const SceneDesc& desc, bool placeRoot = false,
                                     Vector3 position = {}, Quaternion rotation = {});

namespace field_json {
// An asset or template a field names, looked up once for all the spawns of a template.
struct Resolved {
    std::shared_ptr<Asset> asset;
    std::shared_ptr<const Template> templ;
    bool ready = false;
};
}  // namespace field_json

// A template file, loaded through the asset cache as asset type "Template". Its first spawn
// resolves the assets and templates its fields name, once; every spawn after copies them from
// there, so a spawn no longer walks the content folder or the asset cache.
class FileTemplate final : public Asset, public Template {
public:
    static constexpr const char* kAssetType = "Template";
    explicit FileTemplate(SceneDesc desc) : desc_(std::move(desc)) {}
    const std::string& Name() const override { return desc_.file; }
    GameObject* Instantiate(Engine& engine, Vector3 position, Quaternion rotation) const override;
    const SceneDesc& Desc() const { return desc_; }

private:
    void Resolve() const;

    SceneDesc desc_;
    // Game thread only, as spawning is: one entry per field of desc_, in file order.
    mutable std::vector<field_json::Resolved> resolved_;
    mutable std::vector<SharedName> names_;  // one per object of desc_, shared by its copies
    mutable bool isResolved_ = false;
};

// Loads a template by content-relative path (cached). Null and an error text on failure.
std::shared_ptr<const Template> LoadTemplate(const std::string& path, std::string* error);

// Field values <-> JSON. Reading checks the value against the field's type.
namespace field_json {
struct ReadContext {
    // Ids of the objects of the file being read, with the component types each carries.
    const std::vector<ObjectDesc>* objects = nullptr;
};
// Checks `value` for a field of type `type`. False with a message (and a JSON pointer suffix
// relative to the value) when it does not fit.
bool Check(const ValueType& type, const nlohmann::json& value, const ReadContext& ctx, std::string* message,
           std::string* subPointer);
// The live objects built from a description, by description id.
class ObjectIds {
public:
    void Clear() { entries_.clear(); }
    void Add(long long id, GameObject* object) { entries_.emplace_back(id, object); }
    // After the last Add, before the first Find.
    void Seal();
    GameObject* Find(long long id) const;

private:
    std::vector<std::pair<long long, GameObject*>> entries_;  // sorted by id once sealed
};
// Writes a checked value into the field's storage. `objects` maps description ids to live
// objects; `resolved`, when given and ready, holds the asset or template the value names.
void Apply(const ValueType& type, const nlohmann::json& value, void* storage, const ObjectIds& objects,
           const Resolved* resolved = nullptr);
}  // namespace field_json

}  // namespace bh
