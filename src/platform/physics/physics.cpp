/*
 * Connects the physics components to the world that simulates them. A component joins when it is
 * enabled and leaves when it is disabled, and in between a non-null backend pointer marks it as
 * registered, so calls that need the simulation are passed on to the world. A rigid body outside
 * the world keeps its velocity in its own field, which is handed over on joining and read back on
 * leaving. Collider bounds are computed on request from the shape geometry, without the world.
 */
#include "platform/physics/physics.h"

#include "platform/core/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/shape_geometry.h"

namespace bh {
namespace {

// The world of the running engine, made on first use.
PhysicsWorld* WorldToJoin() {
    // With no current engine the result is null, and the callers then leave their component
    // unregistered.
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->Get<PhysicsWorld>() : nullptr;
}

}  // namespace

// A hit without a collider, such as a default-constructed one, answers null here instead of
// dereferencing it.
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

// ---------------------------------------------------------------- colliders

BH_REGISTER(Collider)
void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("center", &Collider::center);
}

// Walks from the collider's own object towards the root and stops at the first enabled body. A
// disabled body is passed over, so a collider under a disabled body whose parent has an enabled
// one belongs to the parent's. Nothing is cached: the answer follows reparenting, at the cost of a
// walk per call.
Rigidbody* Collider::AttachedRigidbody() const {
    for (Transform* t = transform(); t; t = t->Parent()) {
        GameObject* g = t->gameObject();
        for (auto& c : g->Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->Enabled()) return rb;
    }
    return nullptr;
}

void Collider::OnEnabled() {
    if (PhysicsWorld* w = WorldToJoin()) w->AddCollider(this);
}

// A collider that was enabled without an engine has no backend and so nothing to remove.
void Collider::OnDisabled() {
    // Find, not Get: during the engine's teardown no new world may be made.
    if (backend) engine().Find<PhysicsWorld>()->RemoveCollider(this);
}

BH_REGISTER(BoxCollider)
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) { t.Field("size", &BoxCollider::size); }
// WorldGeometry picks the shape by the collider's run-time type, which is why the other shapes
// have this same body. A new shape needs its own branch there.
Bounds BoxCollider::WorldBounds() const { return GeometryBounds(WorldGeometry(*this)); }

BH_REGISTER(SphereCollider)
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) { t.Field("radius", &SphereCollider::radius); }
Bounds SphereCollider::WorldBounds() const { return GeometryBounds(WorldGeometry(*this)); }

BH_REGISTER(CapsuleCollider)
void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
}
Bounds CapsuleCollider::WorldBounds() const { return GeometryBounds(WorldGeometry(*this)); }

BH_REGISTER(TerrainCollider)
void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>&) {}
// The version goes up even when the same field is handed over again, so a change can be noticed by
// comparing numbers instead of pointers.
void TerrainCollider::SetHeights(std::shared_ptr<const HeightField> heights) {
    heights_ = std::move(heights);
    ++version_;
}
Bounds TerrainCollider::WorldBounds() const { return GeometryBounds(WorldGeometry(*this)); }

// ---------------------------------------------------------------- rigid bodies

BH_REGISTER(Rigidbody)
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass);
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("useGravity", &Rigidbody::useGravity);
    t.Field("continuous", &Rigidbody::continuous);
}

// A set backend is taken to mean that the world exists, so the result of Find is used directly.
Vector3 Rigidbody::Velocity() const { return backend ? engine().Find<PhysicsWorld>()->Velocity(this) : velocity_; }

void Rigidbody::SetVelocity(Vector3 v) {
    if (isKinematic) return;
    if (backend) engine().Find<PhysicsWorld>()->SetVelocity(this, v);
    else velocity_ = v;
}

// A registered body leaves the meaning of the mode to the world; otherwise the change goes into
// the stored velocity that the world receives on joining.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic) return;
    if (backend) {
        engine().Find<PhysicsWorld>()->AddForce(this, force, mode);
        return;
    }
    // Not in the world: only the changes that act at once can be kept.
    float m = mass > 0 ? mass : 1;
    // An impulse of 6 on a mass of 2 adds 3 to the velocity; a mass of zero or less counts as 1,
    // which avoids a division by zero. Force and Acceleration match neither test and are dropped,
    // since they need a step to act over.
    if (mode == ForceMode::Impulse) velocity_ += force / m;
    else if (mode == ForceMode::VelocityChange) velocity_ += force;
}

void Rigidbody::OnEnabled() {
    if (PhysicsWorld* w = WorldToJoin()) w->AddRigidbody(this, velocity_);
}

// Without a backend the stored velocity is already the current one and must not be overwritten.
void Rigidbody::OnDisabled() {
    if (!backend) return;
    PhysicsWorld* w = engine().Find<PhysicsWorld>();
    // Read before the removal, while the world still knows the body, so that enabling it again
    // resumes at the same speed.
    velocity_ = w->Velocity(this);
    w->RemoveRigidbody(this);
}

// ---------------------------------------------------------------- the mover

BH_REGISTER(CharacterMover)
void CharacterMover::Reflect(TypeBuilder<CharacterMover>& t) {
    t.Field("radius", &CharacterMover::radius);
    t.Field("height", &CharacterMover::height);
    t.Field("slopeLimit", &CharacterMover::slopeLimit);
    t.Field("stepOffset", &CharacterMover::stepOffset);
    t.Private("grounded", &CharacterMover::grounded);
}

Vector3 CharacterMover::Move(Vector3 displacement) {
    // An unregistered mover has no simulation data to sweep with, so both conditions must hold
    // before the world is asked.
    if (!backend || !IsActiveAndEnabled()) return {};
    return engine().Find<PhysicsWorld>()->Move(this, displacement, &grounded);
}

Bounds CharacterMover::WorldBounds() const { return GeometryBounds(WorldGeometry(*this)); }

// ---------------------------------------------------------------- queries

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask) {
    // A query does not create a world: without one there is nothing to hit, and the hit record is
    // left untouched.
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return false;
    return w->Raycast(origin, direction, hit, maxDistance, layerMask);
}

float Physics::FixedStep() { return PhysicsWorld::kFixedStep; }

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

}  // namespace bh
