#pragma once
// Run-time type information of components: the registered type name, public and private fields
// and event operations, so scene data can create and fill components, the snapshot can read
// them, spawning can copy them and delayed calls and animation events can reach them by name.
//
//   class Spinner : public Component {
//       BH_COMPONENT(Spinner, Component)
//   public:
//       float speed = 90;          // degrees per second of game time
//   private:
//       float turned = 0;
//   };
//   // spinner.cpp
//   BH_REGISTER(Spinner)
//   void Spinner::Reflect(TypeBuilder<Spinner>& t) {
//       t.Field("speed", &Spinner::speed);
//       t.Private("turned", &Spinner::turned);
//       t.Method("Reverse", &Spinner::Reverse);
//   }
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bh {

class Component;
class GameObject;
class Transform;
struct TypeInfo;

// A template reference: a stored template (file) or a scene object to copy. Spawned through
// Engine::Spawn.
class Template;
struct TemplateRef {
    std::shared_ptr<const Template> stored;  // a template file
    Ref<GameObject> object;                  // or a live scene object
    explicit operator bool() const;
};

enum class ValueKind {
    Bool,
    Int,
    Float,
    Text,
    Enum,
    Vector2,
    Vector3,
    Rotation,
    Color,
    Rect,
    ObjectRef,
    ComponentRef,
    Template,
    Asset,
    List,
    BoolList,  // std::vector<bool>, which has no element addresses
};

struct EnumInfo {
    std::string name;
    std::vector<std::string> values;  // value i has the integer i
};

template <class E>
struct EnumNames;  // specialise: static EnumInfo Get();

struct ListOps {
    size_t (*size)(const void* list);
    void (*resize)(void* list, size_t n);
    void* (*at)(void* list, size_t i);
};

// What lives at a field's address.
struct ValueType {
    ValueKind kind = ValueKind::Int;
    const EnumInfo* enumInfo = nullptr;            // Enum
    const TypeInfo& (*componentType)() = nullptr;  // ComponentRef: the referenced type
    const char* assetType = nullptr;               // Asset: the asset type name
    std::shared_ptr<ValueType> element;            // List: the element type
    ListOps list{};                                // List
};

struct FieldInfo {
    std::string name;
    bool isPublic = true;
    ValueType type;
    std::function<void*(Component*)> address;
};

struct CallArg {
    enum class Kind { None, Float, Int, Text } kind = Kind::None;
    float f = 0;
    int i = 0;
    std::string s;
};

struct MethodInfo {
    std::string name;
    CallArg::Kind arg = CallArg::Kind::None;
    std::function<void(Component*, const CallArg&)> invoke;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::function<bool(const Component*)> isInstance;
    // The type (or a base between it and Component) overrides the per-frame step: only such
    // components are walked every frame.
    bool hasFrameStep = false;
    // The same for the GUI pass: only such components are visited by the GUI's passes.
    bool hasGuiPass = false;
    // Spawns its templates again and again (on a timer, in waves): lint warns when such a
    // component's template can spawn the file that holds it.
    bool spawnsRepeatedly = false;
    std::vector<FieldInfo> fields;    // base fields first, in declaration order
    std::vector<MethodInfo> methods;  // base methods first; a later one of the same name wins
    // Components of exactly this type deleted so far in the process (bumped just before the
    // memory goes). A pointer to a component of this type, taken while it was live, still points
    // at that live component as long as this figure is what it was when the pointer was taken.
    mutable uint64_t deletions = 0;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    bool IsA(const TypeInfo& other) const;
};

class TypeRegistry {
public:
    static void Add(const TypeInfo& type);
    // Null when no component type has that name.
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
};

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<AssetRef<T>> : std::true_type {
    using Target = T;
};

template <class V>
ValueType MakeValueType();

template <class C>
const TypeInfo& ComponentTypeOf() {
    return C::StaticType();
}

template <class V>
ValueType MakeValueType() {
    ValueType t;
    if constexpr (std::is_same_v<V, bool>) t.kind = ValueKind::Bool;
    else if constexpr (std::is_same_v<V, int>) t.kind = ValueKind::Int;
    else if constexpr (std::is_same_v<V, float>) t.kind = ValueKind::Float;
    else if constexpr (std::is_same_v<V, std::string>) t.kind = ValueKind::Text;
    else if constexpr (std::is_enum_v<V>) {
        static_assert(sizeof(V) == sizeof(int), "reflected enums are int-sized");
        t.kind = ValueKind::Enum;
        static const EnumInfo info = EnumNames<V>::Get();
        t.enumInfo = &info;
    } else if constexpr (std::is_same_v<V, Vector2>) t.kind = ValueKind::Vector2;
    else if constexpr (std::is_same_v<V, Vector3>) t.kind = ValueKind::Vector3;
    else if constexpr (std::is_same_v<V, Quaternion>) t.kind = ValueKind::Rotation;
    else if constexpr (std::is_same_v<V, Color>) t.kind = ValueKind::Color;
    else if constexpr (std::is_same_v<V, Rect>) t.kind = ValueKind::Rect;
    else if constexpr (std::is_same_v<V, TemplateRef>) t.kind = ValueKind::Template;
    else if constexpr (IsRef<V>::value) {
        using Target = typename IsRef<V>::Target;
        if constexpr (std::is_same_v<Target, GameObject>) t.kind = ValueKind::ObjectRef;
        else {
            t.kind = ValueKind::ComponentRef;
            t.componentType = &ComponentTypeOf<Target>;
        }
    } else if constexpr (IsAsset<V>::value) {
        t.kind = ValueKind::Asset;
        t.assetType = IsAsset<V>::Target::kAssetType;
    } else if constexpr (IsVector<V>::value) {
        using E = typename IsVector<V>::Element;
        if constexpr (std::is_same_v<E, bool>) {
            static_assert(std::is_same_v<V, std::vector<bool>>, "a list of bools is a std::vector<bool>");
            t.kind = ValueKind::BoolList;
        } else {
            t.kind = ValueKind::List;
            t.element = std::make_shared<ValueType>(MakeValueType<E>());
            t.list.size = [](const void* l) { return static_cast<const V*>(l)->size(); };
            t.list.resize = [](void* l, size_t n) { static_cast<V*>(l)->resize(n); };
            t.list.at = [](void* l, size_t i) -> void* { return &(*static_cast<V*>(l))[i]; };
        }
    } else {
        static_assert(sizeof(V) == 0, "this field type cannot be reflected");
    }
    return t;
}
}  // namespace detail

