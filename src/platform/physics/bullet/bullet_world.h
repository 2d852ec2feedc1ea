#pragma once
// The Bullet side of PhysicsWorld: the records that tie components to Bullet objects, shared by
// the world (bullet_world.cpp) and the character mover (bullet_mover.cpp). Only files in this
// folder include it.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/pool.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/shape_geometry.h"

namespace bh {

// Broadphase groups. Solid = static colliders, kinematic bodies and movers: they only pair
// with dynamic bodies, so no work is spent on pairs that can never move apart by simulation.
// Triggers never enter the simulation; their overlaps are queried after each step.
inline constexpr int kGroupDynamic = 1;
inline constexpr int kGroupSolid = 2;

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

struct BodyRec;
struct ColliderRec;

// What a collider's shape depends on, to notice changes without rebuilding.
struct ShapeKey {
    Vector3 dims;  // box size; sphere (radius); capsule (radius, height, direction); mover (radius, height);
                   // terrain (heights version)
    Vector3 center;
    Vector3 scale;  // lossy scale of the object
    bool operator==(const ShapeKey&) const = default;
};

// Collider and body records come and go with bullets: their memory and lists are recycled.
using ColliderList = std::vector<ColliderRec*, PoolAllocator<ColliderRec*>>;

// A trigger's standing pair with a solid Bullet object whose box meets the trigger's. The pair
// keeps its collision algorithm from step to step, and the overlap is only tested again when
// either side moved or changed its shape; the box test that finds the pairs runs every step.
// Pairs are made and dropped as things pass a trigger; each lives in a block of its own, so that
// the lists hold only pointers and a new trigger's list grows in small recycled steps.
struct TriggerPair {
    BH_POOLED_ALLOCATION
    uint64_t otherId = 0;      // BodyRec::id of the other side: matched by id, since the record
    BodyRec* other = nullptr;  // may be gone by the next step (then the pair is dropped unread)
    btCollisionAlgorithm* algorithm = nullptr;
    btTransform triggerPose, otherPose;  // as last tested
    const btCollisionShape* triggerShape = nullptr;
    const btCollisionShape* otherShape = nullptr;
    uint32_t triggerGen = 0, otherGen = 0;
    bool tested = false;
    std::vector<ColliderRec*, PoolAllocator<ColliderRec*>> inside;  // the other's colliders in the trigger then
};
using TriggerPairList = PooledVector<std::unique_ptr<TriggerPair>>;

struct ColliderRec {
    BH_POOLED_ALLOCATION
    enum class Kind : uint8_t { Box, Sphere, Capsule, Mover, Terrain };
    // What the sync compares on every step is in Impl::colliderHot (its stamp there too).
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the collider's (its object's, which never changes)
    BodyRec* body = nullptr;         // the Bullet object that holds the shape
    Kind kind = Kind::Box;
    bool pending = true;   // attachment to be (re)resolved at the next flush
    bool trigger = false;  // role as built
    bool fresh = false;    // scratch of the write-back: its stamp was up to date before it
    ShapeKey key;
    bool hasKey = false;
    uint64_t id = 0;                          // registration order: events and overlaps are ordered by it
    size_t index = 0;                         // position in Impl::colliders
    int child = -1;                           // index in the body's compound, -1 when the body holds the shape itself
    Rigidbody* attached = nullptr;            // rigid body resolved at attachment (triggers keep it for events)
    uintptr_t chain = 0;                      // signature of the parent chain at attachment
    std::unique_ptr<btCollisionShape> shape;  // convex for all but terrain
    std::shared_ptr<const HeightField> heights;      // terrain: the field its shape reads
    btTransform local = btTransform::getIdentity();  // pose in the body's frame
    ShapeGeometry geom;                              // world geometry for ray tests
    bool geomValid = false;
    // Overlaps: for a trigger, the solid colliders inside it; for a solid one, the triggers it is in.
    ColliderList overlaps;
    TriggerPairList pairs;  // triggers: by the other side's id
    Vector3 moverVelocity;  // movers: last Move's displacement over its frame time

    const ShapeGeometry& Geometry() {
        if (!geomValid) {
            geom = WorldGeometry(*collider);
            geomValid = true;
        }
        return geom;
    }
};

