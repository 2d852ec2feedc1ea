// PhysicsWorld on Bullet: registration, the sync of components into Bullet objects, fixed steps,
// trigger and contact events, ray casts.
#include "platform/physics/bullet/bullet_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/core/game_object.h"
#include "platform/core/height_field.h"
#include "platform/core/log.h"
#include "platform/core/prefetch.h"
#include "platform/core/transform.h"

namespace bh {
namespace {

constexpr float kTouchDistance = 0.01f;  // a new contact begins once the surfaces are this close
constexpr float kMinDimension = 0.001f;  // Bullet shapes are never thinner than this
constexpr float kMinMass = 1e-4f;
constexpr float kMaxRay = 1e6f;

BodyRec* BodyOf(const btCollisionObject* o) { return o ? static_cast<BodyRec*>(o->getUserPointer()) : nullptr; }

// Changes whenever an ancestor of the transform is replaced.
uintptr_t ChainSignature(const Transform* t) {
    uintptr_t s = 0;
    for (const Transform* p = t->Parent(); p; p = p->Parent()) s = s * 31 + reinterpret_cast<uintptr_t>(p);
    return s;
}

// An object whose destruction has taken effect (it is only waiting to be freed).
bool IsGone(const GameObject* g) { return g->DestroyPending() && !g->ActiveInHierarchy(); }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Vector3 p, Quaternion q) {
    return Finite(p) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A placement Bullet cannot take: said once per body, and the body stays where it was.
bool PlacementUsable(BodyRec* b, const GameObject* g, Vector3 p, Quaternion q) {
    if (Finite(p, q)) return true;
    if (!b->loggedPlacement) {
        Log::Error("physics: " + g->Name() +
                   " has a position or rotation that is not a finite number; its colliders stay where they were");
        b->loggedPlacement = true;
    }
    return false;
}

// A size Bullet can take.
float Dim(float v) { return std::isfinite(v) && v > kMinDimension ? v : kMinDimension; }

std::unique_ptr<btCollisionShape> MakeShape(const ShapeGeometry& g) {
    switch (g.kind) {
        case ShapeGeometry::Kind::HeightField: {
            const HeightField* f = g.field;
            if (!f || f->Empty()) return std::make_unique<btEmptyShape>();
            // Bullet centres the field on its box; WorldGeometry places the body there.
            auto s = std::make_unique<btHeightfieldTerrainShape>(f->Columns(), f->Rows(), f->Heights().data(),
                                                                 f->MinHeight(), f->MaxHeight(), 1, false);
            s->setLocalScaling(btVector3(f->CellX() * g.scale.x, g.scale.y, f->CellZ() * g.scale.z));
            s->buildAccelerator();
            return s;
        }
        case ShapeGeometry::Kind::Box: {
            btVector3 h(Dim(g.halfExtents.x), Dim(g.halfExtents.y), Dim(g.halfExtents.z));
            auto s = std::make_unique<btBoxShape>(h);
            s->setMargin(std::min(btScalar(0.04), std::min(h.x(), std::min(h.y(), h.z())) * btScalar(0.5)));
            return s;
        }
        case ShapeGeometry::Kind::Sphere: return std::make_unique<btSphereShape>(Dim(g.radius));
        case ShapeGeometry::Kind::Capsule: {
            float r = Dim(g.radius), h = std::isfinite(g.halfHeight) ? 2 * g.halfHeight : 0;
            if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
    }
    return nullptr;
}

// The smallest distance from the shape's centre to its surface (CCD's swept sphere fits in it).
float InnerRadius(const ShapeGeometry& g) {
    if (g.kind == ShapeGeometry::Kind::Box)
        return std::max(kMinDimension, std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z)));
    return std::max(kMinDimension, g.radius);
}

bool NearlyIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(t.getRotation().w()) - 1) < 1e-7f;
}

template <class List>
void EraseValue(List& v, ColliderRec* r) {
    auto it = std::find(v.begin(), v.end(), r);
    if (it != v.end()) v.erase(it);
}

bool ById(const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; }

// The solid Bullet objects whose boxes meet a trigger's: the candidates of its pairs.
struct TriggerCandidates : btBroadphaseAabbCallback {
    TriggerCandidates(ColliderRec* t, std::vector<BodyRec*>& o) : trigger(t), out(o) {}
    ColliderRec* trigger;
    std::vector<BodyRec*>& out;

    bool process(const btBroadphaseProxy* proxy) override {
        BodyRec* b = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        // The ground is in every trigger that touches it, and testing a volume against all the
        // terrain's triangles under it costs more than the rest of the step: triggers do not
        // see terrain.
        if (b && b != trigger->body && b->kind != BodyRec::Kind::Trigger &&
            !(b->colliders.size() == 1 && b->colliders[0]->kind == ColliderRec::Kind::Terrain))
            out.push_back(b);
        return true;
    }
};

// The colliders of the other side that a trigger's pair test finds inside the trigger (the
// surfaces interpenetrate), from Bullet's closest points, as its own contact queries report them.
struct TriggerPairResult : btManifoldResult {
    TriggerPairResult(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, BodyRec* o,
                      TriggerPair& p)
        : btManifoldResult(w0, w1), triggerObject(w0->getCollisionObject()), other(o), pair(p) {}
    const btCollisionObject* triggerObject;
    BodyRec* other;
    TriggerPair& pair;

    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth >= 0) return;
        bool swapped = m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
        const btCollisionObjectWrapper* first = swapped ? m_body1Wrap : m_body0Wrap;
        int index0 = swapped ? m_index1 : m_index0;
        int index1 = swapped ? m_index0 : m_index1;
        bool triggerFirst = first->getCollisionObject() == triggerObject;
        ColliderRec* c = other->ColliderAt(triggerFirst ? index1 : index0);
        if (c) pair.inside.push_back(c);
    }
};

// Wakes the sleeping dynamic bodies whose boxes meet a box (a static collider moved into them).
struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        BodyRec* b = BodyOf(o);
        if (b && b->kind == BodyRec::Kind::Dynamic && !o->isActive()) o->activate(true);
        return true;
    }
};

