#pragma once
// Physics: colliders, rigid bodies, triggers, contacts, ray casts and the character mover.
// The simulation runs in fixed steps in the frame's physics phase (see frame.h); trigger and
// contact events are delivered after each step. The backend (physics/bullet/) is the only
// place that knows the library. docs/physics.md states which pairs raise which events.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace bh {

class Collider;
class HeightField;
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
// of both objects when the two begin to touch.
struct Contact {
    Collider* other = nullptr;  // the collider that was touched
    Collider* self = nullptr;   // this side's collider
    Vector3 point;              // world point between the two surfaces
    Vector3 normal;             // unit, pointing from `other` towards `self`
    Vector3 relativeVelocity;   // self's velocity minus other's, just before they touched
};

// The base of the collider shapes. `center` is in the object's local frame (scaled with it).
// A disabled collider, or one on an inactive object, takes no part in the simulation, ray
// casts or triggers. Shapes, `center`, `isTrigger` and the object's layer may change at any
// time; the world picks the change up before its next step or query frame.
class Collider : public Component {
    BH_COMPONENT(Collider, Component)
public:
    // Backend data. First, so that the fields the physics sync compares every step (these two
    // and the shapes' own below) share the component's second cache line.
    void* backend = nullptr;

    bool isTrigger = false;
    Vector3 center;

    // The world axis-aligned box around the collider, from its transform as it is now.
    virtual Bounds WorldBounds() const = 0;
    // The rigid body that moves this collider: the nearest enabled one on its own object or an
    // ancestor. Null for a static collider.
    Rigidbody* AttachedRigidbody() const;

    void OnEnabled() override;
    void OnDisabled() override;
};

class BoxCollider final : public Collider {
    BH_COMPONENT(BoxCollider, Collider)
public:
    Vector3 size = Vector3::One();
    Bounds WorldBounds() const override;
};

// Its radius is scaled by the largest of the object's three scale factors.
class SphereCollider final : public Collider {
    BH_COMPONENT(SphereCollider, Collider)
public:
    float radius = 0.5f;
    Bounds WorldBounds() const override;
};

// Its height is scaled along `direction`, its radius by the larger of the other two factors.
class CapsuleCollider final : public Collider {
    BH_COMPONENT(CapsuleCollider, Collider)
public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // axis: 0 x, 1 y, 2 z
    Bounds WorldBounds() const override;
};

// Ground shaped by a height field (core/height_field.h) laid out around the object's position
// (plus `center`), turned with it and scaled by its lossy scale. It is always static, whatever
// rigid body sits above it, and never a trigger. Ray casts hit the top of its surface only, so a
// ray from underground passes up through it. The heights are shared, not copied: the terrain
// that owns them hands them over, and a new field is picked up before the next step or query
// frame.
class TerrainCollider final : public Collider {
    BH_COMPONENT(TerrainCollider, Collider)
public:
    void SetHeights(std::shared_ptr<const HeightField> heights);
    // Null until heights are given: such a collider stops nothing.
    const std::shared_ptr<const HeightField>& Heights() const { return heights_; }
    // Goes up with every SetHeights.
    uint32_t HeightsVersion() const { return version_; }
    Bounds WorldBounds() const override;

private:
    std::shared_ptr<const HeightField> heights_;
    uint32_t version_ = 0;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Moves its object (and the colliders under it) by simulation. A kinematic body follows its
// transform and pushes others; it is not moved by forces. A disabled rigid body is absent: its
// colliders are static until it comes back.
class Rigidbody final : public Component {
    BH_COMPONENT(Rigidbody, Component)
public:
    float mass = 1;
    bool isKinematic = false;
    bool useGravity = true;
    // Continuous collision detection: a fast small body does not pass through thin walls.
    bool continuous = false;

    // World velocity in units per second of game time.
    Vector3 Velocity() const;
    // Ignored by a kinematic body.
    void SetVelocity(Vector3 v);
    // Force: the velocity changes by force / mass x the fixed step, applied over the next physics
    // step (not an impulse). Acceleration: by force x the fixed step over the next step. Impulse:
    // by force / mass at once. VelocityChange: by force at once. Kinematic bodies ignore it.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    void OnEnabled() override;
    void OnDisabled() override;

    void* backend = nullptr;

private:
    Vector3 velocity_;  // kept while the body is not in the world
};

// The capsule that moves the player: Move slides it along colliders (walls, floor, slopes up
// to `slopeLimit`), stepping up to `stepOffset`. It is itself a collider for contacts and
// triggers (bullets hit it, trigger volumes see it), always upright and never a trigger;
// dynamic bodies bounce off it without pushing it.
class CharacterMover final : public Collider {
    BH_COMPONENT(CharacterMover, Collider)
public:
    CharacterMover() { center = Vector3{0, 0.9f, 0}; }

    float radius = 0.3f;
    float height = 1.8f;    // end to end, caps included
    float slopeLimit = 45;  // degrees from level ground that can be walked up
    float stepOffset = 0.3f;

    // Moves by a world displacement; returns the displacement actually made. Does nothing (and
    // returns zero) while the mover is disabled or its object inactive.
    Vector3 Move(Vector3 displacement);
    // Whether the last Move ended standing on walkable ground.
    bool IsGrounded() const { return grounded; }
    Bounds WorldBounds() const override;

private:
    bool grounded = false;
};

// Queries of the active scene's physics world.
class Physics {
public:
    // The nearest hit along a ray within `maxDistance`, on colliders whose object's layer is in
    // `layerMask`. Triggers are not hit. A ray that starts inside a collider does not report it.
    // A zero direction hits nothing; lengths beyond a million units are cut to a million.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit,
                        float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = kAllLayers);
    // The fixed physics step in seconds of game time (default 0.02).
    static float FixedStep();
    // Queries see colliders where their transforms were at the first query of the frame or at
    // the last physics step; call this after moving colliders to have this frame's queries see
    // the move at once.
    static void SyncTransforms();
};

}  // namespace bh