struct BodyRec {
    BH_POOLED_ALLOCATION
    enum class Kind : uint8_t { Static, Trigger, Mover, Kinematic, Dynamic };
    // What the sync compares on every step is in Impl::rigidHot (its stamp there too).
    Rigidbody* rigidbody = nullptr;  // kinematic and dynamic
    Transform* transform = nullptr;  // the rigid body's (its object's, which never changes)
    Kind kind = Kind::Static;
    bool built = false;
    bool shapeDirty = true;
    Vector3 pos;  // the pose last taken from or written to the transform
    Quaternion rot;
    uint64_t id = 0;
    size_t index = 0;                           // position in Impl::rigidbodies (rigid bodies only)
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for rigid bodies
    std::unique_ptr<btCompoundShape> compound;
    ColliderList colliders;
    bool inWorld = false;
    uint32_t shapeGen = 0;  // goes up whenever the Bullet object is given another or a rebuilt shape
    bool loggedMass = false;
    bool loggedPlacement = false;
    float mass = 0;  // as used (never below the minimum)
    // Kinematic: the last step took its velocity from a pose it had not left since, so the next
    // step would take the same again (cleared whenever its pose is set).
    bool stillSaved = false;
    // The pose its broadphase box was last worked out for (the box is that pose's while known).
    btTransform boxAt;
    bool boxKnown = false;
    // Places in the step's short lists (see ClampingDynamicsWorld), -1 while not in them.
    int dueAt = -1;           // kinematic: the next step takes its velocity again
    int checkAt = -1;         // its box may be out of date at the next step
    int dynamicAt = -1;       // a dynamic body in the world
    int dirtyAt = -1;         // rigid bodies to be built again (Impl::dirty)
    Vector3 pendingForce;     // Force and Acceleration, applied over the next step
    Vector3 preStepVelocity;  // dynamic: for the relative velocity of contacts
    Vector3 initialVelocity;  // until the Bullet body exists

    btRigidBody* Rigid() const { return static_cast<btRigidBody*>(object.get()); }
    bool IsRigid() const { return kind == Kind::Kinematic || kind == Kind::Dynamic; }
    // The collider of a shape index reported by Bullet (a compound child, or the only shape).
    ColliderRec* ColliderAt(int shapeIndex) const {
        if (!compound) return colliders.empty() ? nullptr : colliders.front();
        for (ColliderRec* c : colliders)
            if (c->child == shapeIndex) return c;
        return nullptr;
    }
};

// What a collider's shape and role are made from, as the sync last saw them: the bits of
// `isTrigger`, `center` and the shape's own fields (see FieldsOf).
struct ColliderFields {
    uint32_t bits[7] = {};
    bool operator==(const ColliderFields&) const = default;
};

// What the sync compares of a rigid body on every step, kept densely in the order of
// Impl::rigidbodies so that a step's pass reads one array and the components and transforms
// it points at, not the records.
struct RigidHot {
    const Rigidbody* rigidbody = nullptr;
    const Transform* transform = nullptr;
    uint64_t stamp = ~0ull;  // the transform's chain stamp at the record's `pos`, `rot`
    float mass = 0;          // the component's fields as built
    bool kinematic = false, gravity = true, continuous = false;
};

// The same for a collider, in the order of Impl::colliders. While `settled`, a collider whose
// stamp and fields are as last seen needs nothing done: its record is not read.
struct ColliderHot {
    const Collider* collider = nullptr;
    const Transform* transform = nullptr;
    uint64_t stamp = ~0ull;  // the transform's chain stamp when the sync last looked at it
    ColliderFields fields;
    ColliderRec::Kind kind = ColliderRec::Kind::Box;
    // The last full look left it resolved, attached and with the shape its fields give; cleared
    // by whatever may undo that (see Impl::Unsettle).
    bool settled = false;
};

struct PhysicsEvent {
    enum class Kind { Enter, Leave, Contact };
    Kind kind = Kind::Enter;
    Ref<Collider> a, b;                       // trigger and other; or the two sides of a contact
    Ref<GameObject> aBody, bBody;             // rigid-body objects that also hear of it (null when the same object)
    Vector3 point, normal, relativeVelocity;  // contacts: normal from b towards a, velocity a minus b
};