// The broadphase walk of a ray; exact tests on each collider whose box the ray crosses.
struct RayCallback : btBroadphaseRayCallback {
    RayCallback(Vector3 o, Vector3 d, float length, int m) : origin(o), dir(d), best(length), mask(m) {
        for (int i = 0; i < 3; ++i) {
            float c = i == 0 ? d.x : (i == 1 ? d.y : d.z);
            m_rayDirectionInverse[i] = c == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / c;
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        BodyRec* b = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!b || b == ignore || b->kind == BodyRec::Kind::Trigger) return true;
        for (ColliderRec* r : b->colliders) {
            int layer = r->collider->gameObject()->Layer();
            if (!((static_cast<unsigned>(mask) >> layer) & 1u)) continue;
            float t;
            Vector3 n;
            if (RayGeometry(r->Geometry(), origin, dir, best, &t, &n) && (!hit || t < best)) {
                best = t;
                normal = n;
                hit = r;
            }
        }
        return true;
    }
    Vector3 origin, dir;
    float best;
    int mask;
    const BodyRec* ignore = nullptr;
    ColliderRec* hit = nullptr;
    Vector3 normal;
};

}  // namespace

// ================================================================ the service

namespace {
// Bullet's own allocations (bodies, shapes, broadphase proxies, contact algorithms) come from
// the recycled pools too, so a bullet's flight allocates nothing once the pools are warm. Set
// before the first Bullet object exists; Bullet asks for 16-byte alignment, larger ones are
// met by over-allocating.
void* BulletAllocate(size_t size, int alignment) {
    const size_t align = alignment > 16 ? static_cast<size_t>(alignment) : 16;
    auto* raw = static_cast<unsigned char*>(pool::AllocateSized(size + align + sizeof(void*)));
    const auto at = reinterpret_cast<uintptr_t>(raw + sizeof(void*));
    auto* aligned = reinterpret_cast<unsigned char*>((at + align - 1) & ~(uintptr_t{align} - 1));
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return aligned;
}
void BulletFree(void* p) {
    if (p) pool::FreeSized(static_cast<void**>(p)[-1]);
}
// At static initialisation, before any Bullet object can be made or freed.
const bool kPooledBullet = [] {
    btAlignedAllocSetCustomAligned(BulletAllocate, BulletFree);
    return true;
}();
}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(engine)) {
    engine.AddPhaseHandler(FramePhase::Physics, 0, [this] { RunFrame(); });
    // Before the scene manager's end-of-frame work, while destroyed colliders can still be read.
    engine.AddPhaseHandler(FramePhase::EndOfFrame, 0, [this] { DeliverEvents(); });
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->Find<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    impl_->world.setGravity(ToBt(gravity));
    for (BodyRec* b : impl_->rigidbodies)
        if (b->built && b->kind == BodyRec::Kind::Dynamic && impl_->rigidHot[b->index].gravity)
            b->Rigid()->setGravity(ToBt(gravity));
}
Vector3 PhysicsWorld::Gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::RunFrame() {
    Impl& w = *impl_;
    w.stepsLastFrame = 0;
    w.Deliver();
    w.accumulator += engine_.DeltaTimeExact();
    // A frame without a step (one in six at 60 Hz) syncs nothing here: its first query does.
    if (w.accumulator + 1e-9 < kFixedStep) return;
    w.SyncAll();
    w.syncAfterEvents = false;
    while (w.accumulator + 1e-9 >= kFixedStep && w.stepsLastFrame < kMaxStepsPerFrame) {
        w.accumulator -= kFixedStep;
        w.Step();
        ++w.stepsLastFrame;
    }
    // Behind by more than the cap: drop the backlog rather than fall further behind.
    if (w.accumulator >= kFixedStep) w.accumulator = std::fmod(w.accumulator, double(kFixedStep));
}

void PhysicsWorld::StepOnce() {
    impl_->SyncAll();
    impl_->syncAfterEvents = false;
    impl_->Step();
}

int PhysicsWorld::StepsLastFrame() const { return impl_->stepsLastFrame; }
void PhysicsWorld::SyncTransforms() { impl_->SyncAll(); }
void PhysicsWorld::DeliverEvents() { impl_->Deliver(); }
size_t PhysicsWorld::ColliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::BodyCount() const { return static_cast<size_t>(impl_->world.getNumCollisionObjects()); }
int PhysicsWorld::RestingTreeRebuilds() const { return impl_->broadphase.rebuilds; }

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask) {
    return impl_->Raycast(origin, direction, hit, maxDistance, layerMask);
}

void PhysicsWorld::AddCollider(Collider* collider) {
    if (collider->backend) return;
    Impl& w = *impl_;
    auto* r = new ColliderRec;
    r->id = w.nextId++;
    r->collider = collider;
    r->transform = collider->transform();
    if (dynamic_cast<CharacterMover*>(collider)) r->kind = ColliderRec::Kind::Mover;
    else if (dynamic_cast<TerrainCollider*>(collider)) r->kind = ColliderRec::Kind::Terrain;
    else if (dynamic_cast<SphereCollider*>(collider)) r->kind = ColliderRec::Kind::Sphere;
    else if (dynamic_cast<CapsuleCollider*>(collider)) r->kind = ColliderRec::Kind::Capsule;
    else r->kind = ColliderRec::Kind::Box;
    r->index = w.colliders.size();
    w.colliders.push_back(r);
    ColliderHot hot;
    hot.collider = collider;
    hot.transform = r->transform;
    hot.kind = r->kind;
    w.colliderHot.push_back(hot);
    // The triggers are some of the colliders: their list grows with the colliders' (when those
    // reach a new peak), not later when a collider turns into a trigger.
    if (w.triggers.capacity() < w.colliders.capacity()) w.triggers.reserve(w.colliders.capacity());
    w.pendingColliders.push_back(r);
    w.pending = true;
    collider->backend = r;
}

void PhysicsWorld::RemoveCollider(Collider* collider) {
    auto* r = static_cast<ColliderRec*>(collider->backend);
    if (!r) return;
    Impl& w = *impl_;
    w.DropOverlaps(r);
    w.Detach(r);
    if (r->pending) EraseValue(w.pendingColliders, r);
    if (r->trigger) EraseValue(w.triggers, r);
    w.colliders[r->index] = w.colliders.back();
    w.colliderHot[r->index] = w.colliderHot.back();
    w.colliders[r->index]->index = r->index;
    w.colliders.pop_back();
    w.colliderHot.pop_back();
    collider->backend = nullptr;
    delete r;
}

