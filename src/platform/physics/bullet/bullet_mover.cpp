// The character mover on Bullet: collide-and-slide with convex sweeps of its capsule.
//
// A move is split into its level part and its vertical part. The level part slides along what
// it meets: walkable slopes (up to slopeLimit) are climbed by sliding along their plane, steeper
// surfaces act as walls. When the mover stands on ground it also tries the same level move
// raised by stepOffset and then lowered back, and takes that one when it gets further and lands
// on walkable ground (steps and kerbs). The vertical part then falls or rises to the first
// surface; landing on walkable ground makes the mover grounded. Before moving, the mover is
// pushed out of static and kinematic colliders that have moved into it.
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/physics/bullet/bullet_world.h"

namespace bh {
namespace {

constexpr int kSlideIterations = 5;
constexpr int kRecoverIterations = 4;

BodyRec* BodyOf(const btCollisionObject* o) { return o ? static_cast<BodyRec*>(o->getUserPointer()) : nullptr; }

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(BodyRec* s, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(s), dir((to - from).normalized()) {}
    BodyRec* self;
    btVector3 dir;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        BodyRec* b = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return b && b != self && b->kind != BodyRec::Kind::Trigger;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces the move leaves or slides along do not stop it.
        if (n.dot(dir) > btScalar(-1e-3)) return m_closestHitFraction;
        r.m_hitNormalLocal = n;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }
};

// The deepest penetration of the mover by a static or kinematic collider.
struct RecoverCallback : btCollisionWorld::ContactResultCallback {
    explicit RecoverCallback(BodyRec* s) : self(s) {}
    BodyRec* self;
    btScalar deepest = btScalar(-1e-4);
    btVector3 push{0, 0, 0};
    bool found = false;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        BodyRec* b = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return b && b != self && b->kind != BodyRec::Kind::Trigger && b->kind != BodyRec::Kind::Dynamic;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        btScalar d = cp.getDistance();
        if (d >= deepest) return 0;
        deepest = d;
        // The normal points from body 1 to body 0.
        btVector3 n = w0->getCollisionObject() == self->object.get() ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        push = n * -d;
        found = true;
        return 0;
    }
};

// A surface met by a sweep: where the capsule stops, the contact normal, and whether one can
// stand on it.
struct Hit {
    float fraction = 1;
    Vector3 point;
    Vector3 normal;
    bool walkable = false;
};

class MoverSolver {
public:
    MoverSolver(PhysicsWorld::Impl& impl, ColliderRec& rec, const CharacterMover& mover)
        : impl_(impl), world_(impl.world), rec_(rec), shape_(static_cast<btConvexShape*>(rec.shape.get())) {
        cosLimit_ = std::cos(Clamp(mover.slopeLimit, 0.0f, 90.0f) * kDeg2Rad);
        stepOffset_ = std::max(0.0f, mover.stepOffset);
        skin_ = std::min(0.01f, std::max(rec.Geometry().radius * 0.1f, 0.001f));
    }

    Vector3 Recover(Vector3 pos) {
        btCollisionObject* obj = rec_.body->object.get();
        for (int i = 0; i < kRecoverIterations; ++i) {
            obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
            RecoverCallback cb(rec_.body);
            world_.contactTest(obj, cb);
            if (!cb.found) break;
            pos += FromBt(cb.push) + FromBt(cb.push.normalized()) * (skin_ * 0.5f);
        }
        return pos;
    }

    // The level part of a move, with the raised try when `canStep`.
    Vector3 MoveLevel(Vector3 pos, Vector3 move, bool canStep) {
        Vector3 plain = Slide(pos, move);
        if (!canStep || stepOffset_ <= skin_) return plain;
        Hit hit;
        float up = stepOffset_;
        if (Sweep(pos, pos + Vector3::Up() * up, &hit)) up = std::max(0.0f, hit.fraction * up - skin_);
        if (up <= skin_) return plain;
        Vector3 across = Slide(pos + Vector3::Up() * up, move);
        float down = up + skin_;
        if (!Sweep(across, across - Vector3::Up() * down, &hit) || !hit.walkable) return plain;
        // Resting on the rounded bottom, the capsule could ride up an edge higher than the
        // offset: the edge itself must lie within it.
        float feet = pos.y - rec_.Geometry().halfHeight - rec_.Geometry().radius;
        if (hit.point.y > feet + stepOffset_ + skin_) return plain;
        Vector3 stepped = across - Vector3::Up() * std::max(0.0f, hit.fraction * down - skin_);
        Vector3 dir = move.Normalized();
        float gotPlain = Dot(plain - pos, dir), gotStepped = Dot(stepped - pos, dir);
        return gotStepped > gotPlain + 1e-4f ? stepped : plain;
    }

    // The vertical part of a move; `grounded` tells whether it landed on walkable ground.
    Vector3 MoveVertical(Vector3 pos, float dy, bool* grounded) {
        Hit hit;
        if (dy > 0) {
            if (Sweep(pos, pos + Vector3::Up() * dy, &hit))
                return pos + Vector3::Up() * std::max(0.0f, hit.fraction * dy - skin_);
            return pos + Vector3::Up() * dy;
        }
        Vector3 remaining = Vector3::Up() * dy;
        for (int i = 0; i < kSlideIterations && remaining.SqrMagnitude() > 1e-14f; ++i) {
            float len = remaining.Magnitude();
            Vector3 dir = remaining / len;
            if (!Sweep(pos, pos + remaining, &hit)) {
                pos += remaining;
                break;
            }
            float travel = std::max(0.0f, hit.fraction * len - skin_);
            pos += dir * travel;
            if (hit.walkable) {
                *grounded = true;
                break;
            }
            // Too steep to stand on: slide down along it.
            Vector3 rest = dir * (len - travel);
            remaining = rest - hit.normal * Dot(rest, hit.normal);
            if (remaining.y >= 0) break;
        }
        return pos;
    }

