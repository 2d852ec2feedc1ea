#pragma once
// The placement of a scene object: local position, rotation and scale relative to its parent,
// with world values derived through the parents. Every scene object has exactly one.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/pool.h"

namespace bh {

class Transform final : public Component {
    BH_COMPONENT(Transform, Component)
public:
    ~Transform() override;

    Vector3 LocalPosition() const { return localPosition_; }
    Quaternion LocalRotation() const { return localRotation_; }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Touch();
    }
    void SetLocalRotation(Quaternion r) {
        localRotation_ = r.Normalized();
        Touch();
    }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Touch();
    }
    // Local Euler angles in degrees, each read back in [0, 360).
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 Position() const;
    Quaternion Rotation() const;
    void SetPosition(Vector3 world);
    void SetRotation(Quaternion world);
    // World Euler angles in degrees, each read back in [0, 360).
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // The product of the scales down the hierarchy (exact without rotated, non-uniform parents).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    // Between this transform's local frame and the world.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }

    void Translate(Vector3 worldOffset) { SetPosition(Position() + worldOffset); }
    // Turns by Euler angles (degrees) about the local axes.
    void Rotate(Vector3 eulerDegrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees)); }
    // Turns so that forward points at `target`, up as close to world up as possible.
    void LookAt(Vector3 target, Vector3 up = Vector3::Up());

    Transform* Parent() const { return parent_; }
    bool HasParent() const { return parent_ != nullptr; }
    // Topmost ancestor, or this transform when it has no parent.
    Transform* Root();
    // Re-parents (null detaches). With `keepWorld` the world position, rotation and scale stay
    // as they were; otherwise the local values stay. Refuses a parent inside this subtree.
    void SetParent(Transform* parent, bool keepWorld = true);
    size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_[i]; }
    // Children in order. The list is in the recycled memory of scene objects.
    using ChildList = PooledVector<Transform*>;
    const ChildList& Children() const { return children_; }
    // True when `ancestor` is this transform or one of its parents.
    bool IsChildOf(const Transform* ancestor) const;

    // Change stamps, for systems that follow placements without reading every one each frame
    // (physics). Every change of a transform's local position, rotation, scale or parent gives it
    // a new stamp from one count per thread, so a later change always has a larger stamp. The
    // world placement of a transform has changed since a moment iff its ChainStamp (the largest
    // stamp on it and its ancestors) is larger than LastStamp() was at that moment.
    uint64_t Stamp() const { return stamp_; }
    uint64_t ChainStamp() const {
        uint64_t s = stamp_;
        for (const Transform* p = parent_; p; p = p->parent_) s = p->stamp_ > s ? p->stamp_ : s;
        return s;
    }
    static uint64_t LastStamp() { return stampCount_; }

    // Something that writes a transform again and again (an animator's pose) can be told of
    // every other change, so that it may leave out writing values the transform still holds:
    // `*flag` is set at every change that gives a new stamp, its own included, and at the
    // transform's destruction. One watcher at a time: false when another holds the transform.
    // Unwatch with another's flag does nothing.
    bool Watch(bool* flag) {
        if (watcher_ && watcher_ != flag) return false;
        watcher_ = flag;
        return true;
    }
    void Unwatch(const bool* flag) {
        if (watcher_ == flag) watcher_ = nullptr;
    }

private:
    void Touch() {
        stamp_ = ++stampCount_;
        if (watcher_) *watcher_ = true;
    }

    friend class Engine;
    static inline thread_local uint64_t stampCount_ = 0;
    // What reading or writing a placement touches (stamp, parent, local values, watcher: 64
    // bytes) fills the second cache line of the block, as blocks start on a line and the
    // component header takes 56 bytes of the first: a read or a write touches one line.
    [[maybe_unused]] uint64_t spare_ = 0;
    uint64_t stamp_ = 0;
    Transform* parent_ = nullptr;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    bool* watcher_ = nullptr;
    ChildList children_;
};

}  // namespace bh