// A short list of bodies, each knowing its place in it (a member of BodyRec), so that a body
// joins and leaves at no cost and a step walks only the bodies listed.
class BodyList {
public:
    explicit BodyList(int BodyRec::*place) : place_(place) {}
    void Add(BodyRec* b) {
        if (b->*place_ >= 0) return;
        b->*place_ = static_cast<int>(list_.size());
        list_.push_back(b);
    }
    void Remove(BodyRec* b) {
        const int at = b->*place_;
        if (at < 0) return;
        BodyRec* last = list_.back();
        list_[static_cast<size_t>(at)] = last;
        last->*place_ = at;
        list_.pop_back();
        b->*place_ = -1;
    }
    bool Has(const BodyRec* b) const { return b->*place_ >= 0; }
    const std::vector<BodyRec*>& Bodies() const { return list_; }
    void Reserve(size_t n) { list_.reserve(n); }

private:
    int BodyRec::*place_;
    std::vector<BodyRec*> list_;
};

// Bullet's island pass, walking the dynamic bodies alone. Bullet walks every object of the
// world twice a step, giving the static and kinematic ones (never in an island) the same tags
// each time; here they are given those tags once, when they join the world, and a kinematic
// body the solver took part again after each step (see ClampingDynamicsWorld).
class DynamicIslands final : public btSimulationIslandManager {
public:
    explicit DynamicIslands(const BodyList& dynamic) : dynamic_(dynamic) {}

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        order_.clear();
        for (BodyRec* b : dynamic_.Bodies()) order_.push_back(b->object.get());
        // The world's order of objects, as Bullet numbers them.
        std::sort(order_.begin(), order_.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
            return x->getWorldArrayIndex() < y->getWorldArrayIndex();
        });
        int index = 0;
        for (btCollisionObject* o : order_) {
            o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }
    void storeIslandActivationState(btCollisionWorld*) override {
        int index = 0;
        for (btCollisionObject* o : order_) {
            o->setIslandTag(getUnionFind().find(index));
            getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
            o->setCompanionId(-1);
            ++index;
        }
    }

private:
    const BodyList& dynamic_;
    std::vector<btCollisionObject*> order_;
};

// Bullet's box tree broadphase, keeping its tree of resting objects balanced. Objects that stop
// moving pass from the tree of moving ones into that of resting ones a step or two later, one by
// one, and Bullet inserts each by nearness alone. When many stop together, in the order they were
// made (a line of troops halting as one), that tree grows into a long chain: at a thousand troops
// its leaves sit 24 levels deep on average and up to 87, where 10 would do, and every ray, sweep
// and pair search that walks it pays for the depth. So after steps that moved many objects into
// it, its depth is measured, and a tree much deeper than a balanced one is built again from the
// top down. Few objects settle at a time in a small scene, and its tree is left as Bullet makes it.
class BalancedBroadphase final : public btDbvtBroadphase {
public:
    void calculateOverlappingPairs(btDispatcher* dispatcher) override {
        // The stage list the coming pass moves into the resting tree.
        int settling = 0;
        for (const btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]; p; p = p->links[1]) ++settling;
        btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
        settled_ += settling;
        btDbvt& rest = m_sets[1];
        if (settled_ < kCheckAfter || settled_ * 8 < rest.m_leaves) return;
        settled_ = 0;
        if (Unbalanced(rest)) {
            rest.optimizeTopDown();
            ++rebuilds;
        }
    }

    // Times the resting tree was built again (for tests).
    int rebuilds = 0;

    // Whether the average depth of the leaves is well beyond that of a balanced tree.
    bool Unbalanced(const btDbvt& tree) {
        if (tree.m_leaves < kCheckAfter || !tree.m_root) return false;
        long sum = 0;
        stack_.clear();
        stack_.push_back({tree.m_root, 0});
        while (!stack_.empty()) {
            const auto [node, depth] = stack_.back();
            stack_.pop_back();
            if (node->isleaf()) {
                sum += depth;
                continue;
            }
            stack_.push_back({node->childs[0], depth + 1});
            stack_.push_back({node->childs[1], depth + 1});
        }
        const double balanced = std::log2(static_cast<double>(tree.m_leaves));
        return static_cast<double>(sum) > (1.5 * balanced + 2) * tree.m_leaves;
    }

private:
    static constexpr int kCheckAfter = 64;
    int settled_ = 0;
    struct At {
        const btDbvtNode* node;
        int depth;
    };
    std::vector<At> stack_;
};