void PhysicsWorld::AddRigidbody(Rigidbody* body, Vector3 velocity) {
    if (body->backend) return;
    Impl& w = *impl_;
    auto* b = new BodyRec;
    b->id = w.nextId++;
    b->kind = body->isKinematic ? BodyRec::Kind::Kinematic : BodyRec::Kind::Dynamic;
    b->rigidbody = body;
    b->transform = body->transform();
    b->initialVelocity = velocity;
    w.dirty.Add(b);  // to be built
    b->index = w.rigidbodies.size();
    w.rigidbodies.push_back(b);
    RigidHot hot;
    hot.rigidbody = body;
    hot.transform = b->transform;
    w.rigidHot.push_back(hot);
    w.rigidDynamic.push_back(0);
    body->backend = b;
    // Colliders below it may now belong to it.
    w.colliderScratch.clear();
    body->gameObject()->GetComponentsInChildren<Collider>(w.colliderScratch);
    for (Collider* c : w.colliderScratch) {
        auto* r = static_cast<ColliderRec*>(c->backend);
        if (r && !r->pending) {
            r->pending = true;
            w.Unsettle(r);
            w.pendingColliders.push_back(r);
        }
    }
    w.pending = true;
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* body) {
    auto* b = static_cast<BodyRec*>(body->backend);
    if (!b) return;
    Impl& w = *impl_;
    w.RemoveFromWorld(b);
    auto requeue = [&w](ColliderRec* r) {
        r->attached = nullptr;
        w.Unsettle(r);
        if (!r->pending) {
            r->pending = true;
            w.pendingColliders.push_back(r);
        }
    };
    for (ColliderRec* r : b->colliders) {
        r->body = nullptr;
        r->child = -1;
        requeue(r);
    }
    for (ColliderRec* t : w.triggers)
        if (t->attached == body) requeue(t);
    w.dirty.Remove(b);
    w.rigidbodies[b->index] = w.rigidbodies.back();
    w.rigidDynamic[b->index] = w.rigidDynamic.back();
    w.rigidHot[b->index] = w.rigidHot.back();
    w.rigidbodies[b->index]->index = b->index;
    w.rigidbodies.pop_back();
    w.rigidDynamic.pop_back();
    w.rigidHot.pop_back();
    w.pending = true;
    body->backend = nullptr;
    delete b;
}

Vector3 PhysicsWorld::Velocity(const Rigidbody* body) const {
    auto* b = static_cast<const BodyRec*>(body->backend);
    if (!b->built) return b->initialVelocity;
    return FromBt(b->Rigid()->getLinearVelocity());
}

void PhysicsWorld::SetVelocity(Rigidbody* body, Vector3 velocity) {
    auto* b = static_cast<BodyRec*>(body->backend);
    if (!b->built) {
        b->initialVelocity = velocity;
        return;
    }
    if (b->kind != BodyRec::Kind::Dynamic) return;
    b->Rigid()->setLinearVelocity(ToBt(velocity));
    b->Rigid()->activate(true);
}

void PhysicsWorld::AddForce(Rigidbody* body, Vector3 force, ForceMode mode) {
    auto* b = static_cast<BodyRec*>(body->backend);
    float m = b->built ? b->mass : std::max(body->mass, kMinMass);
    switch (mode) {
        case ForceMode::Force: b->pendingForce += force; return;
        case ForceMode::Acceleration: b->pendingForce += force * m; return;
        case ForceMode::Impulse: SetVelocity(body, Velocity(body) + force / m); return;
        case ForceMode::VelocityChange: SetVelocity(body, Velocity(body) + force); return;
    }
}

Vector3 PhysicsWorld::Move(CharacterMover* mover, Vector3 displacement, bool* grounded) {
    auto* r = static_cast<ColliderRec*>(mover->backend);
    if (!r) return {};
    return impl_->Move(r, displacement, grounded);
}

// ================================================================ the world

PhysicsWorld::Impl::Impl(Engine& e) : engine(e) {
    world.setGravity(btVector3(0, btScalar(-9.81), 0));
    // Only moving objects have their boxes refreshed by a step; moved static ones are
    // refreshed by the sync.
    world.setForceUpdateAllAabbs(false);
    // New broadphase pairs are found once per step for all moved boxes together, rather than
    // box by box as each moves (cheaper with many fast bodies; queries walk the tree anyway).
    broadphase.m_deferedcollide = true;
}

PhysicsWorld::Impl::~Impl() {
    for (ColliderRec* r : colliders) DropPairs(r);
    for (ColliderRec* r : colliders) {
        r->collider->backend = nullptr;
        if (r->body && !r->body->IsRigid()) {
            RemoveFromWorld(r->body);
            delete r->body;
        }
    }
    for (BodyRec* b : rigidbodies) {
        RemoveFromWorld(b);
        b->rigidbody->backend = nullptr;
        delete b;
    }
    for (ColliderRec* r : colliders) delete r;
}

ShapeKey PhysicsWorld::Impl::KeyOf(const ColliderRec* r, bool moved) const {
    ShapeKey k;
    const Collider* c = r->collider;
    switch (r->kind) {
        case ColliderRec::Kind::Box: k.dims = static_cast<const BoxCollider*>(c)->size; break;
        case ColliderRec::Kind::Sphere: k.dims = {static_cast<const SphereCollider*>(c)->radius, 0, 0}; break;
        case ColliderRec::Kind::Capsule: {
            auto* cap = static_cast<const CapsuleCollider*>(c);
            k.dims = {cap->radius, cap->height, static_cast<float>(cap->direction)};
            break;
        }
        case ColliderRec::Kind::Mover: {
            auto* m = static_cast<const CharacterMover*>(c);
            k.dims = {m->radius, m->height, 0};
            break;
        }
        case ColliderRec::Kind::Terrain:
            k.dims = {static_cast<float>(static_cast<const TerrainCollider*>(c)->HeightsVersion()), 0, 0};
            break;
    }
    k.center = c->center;
    k.scale = moved || !r->shape ? r->transform->LossyScale() : r->key.scale;
    return k;
}

namespace {
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Everything KeyOf and ResolveCollider read of the component, bit for bit. The fields sit on
// the component's second cache line (see Collider), so this reads that line alone.
ColliderFields FieldsOf(const Collider* c, ColliderRec::Kind kind) {
    ColliderFields f;
    f.bits[0] = c->isTrigger ? 1 : 0;
    f.bits[1] = Bits(c->center.x);
    f.bits[2] = Bits(c->center.y);
    f.bits[3] = Bits(c->center.z);
    switch (kind) {
        case ColliderRec::Kind::Box: {
            const Vector3 size = static_cast<const BoxCollider*>(c)->size;
            f.bits[4] = Bits(size.x);
            f.bits[5] = Bits(size.y);
            f.bits[6] = Bits(size.z);
            break;
        }
        case ColliderRec::Kind::Sphere: f.bits[4] = Bits(static_cast<const SphereCollider*>(c)->radius); break;
        case ColliderRec::Kind::Capsule: {
            auto* cap = static_cast<const CapsuleCollider*>(c);
            f.bits[4] = Bits(cap->radius);
            f.bits[5] = Bits(cap->height);
            f.bits[6] = static_cast<uint32_t>(cap->direction);
            break;
        }
        case ColliderRec::Kind::Mover: {
            auto* m = static_cast<const CharacterMover*>(c);
            f.bits[4] = Bits(m->radius);
            f.bits[5] = Bits(m->height);
            break;
        }
        case ColliderRec::Kind::Terrain: f.bits[4] = static_cast<const TerrainCollider*>(c)->HeightsVersion(); break;
    }
    return f;
}
}  // namespace

