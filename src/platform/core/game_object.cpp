#include "platform/core/game_object.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh {

GameObject::~GameObject() = default;

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (!gone_) engine_->OnTagChanged(this, old);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("layer " + std::to_string(layer) + " of " + name_ + " is outside 0..31");
        layer = layer < 0 ? 0 : 31;
    }
    layer_ = layer;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    if (!gone_) engine_->OnActiveChanged(this);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (type.isInstance(c.get())) return c.get();
    return nullptr;
}

}  // namespace bh
