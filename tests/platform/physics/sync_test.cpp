// What the world picks up from the components between steps. It reads again only what moved
// (by its transforms' change stamps), so these are the moves that must not be missed: a
// teleport, a parent moved or scaled with colliders under it, a new parent, a collider switched
// off and on elsewhere, a field changed without a move, and moves on 60 Hz frames that have no
// physics step.
#include <functional>
#include <limits>

#include "physics_test_util.h"

namespace bh::phys_test {
namespace {

using Lines = std::vector<std::string>;

constexpr double k60Hz = 1.0 / 60;

class PhysSync : public PhysicsTest {
public:
    // Runs 60 Hz frames until one runs no physics step (one in six does).
    void UntilAFrameWithoutAStep() {
        for (int i = 0; i < 12; ++i) {
            engine.Step(k60Hz);
            if (World().StepsLastFrame() == 0) return;
        }
        FAIL() << "every frame stepped";
    }
    // The object a ray along +z from `origin` hits first, or "" for none.
    static std::string Hit(Vector3 origin, float* distance = nullptr) {
        RaycastHit hit;
        if (!Physics::Raycast(origin, {0, 0, 1}, &hit, 100)) return "";
        if (distance) *distance = hit.distance;
        return hit.gameObject()->Name();
    }
};

TEST_F(PhysSync, RaysSeeBodiesAndCollidersWhereGameCodeLastPutThem) {
    // A resting dynamic body, a kinematic body and a static capsule, each moved by its
    // transform alone at 60 Hz, also on the frames without a step.
    Rigidbody* crate = Ball("crate", {0, 0, 5}, 0.5f);
    Rigidbody* lift = Ball("lift", {10, 0, 5}, 0.5f);
    lift->isKinematic = true;
    Capsule("troop", {20, 0, 5}, 0.4f, 2);
    Frames(3);
    struct Case {
        const char* name;
        Vector3 from, to;
    } cases[] = {
        {"crate", {0, 0, 5}, {0, 30, 5}},   // teleported
        {"lift", {10, 0, 5}, {10, 30, 5}},  // kinematic
        {"troop", {20, 0, 5}, {20, 30, 5}}, // static, moved as agents move troops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = nullptr;
        for (GameObject* o : engine.Objects())
            if (o->Name() == c.name) g = o;
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(Hit({c.from.x, c.from.y, 0}), c.name);
        // Moved after the physics phase of a frame that has no step: this frame's rays see it
        // once synced, the next frame's rays in any case.
        UntilAFrameWithoutAStep();
        g->transform()->SetPosition(c.to);
        Physics::SyncTransforms();
        EXPECT_EQ(Hit({c.to.x, c.to.y, 0}), c.name);
        EXPECT_EQ(Hit({c.from.x, c.from.y, 0}), "");
        UntilAFrameWithoutAStep();
        g->transform()->SetPosition(c.from);
        engine.Step(k60Hz);
        EXPECT_EQ(Hit({c.from.x, c.from.y, 0}), c.name);
        EXPECT_EQ(Hit({c.to.x, c.to.y, 0}), "");
    }
    EXPECT_NEAR(crate->gameObject()->transform()->Position().y, 0, 1e-3);  // gravity is off
}

TEST_F(PhysSync, ChildCollidersFollowTheirParentsMovesScalesAndNewParents) {
    GameObject* cart = Object("cart", {0, 0, 10});
    BoxCollider* load = Box("load", {0, 0, 10}, {1, 1, 1});
    load->transform()->SetParent(cart->transform());
    Frames(1);
    ASSERT_EQ(Hit({0, 0, 0}), "load");

    // The parent moves: the child's own transform is untouched.
    cart->transform()->SetPosition({5, 0, 10});
    Frames(1);
    EXPECT_EQ(Hit({0, 0, 0}), "");
    EXPECT_EQ(Hit({5, 0, 0}), "load");

    // The parent is scaled: the box grows with it.
    float distance = 0;
    cart->transform()->SetLocalScale({4, 4, 4});
    Frames(1);
    ASSERT_EQ(Hit({6.5f, 0, 0}, &distance), "load");
    EXPECT_NEAR(distance, 8, 1e-3);

    // A grandparent with a kinematic body: the box becomes part of that body and moves with it.
    GameObject* tank = Object("tank", {5, 0, 0});
    tank->AddComponent<Rigidbody>()->isKinematic = true;
    cart->transform()->SetParent(tank->transform());
    Frames(1);
    EXPECT_EQ(load->AttachedRigidbody(), tank->GetComponent<Rigidbody>());
    tank->transform()->SetPosition({-20, 0, 0});
    Frames(1);
    EXPECT_EQ(Hit({5, 0, 0}), "");
    EXPECT_EQ(Hit({-20, 0, 0}), "load");

    // Taken off its parent keeping its local placement: only the parent link changed.
    load->transform()->SetParent(nullptr, false);
    Frames(1);
    EXPECT_EQ(load->AttachedRigidbody(), nullptr);
    EXPECT_EQ(Hit({-20, 0, 0}), "");
    ASSERT_EQ(Hit({0, 0, -5}, &distance), "load");
    EXPECT_NEAR(distance, 4.5f, 1e-3);
}

TEST_F(PhysSync, FieldsAndSwitchingArePickedUpWithoutAMove) {
    BoxCollider* crate = Box("crate", {0, 0, 10}, {1, 1, 1});
    Frames(1);
    // Switched off, moved while off, switched on: it is where it was moved to.
    crate->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Hit({0, 0, 0}), "");
    crate->transform()->SetPosition({3, 0, 10});
    Frames(1);
    crate->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Hit({0, 0, 0}), "");
    EXPECT_EQ(Hit({3, 0, 0}), "crate");
    // The centre and the size change with the transform left alone.
    crate->center = {-3, 0, 0};
    Frames(1);
    EXPECT_EQ(Hit({0, 0, 0}), "crate");
    float distance = 0;
    crate->size = {1, 1, 4};
    Frames(1);
    ASSERT_EQ(Hit({0, 0, 0}, &distance), "crate");
    EXPECT_NEAR(distance, 8, 1e-3);
}