void PhysicsWorld::Impl::Settle(ColliderRec* r) {
    ColliderHot& hot = colliderHot[r->index];
    hot.fields = FieldsOf(r->collider, r->kind);
    // The same fields then give the same key, and a key equal to itself (no NaN in it) is one
    // the shape check passes.
    hot.settled = !r->pending && r->body && r->shape && KeyOf(r, false) == r->key;
}

void PhysicsWorld::Impl::AddToWorld(BodyRec* b) {
    if (b->inWorld || b->kind == BodyRec::Kind::Trigger) return;
    int group = kGroupSolid, mask = kGroupDynamic;
    if (b->kind == BodyRec::Kind::Dynamic) {
        group = kGroupDynamic;
        mask = b->colliders.empty() ? 0 : (kGroupDynamic | kGroupSolid);
    }
    if (b->IsRigid()) world.addRigidBody(b->Rigid(), group, mask);
    else world.addCollisionObject(b->object.get(), group, mask);
    b->boxKnown = false;  // a new proxy, with Bullet's own box until the next refresh
    world.check.Add(b);
    if (b->kind == BodyRec::Kind::Dynamic) world.dynamic.Add(b);
    else ClampingDynamicsWorld::OutOfIslands(b->object.get());
    if (b->kind == BodyRec::Kind::Static) b->object->setActivationState(ISLAND_SLEEPING);
    b->inWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(BodyRec* b) {
    if (!b->inWorld) return;
    if (b->IsRigid()) world.removeRigidBody(b->Rigid());
    else world.removeCollisionObject(b->object.get());
    world.check.Remove(b);
    world.dynamic.Remove(b);
    world.due.Remove(b);
    b->inWorld = false;
}

void PhysicsWorld::Impl::QueueOverlap(PhysicsEvent::Kind kind, ColliderRec* trigger, ColliderRec* other) {
    auto bodyObject = [](ColliderRec* r) -> GameObject* {
        if (!r->attached) return nullptr;
        GameObject* g = r->attached->gameObject();
        return g == r->collider->gameObject() ? nullptr : g;
    };
    PhysicsEvent e;
    e.kind = kind;
    e.a = trigger->collider;
    e.b = other->collider;
    e.aBody = bodyObject(trigger);
    e.bBody = bodyObject(other);
    events.push_back(std::move(e));
}

void PhysicsWorld::Impl::DropOverlaps(ColliderRec* r) {
    if (r->trigger) {
        for (ColliderRec* o : r->overlaps) {
            EraseValue(o->overlaps, r);
            QueueOverlap(PhysicsEvent::Kind::Leave, r, o);
        }
    } else {
        for (ColliderRec* t : r->overlaps) {
            EraseValue(t->overlaps, r);
            QueueOverlap(PhysicsEvent::Kind::Leave, t, r);
        }
    }
    r->overlaps.clear();
}

void PhysicsWorld::Impl::Detach(ColliderRec* r) {
    Unsettle(r);
    DropPairs(r);
    BodyRec* b = r->body;
    if (!b) return;
    r->body = nullptr;
    r->child = -1;
    if (b->IsRigid()) {
        auto it = std::find(b->colliders.begin(), b->colliders.end(), r);
        if (it != b->colliders.end()) b->colliders.erase(it);
        // The body may hold this collider's shape: rebuild it before the shape can go.
        RebuildRigid(b);
    } else {
        RemoveFromWorld(b);
        delete b;
    }
}

void PhysicsWorld::Impl::UpdateOwnPose(ColliderRec* r) {
    BodyRec* b = r->body;
    r->geomValid = false;
    const ShapeGeometry& g = r->Geometry();
    if (b->built && g.position == b->pos && g.rotation == b->rot) return;
    if (!PlacementUsable(b, r->collider->gameObject(), g.position, g.rotation)) return;
    b->pos = g.position;
    b->rot = g.rotation;
    bool moved = b->built;
    b->built = true;
    b->object->setWorldTransform(ToBt(g.position, g.rotation));
    b->object->setInterpolationWorldTransform(b->object->getWorldTransform());
    if (!b->inWorld) return;
    world.RefreshAabb(b->object.get());
    if (moved && b->kind == BodyRec::Kind::Static) {
        // Bodies asleep against it would not notice otherwise.
        WakeCallback wake;
        btBroadphaseProxy* p = b->object->getBroadphaseHandle();
        broadphase.aabbTest(p->m_aabbMin, p->m_aabbMax, wake);
    }
}

bool PhysicsWorld::Impl::UpdateColliderShape(ColliderRec* r, bool moved) {
    ShapeKey key = KeyOf(r, moved);
    if (r->shape && key == r->key) return false;
    Unsettle(r);
    r->key = key;
    r->geomValid = false;
    std::unique_ptr<btCollisionShape> old = std::move(r->shape);
    std::shared_ptr<const HeightField> oldHeights = std::move(r->heights);
    if (r->kind == ColliderRec::Kind::Terrain) r->heights = static_cast<const TerrainCollider*>(r->collider)->Heights();
    r->shape = MakeShape(r->Geometry());
    r->shape->setUserPointer(r);
    BodyRec* b = r->body;
    if (!b) return true;
    if (b->IsRigid()) {
        MarkDirty(b);
        RebuildRigid(b);  // before `old` goes
        return true;
    }
    bool was = b->inWorld;
    RemoveFromWorld(b);
    b->object->setCollisionShape(r->shape.get());
    ++b->shapeGen;
    if (was) AddToWorld(b);
    return true;
}

void PhysicsWorld::Impl::ResolveCollider(ColliderRec* r, bool moved) {
    Collider* c = r->collider;
    // Movers and terrain are always solid, and terrain never rides on a rigid body.
    bool solidOnly = r->kind == ColliderRec::Kind::Mover || r->kind == ColliderRec::Kind::Terrain;
    bool trig = !solidOnly && c->isTrigger;
    // A new parent anywhere up the chain changes the chain's stamp.
    if (!moved && !r->pending && r->body && trig == r->trigger) return;
    uintptr_t chain = ChainSignature(r->transform);
    if (!r->pending && r->body && trig == r->trigger && chain == r->chain) return;
    Unsettle(r);
    r->pending = false;
    r->chain = chain;
    Rigidbody* rb = solidOnly ? nullptr : c->AttachedRigidbody();
    BodyRec* rbRec = rb ? static_cast<BodyRec*>(rb->backend) : nullptr;
    r->attached = rbRec ? rb : nullptr;
    if (trig != r->trigger) {
        DropOverlaps(r);
        r->trigger = trig;
        if (trig) triggers.insert(std::upper_bound(triggers.begin(), triggers.end(), r, ById), r);
        else EraseValue(triggers, r);
        Detach(r);
    }
    BodyRec* want = (trig || !rbRec) ? nullptr : rbRec;
    if (r->body) {
        if (want ? r->body == want : !r->body->IsRigid()) return;
        Detach(r);
    }
    UpdateColliderShape(r);
    if (want) {
        auto& list = want->colliders;
        list.insert(std::upper_bound(list.begin(), list.end(), r, ById), r);
        r->body = want;
        MarkDirty(want);
        return;
    }
    auto* b = new BodyRec;
    b->id = nextId++;
    b->kind = r->kind == ColliderRec::Kind::Mover ? BodyRec::Kind::Mover
              : trig                              ? BodyRec::Kind::Trigger
                                                  : BodyRec::Kind::Static;
    b->object = std::make_unique<btCollisionObject>();
    b->object->setUserPointer(b);
    b->object->setCollisionShape(r->shape.get());
    if (b->kind == BodyRec::Kind::Mover) {
        b->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        b->object->forceActivationState(DISABLE_DEACTIVATION);
    } else if (b->kind == BodyRec::Kind::Trigger) {
        b->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        b->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    b->colliders.push_back(r);
    r->body = b;
    UpdateOwnPose(r);
    AddToWorld(b);
}

void PhysicsWorld::Impl::RebuildRigid(BodyRec* b) {
    Rigidbody* rb = b->rigidbody;
    bool kin = rb->isKinematic;
    RemoveFromWorld(b);
    Transform* t = rb->transform();
    if (PlacementUsable(b, rb->gameObject(), t->Position(), t->Rotation())) {
        b->pos = t->Position();
        b->rot = t->Rotation();
    }
    btTransform bodyTr = ToBt(b->pos, b->rot);
    btTransform inv = bodyTr.inverse();
    float inner = std::numeric_limits<float>::infinity();
    for (ColliderRec* c : b->colliders) {
        c->geomValid = false;
        const ShapeGeometry& g = c->Geometry();
        c->local = Finite(g.position, g.rotation) ? inv * ToBt(g.position, g.rotation) : btTransform::getIdentity();
        inner = std::min(inner, InnerRadius(g));
    }
    std::unique_ptr<btCompoundShape> oldCompound = std::move(b->compound);
    btCollisionShape* shape = nullptr;
    static btEmptyShape emptyShape;
    if (b->colliders.empty()) {
        shape = &emptyShape;
    } else if (b->colliders.size() == 1 && NearlyIdentity(b->colliders[0]->local)) {
        b->colliders[0]->child = -1;
        shape = b->colliders[0]->shape.get();
    } else {
        b->compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b->colliders.size()));
        for (size_t i = 0; i < b->colliders.size(); ++i) {
            b->colliders[i]->child = static_cast<int>(i);
            b->compound->addChildShape(b->colliders[i]->local, b->colliders[i]->shape.get());
        }
        shape = b->compound.get();
    }
    ++b->shapeGen;
    bool first = !b->object;
    if (first) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        b->object = std::make_unique<btRigidBody>(info);
        b->object->setUserPointer(b);
    } else {
        b->object->setCollisionShape(shape);
    }
    btRigidBody* body = b->Rigid();
    float mass = rb->mass;
    if (!kin && !(mass >= kMinMass)) {
        if (!b->loggedMass) {
            Log::Error("Rigidbody on " + rb->gameObject()->Name() + ": mass must be above zero; using " +
                       std::to_string(kMinMass));
            b->loggedMass = true;
        }
        mass = kMinMass;
    }
    int flags =
        body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (kin) {
        body->setMassProps(0, btVector3(0, 0, 0));
        body->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->forceActivationState(DISABLE_DEACTIVATION);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (!b->colliders.empty()) shape->calculateLocalInertia(mass, inertia);
        body->setCollisionFlags(flags);
        body->setMassProps(mass, inertia);
        body->forceActivationState(ACTIVE_TAG);
        body->activate(true);
        if (rb->useGravity) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(world.getGravity());
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
    }
    body->updateInertiaTensor();
    body->setDamping(0, btScalar(0.05));
    if (rb->continuous && !kin && !b->colliders.empty()) {
        body->setCcdMotionThreshold(inner * btScalar(0.5));
        body->setCcdSweptSphereRadius(inner * btScalar(0.8));
    } else {
        body->setCcdMotionThreshold(0);
    }
    body->setWorldTransform(bodyTr);
    body->setInterpolationWorldTransform(bodyTr);
    b->stillSaved = false;
    if (first && !kin) body->setLinearVelocity(ToBt(b->initialVelocity));
    b->kind = kin ? BodyRec::Kind::Kinematic : BodyRec::Kind::Dynamic;
    b->mass = kin ? 0 : mass;
    RigidHot& hot = rigidHot[b->index];
    hot.mass = rb->mass;
    hot.kinematic = kin;
    hot.gravity = rb->useGravity;
    hot.continuous = rb->continuous;
    b->built = true;
    b->shapeDirty = false;
    rigidDynamic[b->index] = kin ? 0 : 1;
    AddToWorld(b);
    if (kin) world.due.Add(b);
}

