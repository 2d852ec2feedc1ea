/*
 * Stores tag and active-flag changes before reporting them to the engine, so its handlers already
 * see the new value; setting an equal value reports nothing.
 */
#include "platform/core/game_object.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh {

SharedName MakeName(std::string name) {
    return std::allocate_shared<const std::string>(PoolAllocator<std::string>(), std::move(name));
}

GameObject::~GameObject() {
    // The members are still alive in the destructor's body, so each component can give its type.
    for (const auto& c : components_) ++c->Type().deletions;
}

void GameObject::SetName(SharedName name) {
    static const SharedName empty = std::make_shared<const std::string>();
    // Name() dereferences this pointer unchecked, so null is replaced by a shared empty string.
    name_ = name ? std::move(name) : empty;
}

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    engine_->OnTagChanged(this, old);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("layer " + std::to_string(layer) + " of " + Name() + " is outside 0..31");
        layer = layer < 0 ? 0 : 31;
    }
    layer_ = layer;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    // An object already destroyed and awaiting deletion takes the flag without the engine being
    // told.
    if (!gone_) engine_->OnActiveChanged(this);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (type.isInstance(c.get())) return c.get();
    return nullptr;
}

}  // namespace bh
