#pragma once
// Models: glTF 2.0 files (.gltf with their buffers and pictures beside them, or .glb) under
// content/, asset type "Model". A model is a tree of nodes; a node has a name, a local
// placement and at most one mesh of one or more parts, each part a Mesh with its Material
// (base colour, base-colour texture, alpha cut-out as "_Cutoff"). Node animations become
// AnimationClips whose tracks move the node objects by their name paths, as clips written by
// hand do.
//
// glTF's frame is right-handed with +z the model's front; ours is left-handed. Loading mirrors
// x (a model's left stays on its left), which also keeps its faces' winding right.
//
// Placing a model builds one scene object per node under the placing object (ModelInstance in
// scene data; Build in code): node objects carry the node's name and placement, and a
// MeshRenderer for the first part of its mesh (further parts get child objects "NAME part 2",
// ...). A Model is also a Template, so code can Spawn it; the copy's root is named after it.
//
// The file is read by the glTF backend (render/gltf/), the only code that knows the library. A
// broken or hostile file (bad JSON, an index out of range, a buffer or picture outside
// content/, counts beyond the limits below or beyond the data) gives one error naming the file,
// and no model.
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/core/asset.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace bh {

class Model final : public Asset, public Template, public ClipSource {
public:
    static constexpr const char* kAssetType = "Model";
    // Limits on what a file may ask for.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr size_t kMaxNodes = 4096;
    static constexpr size_t kMaxParts = 4096;     // mesh parts over the whole model
    static constexpr size_t kMaxKeys = 1u << 20;  // keyframes over all animations

    struct Part {
        std::shared_ptr<Mesh> mesh;
        AssetRef<Material> material;  // null draws in plain white
    };
    struct Node {
        std::string name;
        int parent = -1;  // index of an earlier node; -1 for a root
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::One();
        int mesh = -1;     // index into Meshes()
        std::string path;  // names from the model's root object down: "Body/Arm"
    };
    struct MeshGroup {
        std::string name;
        std::vector<Part> parts;
    };

    Model(std::string name, std::vector<Node> nodes, std::vector<MeshGroup> meshes,
          std::vector<std::shared_ptr<AnimationClip>> clips);

    // The file's stem ("soldier" for models/soldier.glb).
    const std::string& Name() const override { return name_; }
    // Parents before children, in the file's order within each parent.
    const std::vector<Node>& Nodes() const { return nodes_; }
    const std::vector<MeshGroup>& Meshes() const { return meshes_; }
    const std::vector<std::shared_ptr<AnimationClip>>& Clips() const { return clips_; }
    // The clip of the animation with that name; null when there is none. Controllers name it as
    // "models/x.glb#NAME".
    std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const override;

    // Makes (or finds, for a copy that already has them) the node objects under `parent` and
    // gives their renderers the model's meshes. Returns the node objects in node order.
    PooledVector<GameObject*> Build(Engine& engine, Transform* parent) const;
    GameObject* Instantiate(Engine& engine, Vector3 position, Quaternion rotation) const override;

private:
    std::string name_;
    std::vector<Node> nodes_;
    std::vector<MeshGroup> meshes_;
    std::vector<std::shared_ptr<AnimationClip>> clips_;
};

// Reads a glTF model file (.gltf or .glb) by full path; `path` is its content-relative path,
// which errors name and against which its buffers and pictures are found. Implemented by the
// glTF backend. Null and `error` ("models/x.gltf: ...") on failure.
std::shared_ptr<Model> LoadModelFile(const std::string& fullPath, const std::string& path, std::string* error);

// Places a model in a scene: in its creation step the model's nodes are built under this
// object (a copy of an object that already holds them only gets its meshes back).
class ModelInstance final : public Component {
    BH_COMPONENT(ModelInstance, Component)
public:
    AssetRef<Model> model;
    void OnCreate() override;
};

}  // namespace bh
