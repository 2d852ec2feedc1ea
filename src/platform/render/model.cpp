/*
 * Turns a loaded model into scene objects. ModelInstance and Instantiate both go through Build,
 * which walks the nodes in order, finds or creates an object for each and hands its mesh parts to
 * Dress. Because objects are looked up by name before any is created, building again under the
 * same parent reuses what is there.
 */
#include "platform/render/model.h"

#include "platform/core/game_object.h"
#include "platform/render/renderer.h"

namespace bh {
namespace {

// The child of `parent` named `name`, or null.
GameObject* Child(Transform* parent, const std::string& name) {
    // Looks at direct children only, and the first match wins, so siblings need different names to
    // get an object each.
    for (Transform* c : parent->Children())
        if (c->gameObject()->Name() == name) return c->gameObject();
    return nullptr;
}

// The object for one mesh part: found or made, with its renderer given the part. A renderer the
// object already has (a template's SkinnedMeshRenderer for the hands) is the one dressed.
void Dress(GameObject* g, const Model::Part& part) {
    Renderer* r = g->GetComponent<Renderer>();
    if (!r) r = g->AddComponent<MeshRenderer>();
    r->SetMesh(part.mesh);
    // A material already set on the renderer is kept, so a copy's own material survives a rebuild;
    // the mesh is always replaced.
    if (!r->SharedMaterial()) r->SetSharedMaterial(part.material);
}

}  // namespace

Model::Model(std::string name, std::vector<Node> nodes, std::vector<MeshGroup> meshes,
             std::vector<std::shared_ptr<AnimationClip>> clips)
    : name_(std::move(name)), nodes_(std::move(nodes)), meshes_(std::move(meshes)), clips_(std::move(clips)) {}

std::shared_ptr<const AnimationClip> Model::FindClip(std::string_view name) const {
    // When names repeat, the first clip in the list is returned.
    for (const auto& c : clips_)
        if (c->name == name) return c;
    return nullptr;
}

PooledVector<GameObject*> Model::Build(Engine& engine, Transform* parent) const {
    PooledVector<GameObject*> made(nodes_.size(), nullptr);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        // Parents come before their children in nodes_, so made[n.parent] is already filled; a
        // node listed before its parent would dereference null here.
        Transform* under = n.parent >= 0 ? made[static_cast<size_t>(n.parent)]->transform() : parent;
        GameObject* g = Child(under, n.name);
        if (!g) {
            g = engine.CreateObject(n.name, under);
            // Layer and placement are set only on new objects; one that was found keeps its own,
            // including any changes made since.
            g->SetLayer(under->gameObject()->Layer());
            g->transform()->SetLocalPosition(n.position);
            g->transform()->SetLocalRotation(n.rotation);
            g->transform()->SetLocalScale(n.scale);
        }
        made[i] = g;
        if (n.mesh < 0) continue;
        const MeshGroup& m = meshes_[static_cast<size_t>(n.mesh)];
        for (size_t p = 0; p < m.parts.size(); ++p) {
            GameObject* holder = g;
            // Part 0 goes on the node's object itself. For a node "Body" with three parts, p = 1
            // and p = 2 go on children "Body part 2" and "Body part 3".
            if (p > 0) {
                std::string partName = n.name + " part " + std::to_string(p + 1);
                holder = Child(g->transform(), partName);
                if (!holder) {
                    holder = engine.CreateObject(partName, g->transform());
                    holder->SetLayer(g->Layer());
                }
            }
            Dress(holder, m.parts[p]);
        }
    }
    return made;
}

GameObject* Model::Instantiate(Engine& engine, Vector3 position, Quaternion rotation) const {
    GameObject* root = engine.CreateObject(name_);
    root->transform()->SetPosition(position);
    root->transform()->SetRotation(rotation);
    Build(engine, root->transform());
    return root;
}

namespace {
// Controllers may name a model's clips ("models/soldier.glb#Run").
[[maybe_unused]] const bool kClipSourcesRegistered = [] {
    RegisterClipSourceType(".glb", Model::kAssetType);
    RegisterClipSourceType(".gltf", Model::kAssetType);
    return true;
}();
}  // namespace

BH_REGISTER(ModelInstance)
void ModelInstance::Reflect(TypeBuilder<ModelInstance>& t) { t.Field("model", &ModelInstance::model); }

void ModelInstance::OnCreate() {
    // With no model set nothing is built, and the object stays as it is.
    if (const Model* m = model.Get()) m->Build(engine(), transform());
}

}  // namespace bh