void PhysicsWorld::Impl::SyncRigidPose(BodyRec* b) {
    Transform* t = b->transform;
    Vector3 p = t->Position();
    Quaternion q = t->Rotation();
    if (p == b->pos && q == b->rot) return;
    if (!PlacementUsable(b, t->gameObject(), p, q)) return;
    b->pos = p;
    b->rot = q;
    btRigidBody* body = b->Rigid();
    body->setWorldTransform(ToBt(p, q));
    b->stillSaved = false;
    if (b->kind == BodyRec::Kind::Kinematic && b->inWorld) world.due.Add(b);
    // A kinematic body keeps its previous pose for the step to turn the move into velocity;
    // a dynamic one is teleported.
    if (b->kind == BodyRec::Kind::Dynamic) {
        body->setInterpolationWorldTransform(body->getWorldTransform());
        body->activate(true);
    }
    if (b->inWorld) world.RefreshAabb(body);
    for (ColliderRec* c : b->colliders) c->geomValid = false;
}

void PhysicsWorld::Impl::Flush() {
    if (!pending) return;
    pending = false;
    // Index loop: resolving may queue nothing new, but stay safe if it does.
    for (size_t i = 0; i < pendingColliders.size(); ++i) ResolveCollider(pendingColliders[i]);
    pendingColliders.clear();
    RebuildDirty();
}