// Bullet's dynamics world with these changes for many fast small bodies (bullets) and many
// kinematic ones (troops):
// - Continuous collision the classic way: a body that would move further than its threshold in
//   a step is swept as a sphere and stopped where it first meets something, and the next
//   step's contact resolves the hit. The default adds a second sweep per body for speculative
//   contacts, which doubles the cost of a thousand bullets and gains them nothing.
// - Boxes in the broadphase are those of the bodies where they are, not stretched back to where
//   they were a step before: the sweep finds what lies along the path, and stretched boxes only
//   make pairs (and narrow-phase work) with things the body has already left behind.
// - The per-object passes of a step over every object in the world (kinematic velocities,
//   boxes) walk short lists of the objects that can need them instead (see below).
class ClampingDynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    ClampingDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                          btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
        if (m_ownsIslandManager) {
            m_islandManager->~btSimulationIslandManager();
            btAlignedFree(m_islandManager);
        }
        m_islandManager = new (btAlignedAlloc(sizeof(DynamicIslands), 16)) DynamicIslands(dynamic);
        m_ownsIslandManager = true;
    }

    // The tags Bullet's island pass gives an object that is in no island (static, kinematic).
    static void OutOfIslands(btCollisionObject* o) {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
        o->setHitFraction(1);
    }

    // The box of an object at its pose now, widened by the contact threshold.
    void RefreshAabb(btCollisionObject* o) {
        if (auto* rec = static_cast<BodyRec*>(o->getUserPointer())) {
            rec->boxAt = o->getWorldTransform();
            rec->boxKnown = true;
        }
        btVector3 lo, hi;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
        btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        lo -= margin;
        hi += margin;
        // A body flung to absurd coordinates keeps its last box instead of overflowing the tree.
        if ((hi - lo).length2() < btScalar(1e12))
            m_broadphasePairCache->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
    }

    // Kinematic bodies whose velocity the next step takes again: those whose pose was set since
    // their last one, and those that moved in their last one (to come to a stand).
    BodyList due{&BodyRec::dueAt};
    // Objects whose box may not be that of their pose at the next step, other than the dynamic
    // bodies: new in the world, or moved by the character mover's tries.
    BodyList check{&BodyRec::checkAt};
    // The dynamic bodies in the world: the step itself moves them.
    BodyList dynamic{&BodyRec::dynamicAt};

protected:
    void createPredictiveContacts(btScalar) override {}
    // A kinematic body's velocity comes from its move since the last step. One that has stood
    // still since the step before would get exactly the same velocity again: it is skipped, and
    // it leaves the list until its pose is set again.
    void saveKinematicState(btScalar timeStep) override {
        const std::vector<BodyRec*>& list = due.Bodies();
        for (size_t i = 0; i < list.size();) {
            BodyRec* rec = list[i];
            btRigidBody* body = rec->Rigid();
            if (!body->isKinematicObject()) {
                due.Remove(rec);  // taken again when it is rebuilt as kinematic
                continue;
            }
            ++i;
            if (body->getActivationState() == ISLAND_SLEEPING) continue;
            bool still = body->getWorldTransform() == body->getInterpolationWorldTransform();
            if (still && rec->stillSaved) continue;
            body->saveKinematicState(timeStep);
            rec->stillSaved = still;
        }
        // Out of the loop, which must not skip the one moved into a place.
        for (size_t i = 0; i < list.size();) {
            if (list[i]->stillSaved) due.Remove(list[i]);
            else ++i;
        }
    }
    // Boxes are refreshed where poses are set (the sync, the write-back after a step): the
    // step refreshes only those that moved since, in the world's order of objects (the order
    // the broadphase tree is updated in).
    void updateAabbs() override {
        scratch_.clear();
        for (BodyRec* b : dynamic.Bodies())
            if (!check.Has(b)) scratch_.push_back(b->object.get());
        for (BodyRec* b : check.Bodies()) scratch_.push_back(b->object.get());
        while (!check.Bodies().empty()) check.Remove(check.Bodies().back());
        std::sort(scratch_.begin(), scratch_.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
            return x->getWorldArrayIndex() < y->getWorldArrayIndex();
        });
        for (btCollisionObject* o : scratch_) {
            if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
            auto* rec = static_cast<BodyRec*>(o->getUserPointer());
            if (rec && rec->boxKnown && rec->boxAt == o->getWorldTransform()) continue;
            RefreshAabb(o);
        }
    }

private:
    std::vector<btCollisionObject*> scratch_;
};

struct PhysicsWorld::Impl {
    explicit Impl(Engine& engine);
    ~Impl();

