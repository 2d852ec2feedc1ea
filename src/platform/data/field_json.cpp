/*
 * Turns one field, given as a type description and an untyped pointer, into JSON. The kind alone
 * selects the cast, so the pointer must lead to exactly the C++ type that kind stands for.
 * References are written as ids, names or paths instead of contents, with null for an empty one,
 * and lists recurse through their element type.
 */
#include "platform/data/field_json.h"

#include "platform/core/asset.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/data/float_json.h"

namespace bh::field_json {

using nlohmann::json;

json Write(const ValueType& type, const void* p) {
    auto vec = [](std::initializer_list<float> l) {
        json a = json::array();
        for (float x : l) a.push_back(FloatJson(x));
        return a;
    };
    switch (type.kind) {
        case ValueKind::Bool: return *static_cast<const bool*>(p);
        case ValueKind::Int: return *static_cast<const int*>(p);
        case ValueKind::Float: return FloatJson(*static_cast<const float*>(p));
        case ValueKind::Text: return *static_cast<const std::string*>(p);
        // The number is an index into the names. With three names, 1 becomes the second name,
        // while 7 or -1 is kept as a plain number so the value is not lost.
        case ValueKind::Enum: {
            int i = *static_cast<const int*>(p);
            const auto& names = type.enumInfo->values;
            return i >= 0 && static_cast<size_t>(i) < names.size() ? json(names[static_cast<size_t>(i)]) : json(i);
        }
        case ValueKind::Vector2: {
            auto v = *static_cast<const Vector2*>(p);
            return vec({v.x, v.y});
        }
        case ValueKind::Vector3: {
            auto v = *static_cast<const Vector3*>(p);
            return vec({v.x, v.y, v.z});
        }
        // Written as three Euler angles, not as the four quaternion components.
        case ValueKind::Rotation: {
            auto e = static_cast<const Quaternion*>(p)->EulerAngles();
            return vec({e.x, e.y, e.z});
        }
        case ValueKind::Color: {
            auto c = *static_cast<const Color*>(p);
            return vec({c.r, c.g, c.b, c.a});
        }
        case ValueKind::Rect: {
            auto r = *static_cast<const Rect*>(p);
            return vec({r.x, r.y, r.width, r.height});
        }
        case ValueKind::ObjectRef: {
            auto* g = static_cast<const Ref<GameObject>*>(p)->Get();
            return g ? json{{"ref", g->Id()}} : json(nullptr);
        }
        // The id names only the owning object, so the type name is added to tell which of its
        // components is meant.
        case ValueKind::ComponentRef: {
            auto* c = static_cast<const Ref<Component>*>(p)->Get();
            return c ? json{{"ref", c->gameObject()->Id()}, {"type", c->Type().name}} : json(nullptr);
        }
        // A stored template wins over a live object; with neither, the result is null.
        case ValueKind::Template: {
            const auto& t = *static_cast<const TemplateRef*>(p);
            if (t.stored) return t.stored->Name();
            if (GameObject* g = t.object.Get()) return json{{"ref", g->Id()}};
            return nullptr;
        }
        case ValueKind::Asset: {
            const auto& a = *static_cast<const AssetRef<Asset>*>(p);
            return a ? json(a->Path()) : json(nullptr);
        }
        // vector<bool> packs its bits and has no addressable elements, so the pointer-based List
        // case cannot serve it.
        case ValueKind::BoolList: {
            json a = json::array();
            for (bool b : *static_cast<const std::vector<bool>*>(p)) a.push_back(b);
            return a;
        }
        case ValueKind::List: {
            json a = json::array();
            size_t n = type.list.size(p);
            // Each element is written by its own type, so lists of lists work too. The const_cast
            // only satisfies the signature of at; nothing is changed here.
            for (size_t i = 0; i < n; ++i) a.push_back(Write(*type.element, type.list.at(const_cast<void*>(p), i)));
            return a;
        }
    }
    // Reached only by a kind without a case above, since every case returns.
    return nullptr;
}

}  // namespace bh::field_json