// Fills a TypeInfo from a component's Reflect function.
template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class V>
    TypeBuilder& Field(std::string name, V C::*member) {
        return Add(std::move(name), member, true);
    }
    template <class V>
    TypeBuilder& Private(std::string name, V C::*member) {
        return Add(std::move(name), member, false);
    }

    TypeBuilder& SpawnsRepeatedly() {
        info_.spawnsRepeatedly = true;
        return *this;
    }

    TypeBuilder& Method(std::string name, void (C::*m)()) {
        return AddMethod(std::move(name), CallArg::Kind::None,
                         [m](Component* c, const CallArg&) { (static_cast<C*>(c)->*m)(); });
    }
    TypeBuilder& Method(std::string name, void (C::*m)(float)) {
        return AddMethod(std::move(name), CallArg::Kind::Float,
                         [m](Component* c, const CallArg& a) { (static_cast<C*>(c)->*m)(a.f); });
    }
    TypeBuilder& Method(std::string name, void (C::*m)(int)) {
        return AddMethod(std::move(name), CallArg::Kind::Int,
                         [m](Component* c, const CallArg& a) { (static_cast<C*>(c)->*m)(a.i); });
    }
    TypeBuilder& Method(std::string name, void (C::*m)(const std::string&)) {
        return AddMethod(std::move(name), CallArg::Kind::Text,
                         [m](Component* c, const CallArg& a) { (static_cast<C*>(c)->*m)(a.s); });
    }

private:
    template <class V>
    TypeBuilder& Add(std::string name, V C::*member, bool isPublic) {
        FieldInfo f;
        f.name = std::move(name);
        f.isPublic = isPublic;
        f.type = detail::MakeValueType<V>();
        f.address = [member](Component* c) -> void* { return &(static_cast<C*>(c)->*member); };
        for (FieldInfo& existing : info_.fields)
            if (existing.name == f.name) {
                existing = std::move(f);
                return *this;
            }
        info_.fields.push_back(std::move(f));
        return *this;
    }
    TypeBuilder& AddMethod(std::string name, CallArg::Kind arg, std::function<void(Component*, const CallArg&)> fn) {
        info_.methods.push_back({std::move(name), arg, std::move(fn)});
        return *this;
    }
    TypeInfo& info_;
};

namespace detail {
template <class C, class Base>
TypeInfo BuildTypeInfo(const char* name) {
    TypeInfo info;
    if constexpr (!std::is_same_v<Base, Component>) {
        const TypeInfo& base = Base::StaticType();
        info.base = &base;
        info.fields = base.fields;
        info.methods = base.methods;
    }
    info.name = name;
    if constexpr (!std::is_abstract_v<C>) info.create = [] { return std::unique_ptr<Component>(new C()); };
    info.isInstance = [](const Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
    // Naming an inherited member gives a pointer of the class that declares it, so the type is
    // Component's own exactly when nobody on the way down overrides the step.
    info.hasFrameStep = !std::is_same_v<decltype(&C::OnFrame), void (Component::*)()>;
    info.hasGuiPass = !std::is_same_v<decltype(&C::OnGui), void (Component::*)()>;
    TypeBuilder<C> builder(info);
    C::Reflect(builder);
    return info;
}
struct Registrar {
    explicit Registrar(const TypeInfo& t) { TypeRegistry::Add(t); }
};
}  // namespace detail

}  // namespace bh

// Inside a component class: declares its type information and its Reflect function.
#define BH_COMPONENT(Class, Base)                                        \
public:                                                                  \
    using BaseType = Base;                                               \
    static const ::bh::TypeInfo& StaticType();                           \
    const ::bh::TypeInfo& Type() const override { return StaticType(); } \
    static void Reflect(::bh::TypeBuilder<Class>& t);                    \
                                                                         \
private:

// In the component's .cpp: defines its type information and registers it by name.
#define BH_REGISTER(Class) BH_REGISTER_AS(Class, #Class)
#define BH_REGISTER_AS(Class, Name)                                                                   \
    const ::bh::TypeInfo& Class::StaticType() {                                                       \
        static const ::bh::TypeInfo info = ::bh::detail::BuildTypeInfo<Class, Class::BaseType>(Name); \
        return info;                                                                                  \
    }                                                                                                 \
    static const ::bh::detail::Registrar bh_registrar_##Class(Class::StaticType());

// Names of an enum's values, in order of their integer values.
#define BH_ENUM_NAMES(Enum, ...)                                 \
    template <>                                                  \
    struct bh::EnumNames<Enum> {                                 \
        static EnumInfo Get() { return {#Enum, {__VA_ARGS__}}; } \
    };