void PhysicsWorld::Impl::RebuildDirty() {
    if (dirty.Bodies().empty()) return;
    dirtyScratch.assign(dirty.Bodies().begin(), dirty.Bodies().end());
    while (!dirty.Bodies().empty()) dirty.Remove(dirty.Bodies().back());
    std::sort(dirtyScratch.begin(), dirtyScratch.end(),
              [](const BodyRec* x, const BodyRec* y) { return x->index < y->index; });
    for (BodyRec* b : dirtyScratch)
        if (!b->built || b->shapeDirty) RebuildRigid(b);
}

void PhysicsWorld::Impl::SyncAll() {
    Flush();
    // Only what moved is read again: a transform's chain stamp changes with every change of
    // placement on it or an ancestor (game code, animation, agents, re-parenting). Fields are
    // plain members, so they are compared every time. Both passes walk the dense copies of what
    // they compare and ask for the lines of the components and transforms a few places ahead:
    // with many bodies none of those is in the cache, and the misses then overlap.
    constexpr size_t kAhead = 8;
    const size_t bodies = rigidHot.size();
    for (size_t i = 0; i < bodies; ++i) {
        if (i + kAhead < bodies) {
            const RigidHot& next = rigidHot[i + kAhead];
            __builtin_prefetch(next.rigidbody);
            AskForLines(next.transform, 0, 2 * kCacheLine);
        }
        RigidHot& hot = rigidHot[i];
        const Rigidbody* rb = hot.rigidbody;
        bool sameMass = rb->mass == hot.mass || (std::isnan(rb->mass) && std::isnan(hot.mass));
        if (rb->isKinematic != hot.kinematic || rb->useGravity != hot.gravity || rb->continuous != hot.continuous ||
            !sameMass) {
            MarkDirty(rigidbodies[i]);
            continue;
        }
        uint64_t stamp = hot.transform->ChainStamp();
        if (stamp == hot.stamp) continue;
        hot.stamp = stamp;
        SyncRigidPose(rigidbodies[i]);
    }
    for (size_t i = 0; i < colliders.size(); ++i) {
        if (i + kAhead < colliders.size()) {
            const ColliderHot& next = colliderHot[i + kAhead];
            AskForLines(next.collider, kCacheLine, 2 * kCacheLine);
            AskForLines(next.transform, 0, 2 * kCacheLine);
        }
        const ColliderHot& hot = colliderHot[i];
        uint64_t stamp = hot.transform->ChainStamp();
        if (stamp == hot.stamp && hot.settled && FieldsOf(hot.collider, hot.kind) == hot.fields) continue;
        ColliderRec* r = colliders[i];
        SyncCollider(r, stamp);
        Settle(r);
    }
    RebuildDirty();
    lastSyncFrame = engine.FrameCount();
}

// The full look at one collider: its attachment, its shape, and its pose when it moved.
void PhysicsWorld::Impl::SyncCollider(ColliderRec* r, uint64_t stamp) {
    const Transform* t = r->transform;
    bool moved = stamp != StampOf(r);
    StampOf(r) = stamp;
    ResolveCollider(r, moved);
    bool reshaped = UpdateColliderShape(r, moved);
    BodyRec* b = r->body;
    if (!b || !(moved || reshaped)) return;
    if (!b->IsRigid()) {
        UpdateOwnPose(r);
    } else if (!b->shapeDirty && t != b->transform) {
        // A collider on a child object may have moved within the body (animated parts).
        r->geomValid = false;
        const ShapeGeometry& g = r->Geometry();
        btTransform local = ToBt(b->pos, b->rot).inverse() * ToBt(g.position, g.rotation);
        if (!(local.getOrigin() - r->local.getOrigin()).fuzzyZero() ||
            std::fabs(std::fabs(local.getRotation().dot(r->local.getRotation())) - 1) > 1e-6f)
            MarkDirty(b);
    }
}

// ================================================================ stepping

void PhysicsWorld::Impl::Step() {
    if (syncAfterEvents) {
        // The last events' handlers may have moved, switched or spawned anything.
        SyncAll();
        syncAfterEvents = false;
    } else {
        Flush();
    }
    for (BodyRec* b : world.dynamic.Bodies()) {
        btRigidBody* body = b->Rigid();
        if (b->pendingForce != Vector3{}) {
            body->applyCentralForce(ToBt(b->pendingForce));
            body->activate(true);
            b->pendingForce = {};
        }
        b->preStepVelocity = FromBt(body->getLinearVelocity());
    }
    world.stepSimulation(PhysicsWorld::kFixedStep, 0, PhysicsWorld::kFixedStep);
    // The solver numbers the kinematic bodies it takes part; they are in no island again.
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (const btCollisionObject* o : {m->getBody0(), m->getBody1()})
            if (o->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(o)->setCompanionId(-2);
    }
    // Poses go back to the transforms; bodies under other objects after those above them, so
    // that a body nested under another moving body ends where it was simulated.
    nestedScratch.clear();
    // Kinematic bodies have nothing to write back: the list of which is which is read, not
    // each body.
    for (size_t i = 0; i < rigidbodies.size(); ++i) {
        if (!rigidDynamic[i]) continue;
        BodyRec* b = rigidbodies[i];
        btRigidBody* body = b->Rigid();
        if (!body->isActive()) continue;
        if (const Transform* p = b->transform->Parent()) {
            int depth = 1;
            while ((p = p->Parent())) ++depth;
            nestedScratch.push_back({depth, b});
            continue;
        }
        WriteBack(b);
    }
    std::sort(nestedScratch.begin(), nestedScratch.end(), [](const Nested& x, const Nested& y) {
        return x.depth < y.depth || (x.depth == y.depth && x.body->id < y.body->id);
    });
    for (const Nested& n : nestedScratch) WriteBack(n.body);
    FindTriggerOverlaps();
    FindContacts();
    if (!events.empty()) {
        Deliver();
        syncAfterEvents = true;
    }
}