    Engine& engine;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    // The trigger tests' own dispatcher: their algorithms and (empty) manifolds stay out of the
    // simulation's lists, whose order the solver follows.
    btCollisionDispatcher triggerDispatcher{&config};
    BalancedBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    ClampingDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    uint64_t nextId = 1;
    std::vector<ColliderRec*> colliders;      // registered, any order
    std::vector<ColliderRec*> triggers;       // built as triggers, by id
    std::vector<BodyRec*> rigidbodies;        // registered rigid bodies
    std::vector<RigidHot> rigidHot;           // by place in `rigidbodies`
    std::vector<ColliderHot> colliderHot;     // by place in `colliders`
    std::vector<unsigned char> rigidDynamic;  // by place in `rigidbodies`: built as a dynamic body
    // Rigid bodies not built yet or whose shape or settings changed (`shapeDirty`): built again
    // at the next flush or sync, in the order of `rigidbodies`.
    BodyList dirty{&BodyRec::dirtyAt};
    std::vector<BodyRec*> dirtyScratch;
    std::vector<ColliderRec*> pendingColliders;
    bool pending = false;  // registrations to flush
    uint64_t lastSyncFrame = ~0ull;

    double accumulator = 0;
    int stepsLastFrame = 0;

    std::vector<PhysicsEvent> events;
    size_t delivering = 0;  // next event to deliver while a delivery runs
    bool inDelivery = false;
    bool syncAfterEvents = false;

    // Contact pairs touching after the last step, as (smaller id, larger id).
    struct PairKey {
        uint64_t lo, hi;
        bool operator==(const PairKey&) const = default;
        bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    };
    std::vector<PairKey> touching;
    // Scratch, kept to avoid allocating every step.
    struct Touch {
        PairKey key;
        ColliderRec* a;
        ColliderRec* b;
        btManifoldPoint* point;
        bool swapped;  // the second collider was switched on first
        int order;     // the manifold's place in the dispatcher
    };
    std::vector<Touch> touchScratch;
    std::vector<PairKey> keyScratch;
    std::vector<ColliderRec*> overlapScratch;
    std::vector<BodyRec*> candidateScratch;
    TriggerPairList pairScratch;
    struct Nested {
        int depth;
        BodyRec* body;
    };
    std::vector<Nested> nestedScratch;
    std::vector<Collider*> colliderScratch;

    // ----- registration and sync (bullet_world.cpp) -----
    void Flush();
    void SyncAll();
    // `moved`: the collider's transform chain may have changed since it was last resolved.
    void ResolveCollider(ColliderRec* r, bool moved = true);
    // Rebuilds the shape when its fields or scale changed; says whether it did. Without
    // `moved` the scale is taken as it was.
    bool UpdateColliderShape(ColliderRec* r, bool moved = true);
    void UpdateOwnPose(ColliderRec* r);
    void Detach(ColliderRec* r);
    void RebuildRigid(BodyRec* b);
    void MarkDirty(BodyRec* b) {
        b->shapeDirty = true;
        dirty.Add(b);
    }
    void RebuildDirty();
    void SyncRigidPose(BodyRec* b);
    void AddToWorld(BodyRec* b);
    void RemoveFromWorld(BodyRec* b);
    void DropOverlaps(ColliderRec* r);
    void DropPairs(ColliderRec* r);
    void FreeAlgorithm(TriggerPair& p);
    void TestPair(ColliderRec* trigger, TriggerPair& p);
    ShapeKey KeyOf(const ColliderRec* r, bool moved = true) const;
    uint64_t& StampOf(const ColliderRec* r) { return colliderHot[r->index].stamp; }
    uint64_t& StampOf(const BodyRec* b) { return rigidHot[b->index].stamp; }
    // The next sync takes a full look at the collider (its record changed outside that look).
    void Unsettle(const ColliderRec* r) { colliderHot[r->index].settled = false; }
    // After a full look: whether the next may be skipped while nothing it reads changes.
    void Settle(ColliderRec* r);
    void SyncCollider(ColliderRec* r, uint64_t stamp);
    // ----- stepping and events -----
    void Step();
    void WriteBack(BodyRec* b);
    void FindTriggerOverlaps();
    void FindContacts();
    void Deliver();
    void QueueOverlap(PhysicsEvent::Kind kind, ColliderRec* trigger, ColliderRec* other);
    // ----- queries -----
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask);
    // The ray test itself, on the world as it stands (no sync); `direction` is of unit length.
    ColliderRec* CastRay(Vector3 origin, Vector3 direction, float length, int layerMask, const BodyRec* ignore,
                         float* distance, Vector3* normal);
    // ----- the mover (bullet_mover.cpp) -----
    Vector3 Move(ColliderRec* r, Vector3 displacement, bool* grounded);
};

}  // namespace bh
