/*
 * Looks up component types, fields and methods by name, and copies object hierarchies through that
 * same type information. Cloning takes two passes: the first builds the copied objects and
 * components and records which copy stands for which original, the second fills in the registered
 * fields. References can therefore be redirected inside the copy whichever way they point. The
 * root is placed and construction finished only after both passes.
 */
#include "platform/core/reflection.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh {

TemplateRef::operator bool() const { return stored != nullptr || object.Get() != nullptr; }

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    // Later registrations (a derived type's) win over earlier ones.
    for (auto it = methods.rbegin(); it != methods.rend(); ++it)
        if (it->name == n) return &*it;
    return nullptr;
}

// Compares addresses, which works because StaticType keeps a single TypeInfo per registered class.
// A type counts as its own kind.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

namespace {
std::map<std::string, const TypeInfo*, std::less<>>& Types() {
    // Built on first use, since registrars in other source files call Add during static
    // initialisation, in no fixed order between files. The transparent std::less<> lets Find
    // search by string_view without making a string.
    static std::map<std::string, const TypeInfo*, std::less<>> types;
    return types;
}
}  // namespace

// Keeps only the pointer, so the TypeInfo must outlive the registry's use. A second type with the
// same name replaces the first.
void TypeRegistry::Add(const TypeInfo& type) { Types()[type.name] = &type; }

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (auto& [n, t] : Types()) all.push_back(t);
    return all;
}

// ---------------------------------------------------------------- cloning

namespace {
using Remap = std::unordered_map<const Object*, Object*>;

// Both pointers must address live values of exactly the kind that `type` names, as the casts check
// nothing. `remap` leads from each original to its copy.
void CopyValue(const ValueType& type, void* dst, const void* src, const Remap& remap) {
    switch (type.kind) {
        case ValueKind::Bool: *static_cast<bool*>(dst) = *static_cast<const bool*>(src); break;
        case ValueKind::Int:
        // Enums can be copied as int because MakeValueType refuses any enum of another size.
        case ValueKind::Enum: *static_cast<int*>(dst) = *static_cast<const int*>(src); break;
        case ValueKind::Float: *static_cast<float*>(dst) = *static_cast<const float*>(src); break;
        case ValueKind::Text: *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src); break;
        case ValueKind::Vector2: *static_cast<Vector2*>(dst) = *static_cast<const Vector2*>(src); break;
        case ValueKind::Vector3: *static_cast<Vector3*>(dst) = *static_cast<const Vector3*>(src); break;
        case ValueKind::Rotation: *static_cast<Quaternion*>(dst) = *static_cast<const Quaternion*>(src); break;
        case ValueKind::Color: *static_cast<Color*>(dst) = *static_cast<const Color*>(src); break;
        case ValueKind::Rect: *static_cast<Rect*>(dst) = *static_cast<const Rect*>(src); break;
        case ValueKind::ObjectRef:
        case ValueKind::ComponentRef: {
            // All references share one layout; references into the copied hierarchy follow it.
            const auto& from = *static_cast<const Ref<Object>*>(src);
            // A target outside the copied hierarchy, or null, is not in the map and is kept as it
            // is.
            Object* target = from.Get();
            auto it = remap.find(target);
            *static_cast<Ref<Object>*>(dst) = Ref<Object>(it != remap.end() ? it->second : target);
            break;
        }
        case ValueKind::Template: {
            const auto& from = *static_cast<const TemplateRef*>(src);
            auto& to = *static_cast<TemplateRef*>(dst);
            // The stored template is shared, not duplicated; only a live scene object is
            // redirected to its copy.
            to.stored = from.stored;
            GameObject* g = from.object.Get();
            auto it = remap.find(g);
            to.object = it != remap.end() ? static_cast<GameObject*>(it->second) : g;
            break;
        }
        case ValueKind::Asset:
            // Every AssetRef<T> holds one shared pointer of its T; copy it as the base.
            *static_cast<AssetRef<Asset>*>(dst) = *static_cast<const AssetRef<Asset>*>(src);
            break;
        case ValueKind::BoolList:
            *static_cast<std::vector<bool>*>(dst) = *static_cast<const std::vector<bool>*>(src);
            break;
        case ValueKind::List: {
            size_t n = type.list.size(src);
            // Sized first, so that each destination element exists before its address is taken.
            // Copying element by element, rather than the whole list, lets references in the list
            // be redirected too.
            type.list.resize(dst, n);
            for (size_t i = 0; i < n; ++i)
                CopyValue(*type.element, type.list.at(dst, i), type.list.at(const_cast<void*>(src), i), remap);
            break;
        }
    }
}
}  // namespace

GameObject* Engine::Clone(GameObject* original, Vector3 position, Quaternion rotation) {
    if (!original) return nullptr;
    Remap remap;
    std::vector<GameObject*> copies;
    std::vector<std::pair<Component*, Component*>> pairs;  // original, copy
    // Preorder walk: parents are built before their children.
    std::vector<std::pair<Transform*, Transform*>> stack{{original->transform(), nullptr}};
    while (!stack.empty()) {
        auto [src, parentCopy] = stack.back();
        stack.pop_back();
        GameObject* from = src->gameObject();
        GameObject* to = NewObjectUnderConstruction(from->Name());
        to->SetTag(from->Tag());
        to->layer_ = from->layer_;
        to->activeSelf_ = from->activeSelf_;
        // Attached before the local values are set, so those set below are the ones that stand.
        if (parentCopy) to->transform()->SetParent(parentCopy, false);
        to->transform()->SetLocalPosition(src->LocalPosition());
        to->transform()->SetLocalRotation(src->LocalRotation());
        to->transform()->SetLocalScale(src->LocalScale());
        remap[from] = to;
        remap[src] = to->transform();
        for (auto& c : from->Components()) {
            // The new object already has a transform, filled by the setters above.
            if (c.get() == from->transform()) continue;
            Component* copy = AddComponentUnderConstruction(to, c->Type());
            // A component that could not be made is left out of the map, so references to it go on
            // pointing at the original.
            if (!copy) continue;
            remap[c.get()] = copy;
            pairs.emplace_back(c.get(), copy);
        }
        copies.push_back(to);
        // Pushed in reverse because the stack pops the last one first: children A, B, C are
        // visited as A, B, C, each with its whole subtree before the next.
        for (auto it = src->Children().rbegin(); it != src->Children().rend(); ++it)
            stack.push_back({*it, to->transform()});
    }
    // Waits for the whole walk, since a field on the root may refer to a component on a child,
    // which enters the map only when that child is visited. Members that were never registered are
    // not copied, apart from the two set here by hand.
    for (auto [from, to] : pairs) {
        for (const FieldInfo& f : from->Type().fields) CopyValue(f.type, f.address(to), f.address(from), remap);
        to->SetEnabled(from->Enabled());
        to->guiDepth = from->guiDepth;
    }
    // The root is popped first, so it is always the first copy.
    GameObject* root = copies.front();
    // Replaces the position and rotation copied from the original; the copied local scale stays.
    root->transform()->SetPosition(position);
    root->transform()->SetRotation(rotation);
    // Comes last, so the objects handed over already have their fields, references and placement.
    FinishConstruction(copies);
    return root;
}

}  // namespace bh