void PhysicsWorld::Impl::WriteBack(BodyRec* b) {
    btRigidBody* body = b->Rigid();
    const btTransform& tr = body->getWorldTransform();
    Transform* t = b->transform;
    // The records the sync is up to date with stay so after this move, which the body made
    // itself: the next sync has nothing to read again for it.
    bool bodyFresh = StampOf(b) == t->ChainStamp();
    for (ColliderRec* c : b->colliders) c->fresh = StampOf(c) == c->transform->ChainStamp();
    t->SetPosition(FromBt(tr.getOrigin()));
    t->SetRotation(FromBt(tr.getRotation()));
    // What the transform reads back, so that rounding is not taken for a teleport.
    b->pos = t->Position();
    b->rot = t->Rotation();
    if (bodyFresh) StampOf(b) = t->ChainStamp();
    for (ColliderRec* c : b->colliders) {
        c->geomValid = false;
        if (c->fresh) StampOf(c) = c->transform->ChainStamp();
    }
    // The step refreshed the box before moving the body; queries after it need the new one.
    world.RefreshAabb(body);
}

void PhysicsWorld::Impl::FreeAlgorithm(TriggerPair& p) {
    if (!p.algorithm) return;
    p.algorithm->~btCollisionAlgorithm();
    triggerDispatcher.freeCollisionAlgorithm(p.algorithm);
    p.algorithm = nullptr;
}

void PhysicsWorld::Impl::DropPairs(ColliderRec* r) {
    for (auto& p : r->pairs) FreeAlgorithm(*p);
    r->pairs.clear();
}

void PhysicsWorld::Impl::TestPair(ColliderRec* t, TriggerPair& p) {
    btCollisionObject* to = t->body->object.get();
    btCollisionObject* oo = p.other->object.get();
    const btCollisionShape* ts = to->getCollisionShape();
    const btCollisionShape* os = oo->getCollisionShape();
    bool sameShapes = p.tested && p.triggerShape == ts && p.otherShape == os && p.triggerGen == t->body->shapeGen &&
                      p.otherGen == p.other->shapeGen;
    // The result depends on nothing but the two shapes and poses.
    if (sameShapes && p.triggerPose == to->getWorldTransform() && p.otherPose == oo->getWorldTransform()) return;
    if (!sameShapes) FreeAlgorithm(p);
    p.tested = true;
    p.triggerShape = ts;
    p.otherShape = os;
    p.triggerGen = t->body->shapeGen;
    p.otherGen = p.other->shapeGen;
    p.triggerPose = to->getWorldTransform();
    p.otherPose = oo->getWorldTransform();
    p.inside.clear();
    btCollisionObjectWrapper w0(nullptr, ts, to, to->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, os, oo, oo->getWorldTransform(), -1, -1);
    if (!p.algorithm) p.algorithm = triggerDispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!p.algorithm) return;
    TriggerPairResult result(&w0, &w1, p.other, p);
    p.algorithm->processCollision(&w0, &w1, world.getDispatchInfo(), &result);
}

void PhysicsWorld::Impl::FindTriggerOverlaps() {
    for (size_t i = 0; i < triggers.size(); ++i) {
        ColliderRec* t = triggers[i];
        if (!t->body) continue;
        // It may ride on a body that just moved. Its stamp stays for the sync, which also
        // checks the parent chain.
        if (t->transform->ChainStamp() != StampOf(t)) UpdateOwnPose(t);
        btCollisionObject* to = t->body->object.get();
        btVector3 lo, hi;
        to->getCollisionShape()->getAabb(to->getWorldTransform(), lo, hi);
        candidateScratch.clear();
        TriggerCandidates candidates(t, candidateScratch);
        broadphase.aabbTest(lo, hi, candidates);
        std::sort(candidateScratch.begin(), candidateScratch.end(),
                  [](const BodyRec* x, const BodyRec* y) { return x->id < y->id; });
        // The standing pairs follow the candidates: kept, made or dropped (both lists by id).
        pairScratch.clear();
        size_t k = 0;
        TriggerPairList& standing = t->pairs;
        for (BodyRec* c : candidateScratch) {
            while (k < standing.size() && standing[k]->otherId < c->id) FreeAlgorithm(*standing[k++]);
            if (k < standing.size() && standing[k]->otherId == c->id) {
                pairScratch.push_back(std::move(standing[k++]));
            } else {
                pairScratch.push_back(std::make_unique<TriggerPair>());
                pairScratch.back()->otherId = c->id;
            }
            pairScratch.back()->other = c;
        }
        while (k < standing.size()) FreeAlgorithm(*standing[k++]);
        // Moved back rather than swapped: each list keeps its own buffer, so neither grows again
        // until it needs more pairs than it ever held. The pairs not kept go with the clear.
        standing.clear();
        std::move(pairScratch.begin(), pairScratch.end(), std::back_inserter(standing));
        pairScratch.clear();

        overlapScratch.clear();
        for (auto& pair : t->pairs) {
            TriggerPair& p = *pair;
            TestPair(t, p);
            for (ColliderRec* c : p.inside) {
                if (c->collider->gameObject() == t->collider->gameObject()) continue;
                if (t->attached && c->attached == t->attached) continue;
                overlapScratch.push_back(c);
            }
        }
        std::sort(overlapScratch.begin(), overlapScratch.end(), ById);
        overlapScratch.erase(std::unique(overlapScratch.begin(), overlapScratch.end()), overlapScratch.end());
        // Both lists are sorted by id: walk them together.
        size_t a = 0, b = 0;
        const ColliderList& was = t->overlaps;
        while (a < was.size() || b < overlapScratch.size()) {
            if (b == overlapScratch.size() || (a < was.size() && was[a]->id < overlapScratch[b]->id)) {
                EraseValue(was[a]->overlaps, t);
                QueueOverlap(PhysicsEvent::Kind::Leave, t, was[a]);
                ++a;
            } else if (a == was.size() || overlapScratch[b]->id < was[a]->id) {
                overlapScratch[b]->overlaps.push_back(t);
                QueueOverlap(PhysicsEvent::Kind::Enter, t, overlapScratch[b]);
                ++b;
            } else {
                ++a;
                ++b;
            }
        }
        t->overlaps.assign(overlapScratch.begin(), overlapScratch.end());
    }
}