TEST_F(PhysSync, AFieldWrittenAfterQuietStepsTakesEffectAtTheNextStep) {
    // Colliders and bodies that neither move nor change are skipped by the sync: a field written
    // after many such steps must still reach the very next one. Each case builds its object 10
    // units along +z, lets it stand, writes one field and reads the distance a ray along +z
    // from the origin hits it at (-1: no hit) before and after; for a rigid body, its falling
    // speed.
    struct Case {
        const char* name;
        std::function<Component*(PhysSync&)> make;  // returns what `write` changes
        std::function<void(Component*)> write;
        float before, after;
    };
    auto capsule = [](PhysSync& t) {
        return t.Capsule("it", {0, 0, 10}, 0.5f, 2);
    };
    auto troop = [](PhysSync& t) -> Component* {
        // As the troop templates build it: a kinematic body and a capsule on one object.
        GameObject* g = t.Object("it", {0, 0, 10});
        g->AddComponent<Rigidbody>()->isKinematic = true;
        auto* c = g->AddComponent<CapsuleCollider>();
        c->radius = 0.5f;
        return c;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<Case> cases = {
        {"capsule radius", capsule, [](Component* c) { static_cast<CapsuleCollider*>(c)->radius = 1; }, 9.5f, 9},
        {"capsule direction", capsule, [](Component* c) { static_cast<CapsuleCollider*>(c)->direction = 2; }, 9.5f,
         9},
        {"capsule centre", capsule, [](Component* c) { static_cast<CapsuleCollider*>(c)->center = {0, 0, -2}; }, 9.5f,
         7.5f},
        {"capsule as trigger", capsule, [](Component* c) { static_cast<Collider*>(c)->isTrigger = true; }, 9.5f, -1},
        {"troop capsule height", troop,
         [](Component* c) {
             auto* cap = static_cast<CapsuleCollider*>(c);
             cap->direction = 2;
             cap->height = 4;
         },
         9.5f, 8},
        {"troop capsule radius after NaN", troop,
         [](Component* c) { static_cast<CapsuleCollider*>(c)->radius = 1; }, 10, 9},
        {"sphere radius", [](PhysSync& t) { return t.Sphere("it", {0, 0, 10}, 0.5f); },
         [](Component* c) { static_cast<SphereCollider*>(c)->radius = 2; }, 9.5f, 8},
        {"box size", [](PhysSync& t) { return t.Box("it", {0, 0, 10}, {1, 1, 1}); },
         [](Component* c) { static_cast<BoxCollider*>(c)->size = {1, 1, 3}; }, 9.5f, 8.5f},
        {"mover radius", [](PhysSync& t) { return t.Mover("it", {0, -0.9f, 10}); },
         [](Component* c) { static_cast<CharacterMover*>(c)->radius = 1; }, 9.7f, 9},
        {"rigid body switched to dynamic", [](PhysSync& t) -> Component* {
             GameObject* g = t.Object("it", {0, 0, 10});
             g->AddComponent<SphereCollider>()->radius = 0.5f;
             auto* rb = g->AddComponent<Rigidbody>();
             rb->isKinematic = true;
             return rb;
         },
         [](Component* c) { static_cast<Rigidbody*>(c)->isKinematic = false; },
         0, -9.81f * PhysicsWorld::kFixedStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Component* it = c.make(*this);
        if (std::string(c.name) == "troop capsule radius after NaN") {
            static_cast<CapsuleCollider*>(it)->radius = kNaN;  // a shape Bullet cannot take: the smallest instead
        }
        auto measure = [it] {
            if (auto* rb = dynamic_cast<Rigidbody*>(it)) return rb->Velocity().y;
            float distance = -1;
            Hit({0, 0, 0}, &distance);
            return distance;
        };
        Frames(8);
        EXPECT_NEAR(measure(), c.before, 1e-3f);
        c.write(it);
        Frames(1);
        EXPECT_NEAR(measure(), c.after, 1e-3f);
        engine.DestroyImmediate(it->gameObject());
        Frames(1);
    }
}

TEST_F(PhysSync, AKinematicBodysVelocityFollowsItsMovesAfterStandingStill) {
    // A still kinematic body keeps its zero velocity without it being worked out again; the
    // first move after a long stand must still give the move's velocity, and stopping zero.
    Rigidbody* lift = Ball("lift", {0, 0, 0}, 0.5f);
    lift->isKinematic = true;
    Transform* t = lift->transform();
    auto stepMoving = [&](float dx) {
        t->SetPosition(t->Position() + Vector3{dx, 0, 0});
        Frames(1);
    };
    for (int i = 0; i < 3; ++i) stepMoving(0.1f);
    EXPECT_NEAR(lift->Velocity().x, 5, 1e-3);  // 0.1 per 0.02 s step
    stepMoving(0);
    EXPECT_NEAR(lift->Velocity().x, 0, 1e-6);
    for (int i = 0; i < 10; ++i) stepMoving(0);
    EXPECT_NEAR(lift->Velocity().x, 0, 1e-6);
    stepMoving(-0.2f);
    EXPECT_NEAR(lift->Velocity().x, -10, 1e-3);
    stepMoving(0);
    EXPECT_NEAR(lift->Velocity().x, 0, 1e-6);
    // Rebuilt in place (its mass field changed) while still, then moved.
    lift->mass = 3;
    Frames(2);
    stepMoving(0.1f);
    EXPECT_NEAR(lift->Velocity().x, 5, 1e-3);
}

TEST_F(PhysSync, ATriggerEnteredOrLeftOnAFrameWithoutAStepReportsAtTheNextStep) {
    Box("zone", {0, 0, 0}, {4, 4, 4}, true);
    CapsuleCollider* troop = Capsule("troop", {10, 0, 0}, 0.4f, 2);
    Frames(2);
    TakeTrace();
    UntilAFrameWithoutAStep();
    troop->transform()->SetPosition({0, 0, 0});
    engine.Step(k60Hz);  // the frame after a frame without a step always steps
    ASSERT_GT(World().StepsLastFrame(), 0);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:enter:troop", "troop:enter:zone"}));
    for (int i = 0; i < 12; ++i) engine.Step(k60Hz);
    EXPECT_TRUE(TakeTrace().empty());
    // In and out again between two steps: nothing is seen.
    UntilAFrameWithoutAStep();
    troop->transform()->SetPosition({10, 0, 0});
    troop->transform()->SetPosition({0, 0, 0});
    engine.Step(k60Hz);
    EXPECT_TRUE(TakeTrace().empty());
    UntilAFrameWithoutAStep();
    troop->transform()->SetPosition({10, 0, 0});
    engine.Step(k60Hz);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:leave:troop", "troop:leave:zone"}));
}

}  // namespace
}  // namespace bh::phys_test
