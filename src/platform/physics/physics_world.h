#pragma once
// The physics world service: owns the simulation behind the physics components and runs it in
// the frame's physics phase, in fixed steps of game time, delivering trigger and contact events
// after each step. Components register themselves; game code uses the components and the
// Physics queries. The simulation itself lives in physics/bullet/.
#include <cstddef>
#include <memory>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bh {

class PhysicsWorld final : public Service {
public:
    static constexpr float kFixedStep = 0.02f;   // seconds of game time per step
    static constexpr int kMaxStepsPerFrame = 8;  // time beyond this many steps is dropped

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // The world of the current engine, or null while nothing has made one (never makes one).
    static PhysicsWorld* Current();

    // Gravity in units per second squared (default (0, -9.81, 0)).
    void SetGravity(Vector3 gravity);
    Vector3 Gravity() const;

    // The physics phase: adds this frame's game time to the accumulator and runs the steps that
    // are due (none at time scale 0; at most kMaxStepsPerFrame), each followed by its events.
    void RunFrame();
    // One fixed step and its events, whatever the clock says (tests and benchmarks).
    void StepOnce();
    // Steps run by the last RunFrame.
    int StepsLastFrame() const;

    // Brings every collider up to date with its transform and fields now.
    void SyncTransforms();
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask);

    // Delivers the events waiting to be delivered (the end of the frame does this, so that
    // leaves caused by destruction arrive while the destroyed colliders can still be read).
    void DeliverEvents();

    // Registered colliders and bodies in the simulation (for tests and diagnostics).
    size_t ColliderCount() const;
    size_t BodyCount() const;
    // Times the broadphase tree of resting objects was built again because it had grown lopsided.
    int RestingTreeRebuilds() const;

    // ----- called by the components -----
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider);
    void AddRigidbody(Rigidbody* body, Vector3 velocity);
    void RemoveRigidbody(Rigidbody* body);
    Vector3 Velocity(const Rigidbody* body) const;
    void SetVelocity(Rigidbody* body, Vector3 velocity);
    void AddForce(Rigidbody* body, Vector3 force, ForceMode mode);
    // Collide-and-slide of a registered mover; writes whether it ended on walkable ground.
    Vector3 Move(CharacterMover* mover, Vector3 displacement, bool* grounded);

    struct Impl;

private:
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bh
