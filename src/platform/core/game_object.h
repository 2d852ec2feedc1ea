#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a transform and components.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace bh {

class Engine;

// An object's name, shared by the objects made from one description, so that making them copies
// no text (a name longer than a few characters would otherwise be a heap block per object).
using SharedName = std::shared_ptr<const std::string>;
// A name of its own, in recycled memory.
SharedName MakeName(std::string name);

// An object's components, in a list whose memory is recycled with the object's.
using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

class GameObject final : public Object {
public:
    ~GameObject() override;

    Engine& engine() const { return *engine_; }
    // A number unique within the engine's run, given in creation order.
    uint64_t Id() const { return id_; }

    const std::string& Name() const { return *name_; }
    void SetName(std::string name) { name_ = MakeName(std::move(name)); }
    void SetName(SharedName name);  // null: the empty name
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    // Layers are 0..31; other values are clamped with an error line.
    void SetLayer(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    // It and all its ancestors are active.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Activating an object runs the pending creation steps of its subtree; deactivating stops
    // its per-frame steps and GUI passes. Setting the same value twice does nothing.
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    // Destruction asked for: the object still runs until the end of the frame.
    bool DestroyPending() const { return destroyPending_; }
    // Survives scene loads (applies to the root of its hierarchy).
    bool SurvivesLoads() const { return survivesLoads_; }

    // Adds a component; its creation step runs inside this call when the object is active.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* AddComponent(const TypeInfo& type);

    const ComponentList& Components() const { return components_; }
    // Counts the components added to and removed from this object, so that a lookup over
    // them can be kept until they change.
    uint32_t ComponentChanges() const { return componentChanges_; }

    // On this object only (inactive objects included), first match in order.
    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T, class A>
    void GetComponents(std::vector<T*, A>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Self first, then the parents nearest first.
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = transform_; t; t = t->Parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    // Self first, then the descendants depth first in child order. Without `includeInactive`
    // objects that are not active in the hierarchy are skipped.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return FindInSubtree<T>(transform_, includeInactive);
    }
    template <class T, class A>
    void GetComponentsInChildren(std::vector<T*, A>& out, bool includeInactive = false) const {
        CollectInSubtree<T>(transform_, includeInactive, out);
    }

private:
    friend class Engine;
    GameObject() = default;
    template <class T>
    static T* FindInSubtree(Transform* t, bool includeInactive) {
        GameObject* g = t->gameObject();
        if (!includeInactive && !g->activeInHierarchy_) return nullptr;
        if (T* c = g->GetComponent<T>()) return c;
        for (Transform* child : t->Children())
            if (T* c = FindInSubtree<T>(child, includeInactive)) return c;
        return nullptr;
    }
    template <class T, class A>
    static void CollectInSubtree(Transform* t, bool includeInactive, std::vector<T*, A>& out) {
        GameObject* g = t->gameObject();
        if (!includeInactive && !g->activeInHierarchy_) return;
        g->GetComponents<T>(out);
        for (Transform* child : t->Children()) CollectInSubtree<T, A>(child, includeInactive, out);
    }

    // What the frame's passes read of another object (its handle, in the base, its tag, its
    // flags and its transform) fills the first cache line of its block; the rest follows.
    std::string tag_ = "Untagged";
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool survivesLoads_ = false;
    bool constructing_ = false;  // being built by a load or a spawn: not in the game yet
    bool gone_ = false;          // destroyed, waiting to be deleted at the end of the frame
    int layer_ = 0;
    uint32_t componentChanges_ = 0;
    Engine* engine_ = nullptr;
    uint64_t id_ = 0;
    SharedName name_;
    ComponentList components_;
};

}  // namespace bh