void PhysicsWorld::Impl::FindContacts() {
    auto velocityOf = [](const ColliderRec* c) -> Vector3 {
        const BodyRec* b = c->body;
        if (b->kind == BodyRec::Kind::Mover) return c->moverVelocity;
        // A kinematic body's velocity is the one this step took from its move.
        if (b->kind == BodyRec::Kind::Kinematic) return FromBt(b->Rigid()->getLinearVelocity());
        return b->kind == BodyRec::Kind::Dynamic ? b->preStepVelocity : Vector3{};
    };
    touchScratch.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        BodyRec* b0 = BodyOf(o0);
        BodyRec* b1 = BodyOf(o1);
        if (!b0 || !b1) continue;
        // The distances are those the step's collision pass found, before the bodies moved on:
        // a bullet skimming the ground at speed touches it in the pass and is gone by the end.
        int deepest = -1;
        for (int p = 0; p < m->getNumContacts(); ++p)
            if (deepest < 0 || m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance())
                deepest = p;
        if (deepest < 0) continue;
        btManifoldPoint& pt = m->getContactPoint(deepest);
        ColliderRec* c0 = b0->ColliderAt(pt.m_index0);
        ColliderRec* c1 = b1->ColliderAt(pt.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        bool swapped = c1->id < c0->id;
        Touch touch{{swapped ? c1->id : c0->id, swapped ? c0->id : c1->id}, c0, c1, &pt, swapped, i};
        touchScratch.push_back(touch);
    }
    // By pair, then by manifold: the same order every run, and no buffer to allocate.
    std::sort(touchScratch.begin(), touchScratch.end(),
              [](const Touch& a, const Touch& b) { return a.key < b.key || (a.key == b.key && a.order < b.order); });
    keyScratch.clear();
    const PairKey* prevKey = nullptr;
    for (const Touch& t : touchScratch) {
        if (prevKey && *prevKey == t.key) continue;  // the same pair through another manifold
        bool was = std::binary_search(touching.begin(), touching.end(), t.key);
        if (!was && t.point->getDistance() > kTouchDistance) continue;
        keyScratch.push_back(t.key);
        prevKey = &keyScratch.back();
        if (was) continue;
        // The side registered first comes first, whatever order Bullet keeps the pair in.
        ColliderRec* a = t.swapped ? t.b : t.a;
        ColliderRec* b = t.swapped ? t.a : t.b;
        PhysicsEvent e;
        e.kind = PhysicsEvent::Kind::Contact;
        e.a = a->collider;
        e.b = b->collider;
        auto bodyObject = [](ColliderRec* r) -> GameObject* {
            if (!r->attached) return nullptr;
            GameObject* g = r->attached->gameObject();
            return g == r->collider->gameObject() ? nullptr : g;
        };
        e.aBody = bodyObject(a);
        e.bBody = bodyObject(b);
        e.point = FromBt((t.point->getPositionWorldOnA() + t.point->getPositionWorldOnB()) * btScalar(0.5));
        // Bullet's normal points from its second body towards its first.
        e.normal = FromBt(t.point->m_normalWorldOnB).Normalized() * (t.swapped ? -1.0f : 1.0f);
        e.relativeVelocity = velocityOf(a) - velocityOf(b);
        events.push_back(std::move(e));
    }
    touching.swap(keyScratch);
}

// ================================================================ events

namespace {

// Hands an event to every component of the collider's object and of its rigid body's object
// (when that is another one), unless their destruction has taken effect. Components added by a
// handler hear only later events. Everything is looked up again before each call, so that a
// handler that destroys things at once (an immediate scene load) ends the delivery safely.
template <class Fn>
void Tell(const Ref<Collider>& self, const Ref<GameObject>& bodyObject, const Ref<Collider>& other, Fn&& fn) {
    Collider* s = self.Get();
    if (!s) return;
    const Ref<GameObject> targets[2] = {s->gameObject(), bodyObject};
    for (const Ref<GameObject>& target : targets) {
        GameObject* g = target.Get();
        if (!g || IsGone(g)) continue;
        size_t n = g->Components().size();
        for (size_t i = 0; i < n; ++i) {
            g = target.Get();
            Collider* me = self.Get();
            Collider* them = other.Get();
            if (!g || !me || !them || i >= g->Components().size()) return;
            fn(g->Components()[i].get(), me, them);
        }
    }
}

}  // namespace

void PhysicsWorld::Impl::Deliver() {
    // A handler may cause more events (switching a collider off inside a trigger): they join
    // the running delivery, in order.
    if (inDelivery) return;
    inDelivery = true;
    for (size_t i = 0; i < events.size(); ++i) {
        PhysicsEvent e = events[i];  // a copy: handlers may grow the queue
        if (!e.a || !e.b) continue;
        switch (e.kind) {
            case PhysicsEvent::Kind::Enter:
                Tell(e.a, e.aBody, e.b, [](Component* c, Collider*, Collider* other) { c->OnTriggerEnter(other); });
                Tell(e.b, e.bBody, e.a, [](Component* c, Collider*, Collider* other) { c->OnTriggerEnter(other); });
                break;
            case PhysicsEvent::Kind::Leave:
                Tell(e.a, e.aBody, e.b, [](Component* c, Collider*, Collider* other) { c->OnTriggerLeave(other); });
                Tell(e.b, e.bBody, e.a, [](Component* c, Collider*, Collider* other) { c->OnTriggerLeave(other); });
                break;
            case PhysicsEvent::Kind::Contact:
                Tell(e.a, e.aBody, e.b, [&e](Component* c, Collider* self, Collider* other) {
                    c->OnContact(Contact{other, self, e.point, e.normal, e.relativeVelocity});
                });
                Tell(e.b, e.bBody, e.a, [&e](Component* c, Collider* self, Collider* other) {
                    c->OnContact(Contact{other, self, e.point, -e.normal, -e.relativeVelocity});
                });
                break;
        }
    }
    events.clear();
    inDelivery = false;
}

// ================================================================ queries

bool PhysicsWorld::Impl::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask) {
    Vector3 dir = direction.Normalized();
    if (dir == Vector3{} || !(maxDistance >= 0) || !Finite(origin) || !Finite(dir)) return false;
    if (lastSyncFrame != engine.FrameCount()) SyncAll();
    else Flush();
    float distance;
    Vector3 normal;
    ColliderRec* r = CastRay(origin, dir, std::min(maxDistance, kMaxRay), layerMask, nullptr, &distance, &normal);
    if (!r) return false;
    if (hit) {
        hit->point = origin + dir * distance;
        hit->normal = normal;
        hit->distance = distance;
        hit->collider = r->collider;
    }
    return true;
}

ColliderRec* PhysicsWorld::Impl::CastRay(Vector3 origin, Vector3 direction, float length, int layerMask,
                                         const BodyRec* ignore, float* distance, Vector3* normal) {
    RayCallback cb(origin, direction, length, layerMask);
    cb.ignore = ignore;
    broadphase.rayTest(ToBt(origin), ToBt(origin + direction * length), cb);
    if (cb.hit) {
        *distance = cb.best;
        *normal = cb.normal;
    }
    return cb.hit;
}

}  // namespace bh