    // Whether walkable ground lies just below.
    bool GroundBelow(Vector3 pos) {
        Hit hit;
        return Sweep(pos, pos - Vector3::Up() * (skin_ * 2), &hit) && hit.walkable;
    }

private:
    bool Walkable(Vector3 n) const { return n.y > 0 && n.y >= cosLimit_ - 1e-4f; }

    bool Sweep(Vector3 from, Vector3 to, Hit* hit) {
        if ((to - from).SqrMagnitude() < 1e-14f) return false;
        btVector3 a = ToBt(from), b = ToBt(to);
        SweepCallback cb(rec_.body, a, b);
        world_.convexSweepTest(shape_, btTransform(btQuaternion::getIdentity(), a),
                               btTransform(btQuaternion::getIdentity(), b), cb);
        if (!cb.hasHit()) return false;
        hit->fraction = cb.m_closestHitFraction;
        hit->point = FromBt(cb.m_hitPointWorld);
        hit->normal = FromBt(cb.m_hitNormalWorld).Normalized();
        hit->walkable = Walkable(hit->normal);
        if (!hit->walkable && hit->normal.y > 0) {
            // On an edge (a kerb, a step) the contact normal leans towards the capsule; the
            // surface itself, just beyond the contact, tells whether it can be stood on.
            Vector3 point = hit->point;
            Vector3 centre = from + (to - from) * hit->fraction;
            Vector3 out{point.x - centre.x, 0, point.z - centre.z};
            Vector3 origin = point + out.Normalized() * (skin_ * 0.5f) + Vector3::Up() * (skin_ * 5);
            float distance;
            Vector3 surface;
            if (impl_.CastRay(origin, Vector3::Down(), skin_ * 10, kAllLayers, rec_.body, &distance, &surface))
                hit->walkable = Walkable(surface);
        }
        return true;
    }

    // Slides a level move along what it meets.
    Vector3 Slide(Vector3 pos, Vector3 move) {
        Vector3 remaining = move;
        Hit hit;
        for (int i = 0; i < kSlideIterations && remaining.SqrMagnitude() > 1e-14f; ++i) {
            float len = remaining.Magnitude();
            Vector3 dir = remaining / len;
            if (!Sweep(pos, pos + remaining, &hit)) {
                pos += remaining;
                break;
            }
            float travel = std::max(0.0f, hit.fraction * len - skin_);
            pos += dir * travel;
            Vector3 rest = dir * (len - travel);
            // A walkable slope is climbed along its plane; anything steeper is a wall, so the
            // slide stays level instead of riding up it.
            Vector3 plane = hit.normal;
            if (!Walkable(hit.normal)) {
                Vector3 level{hit.normal.x, 0, hit.normal.z};
                if (level.SqrMagnitude() > 1e-8f) plane = level.Normalized();
            }
            remaining = rest - plane * Dot(rest, plane);
            if (Dot(remaining, move) <= 0) break;
        }
        return pos;
    }

    PhysicsWorld::Impl& impl_;
    btCollisionWorld& world_;
    ColliderRec& rec_;
    btConvexShape* shape_;
    float cosLimit_ = 0;
    float stepOffset_ = 0;
    float skin_ = 0.01f;
};

}  // namespace

Vector3 PhysicsWorld::Impl::Move(ColliderRec* r, Vector3 displacement, bool* grounded) {
    // It is pushed out of what stands where it moves to, as queries see it.
    if (lastSyncFrame != engine.FrameCount()) SyncAll();
    else Flush();
    if (!r->body) return {};
    if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z)) return {};
    auto* mover = static_cast<CharacterMover*>(r->collider);
    // Pick up a teleport or a resize since the last sync.
    UpdateColliderShape(r);
    UpdateOwnPose(r);
    Vector3 start = r->Geometry().position;

    MoverSolver solver(*this, *r, *mover);
    Vector3 pos = solver.Recover(start);
    Vector3 level{displacement.x, 0, displacement.z};
    if (level.SqrMagnitude() > 1e-14f) pos = solver.MoveLevel(pos, level, *grounded);
    bool onGround = false;
    if (displacement.y != 0) pos = solver.MoveVertical(pos, displacement.y, &onGround);
    if (!onGround && displacement.y <= 0) onGround = solver.GroundBelow(pos);
    *grounded = onGround;

    Vector3 moved = pos - start;
    Transform* t = mover->transform();
    t->SetPosition(t->Position() + moved);
    r->body->built = false;  // the recovery left the Bullet object anywhere: place it again
    UpdateOwnPose(r);
    // Should that fail (a placement Bullet cannot take), the step still finds its box stale.
    if (r->body->inWorld) world.check.Add(r->body);
    float dt = engine.DeltaTime();
    r->moverVelocity = dt > 0 ? moved / dt : Vector3{};
    return moved;
}

}  // namespace bh
