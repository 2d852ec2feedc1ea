/*
 * Computes world placement on demand by recursing up the parent chain; nothing world-space is
 * cached, so writers convert world values back into the parent's frame and store only local ones.
 * Each stored change goes through Touch, which renews the stamp and raises the watcher's flag.
 * Parent and child pointers mirror each other, so re-parenting and destruction update both sides.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace bh {

BH_REGISTER(Transform)
void Transform::Reflect(TypeBuilder<Transform>&) {}

Transform::~Transform() {
    if (watcher_) *watcher_ = true;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Children outlive their parent as roots with their local values unchanged, so their world
    // placement can jump; the new stamp reports that.
    for (Transform* c : children_) {
        c->parent_ = nullptr;
        c->Touch();
    }
}

Vector3 Transform::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

Quaternion Transform::Rotation() const {
    return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_;
}

Vector3 Transform::LossyScale() const { return parent_ ? Scale(parent_->LossyScale(), localScale_) : localScale_; }

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Touch();
}

// Solves parent * local = world for local, hence the parent's inverse on the left.
void Transform::SetRotation(Quaternion world) {
    localRotation_ = parent_ ? (parent_->Rotation().Inverse() * world).Normalized() : world.Normalized();
    Touch();
}

Vector3 Transform::TransformPoint(Vector3 local) const { return Position() + Rotation() * Scale(LossyScale(), local); }

// Undoes TransformPoint in reverse order: move, rotation, scale. An axis with scale near zero
// gives 0 instead of a division by zero; with scale 2, an offset of 6 becomes 3.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 s = LossyScale();
    Vector3 p = Rotation().Inverse() * (world - Position());
    auto safe = [](float v, float d) { return std::fabs(d) > 1e-12f ? v / d : 0.0f; };
    return {safe(p.x, s.x), safe(p.y, s.y), safe(p.z, s.z)};
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 d = target - Position();
    // A target at this very position gives no direction, so the rotation stays.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    // IsChildOf counts the transform itself, so this also refuses self-parenting. A cycle would
    // make every walk up the parents endless.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("cannot parent " + gameObject()->Name() + " under its own descendant");
        return;
    }
    // World values must be read before parent_ changes, as they derive from the old chain.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    Touch();
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Dividing by the new parent's scale keeps the world scale: world 6 under a parent of 2 is
        // stored as 3.
        Vector3 ps = parent_ ? parent_->LossyScale() : Vector3::One();
        auto safe = [](float v, float d) { return std::fabs(d) > 1e-12f ? v / d : 0.0f; };
        localScale_ = {safe(worldScale.x, ps.x), safe(worldScale.y, ps.y), safe(worldScale.z, ps.z)};
    }
    GameObject* g = gameObject();
    if (g && !g->DestroyPending()) g->engine().OnActiveChanged(g);
}

}  // namespace bh
