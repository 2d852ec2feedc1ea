#pragma once
// Physics: colliders, rigid bodies, triggers, contacts, ray casts and the character mover.
// The simulation runs in fixed steps in the frame's physics phase (see frame.h); trigger and
// contact events are delivered after each step. The backend (physics/bullet/) is the only
// place that knows the library.
#include <limits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace bh {

class Collider;
class Rigidbody;
class PhysicsWorld;

inline constexpr int kAllLayers = ~0;

// A hit of a ray cast.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    GameObject* gameObject() const;
    Transform* transform() const;
};

// A contact between a rigid body (or mover) and another collider, delivered to the components
// of both objects.
struct Contact {
    Collider* other = nullptr;     // the collider that was touched
    Collider* self = nullptr;      // this side's collider
    Vector3 point;
    Vector3 normal;
    Vector3 relativeVelocity;
};

// The base of the collider shapes. `center` is in the object's local frame. A disabled
// collider takes no part in the simulation, ray casts or triggers.
class Collider : public Component {
    BH_COMPONENT(Collider, Component)
public:
    bool isTrigger = false;
    Vector3 center;

    // The world axis-aligned box around the collider.
    virtual Bounds WorldBounds() const = 0;
    // The rigid body that moves this collider: on its own object or the nearest ancestor.
    Rigidbody* AttachedRigidbody() const;

    void OnEnabled() override;
    void OnDisabled() override;

    // Backend data.
    void* backend = nullptr;
};

class BoxCollider final : public Collider {
    BH_COMPONENT(BoxCollider, Collider)
public:
    Vector3 size = Vector3::One();
    Bounds WorldBounds() const override;
};

class SphereCollider final : public Collider {
    BH_COMPONENT(SphereCollider, Collider)
public:
    float radius = 0.5f;
    Bounds WorldBounds() const override;
};

class CapsuleCollider final : public Collider {
    BH_COMPONENT(CapsuleCollider, Collider)
public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // axis: 0 x, 1 y, 2 z
    Bounds WorldBounds() const override;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Moves its object (and the colliders under it) by simulation. A kinematic body follows its
// transform and pushes others; it is not moved by forces.
class Rigidbody final : public Component {
    BH_COMPONENT(Rigidbody, Component)
public:
    float mass = 1;
    bool isKinematic = false;
    bool useGravity = true;
    // Continuous collision detection: a fast small body does not pass through thin walls.
    bool continuous = false;

    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    // Force mode: the velocity changes by force / mass x the fixed step, applied over the next
    // physics step (not an impulse).
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    void OnEnabled() override;
    void OnDisabled() override;

    void* backend = nullptr;
};

// The capsule that moves the player: Move slides it along colliders (walls, floor, slopes up
// to `slopeLimit`), stepping up to `stepOffset`. It is itself a collider for contacts and triggers.
class CharacterMover final : public Component {
    BH_COMPONENT(CharacterMover, Component)
public:
    float radius = 0.3f;
    float height = 1.8f;
    Vector3 center{0, 0.9f, 0};
    float slopeLimit = 45;  // degrees
    float stepOffset = 0.3f;

    // Moves by a world displacement; returns the displacement actually made. Does nothing while
    // the mover is disabled.
    Vector3 Move(Vector3 displacement);
    bool IsGrounded() const { return grounded; }

    void OnEnabled() override;
    void OnDisabled() override;

    void* backend = nullptr;

private:
    bool grounded = false;
};

// Queries of the active scene's physics world.
class Physics {
public:
    // The nearest hit along a ray within `maxDistance`, on colliders whose object's layer is in
    // `layerMask`. Triggers are not hit. A ray that starts inside a collider does not report it.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit,
                        float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = kAllLayers);
    // The fixed physics step in seconds of game time (default 0.02).
    static float FixedStep();
};

}  // namespace bh
