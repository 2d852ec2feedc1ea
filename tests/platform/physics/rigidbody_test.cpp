// Rigid bodies and the step: force modes, the fixed-step clock, gravity and pose write-back,
// kinematic bodies, continuous collision of fast small bodies, contacts.
#include <cmath>

#include "physics_test_util.h"
#include "platform/core/transform.h"

namespace bh::phys_test {
namespace {

using Lines = std::vector<std::string>;

class PhysBodies : public PhysicsTest {};

TEST_F(PhysBodies, ForceActsOverTheNextStepAndDependsOnMass) {
    // A gun launches its bullet with one force in Force mode: dv = F / m x 0.02.
    const float kForce = 7000;
    for (float mass : {1.0f, 2.0f, 0.1f}) {
        SCOPED_TRACE(mass);
        Rigidbody* rb = Ball("bullet", {0, 0, 0}, 0.05f);
        rb->mass = mass;
        rb->AddForce({0, 0, kForce});
        EXPECT_EQ(rb->Velocity(), Vector3{});  // nothing until the step
        World().StepOnce();
        EXPECT_NEAR(rb->Velocity().z, kForce / mass * Physics::FixedStep(), 1e-2 * kForce / mass);
        World().StepOnce();  // once only
        EXPECT_NEAR(rb->Velocity().z, kForce / mass * Physics::FixedStep(), 1e-2 * kForce / mass);
        engine.DestroyImmediate(rb->gameObject());
    }
}

TEST_F(PhysBodies, TheFourForceModes) {
    const float step = Physics::FixedStep();
    struct Case {
        ForceMode mode;
        bool atOnce;     // changes the velocity inside the call
        float expected;  // dv for a force of 10 on a body of mass 4
    } cases[] = {
        {ForceMode::Force, false, 10.0f / 4 * step},
        {ForceMode::Acceleration, false, 10 * step},
        {ForceMode::Impulse, true, 10.0f / 4},
        {ForceMode::VelocityChange, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody* rb = Ball("b", {0, 0, 0}, 0.5f);
        rb->mass = 4;
        rb->SetVelocity({1, 0, 0});
        rb->AddForce({10, 0, 0}, c.mode);
        EXPECT_NEAR(rb->Velocity().x, c.atOnce ? 1 + c.expected : 1, 1e-4);
        World().StepOnce();
        EXPECT_NEAR(rb->Velocity().x, 1 + c.expected, 1e-3);
        engine.DestroyImmediate(rb->gameObject());
    }
    // Kinematic bodies ignore forces.
    Rigidbody* k = Ball("k", {0, 0, 0}, 0.5f);
    k->isKinematic = true;
    k->AddForce({10, 0, 0}, ForceMode::VelocityChange);
    World().StepOnce();
    EXPECT_EQ(k->Velocity(), Vector3{});
}

TEST_F(PhysBodies, FixedStepsFollowScaledGameTime) {
    Ball("b", {0, 0, 0}, 0.5f);
    struct Case {
        double frame;
        float scale;
        int frames;
        int steps;
    } cases[] = {
        {1.0 / 60, 1, 60, 50},  // 1 s of game time
        {1.0 / 50, 1, 10, 10},
        {1.0 / 60, 0.5f, 60, 25},
        {1.0 / 60, 0, 60, 0},                          // paused
        {1.0, 1, 1, PhysicsWorld::kMaxStepsPerFrame},  // a long hitch is capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        engine.SetTimeScale(c.scale);
        Frames(1, 0.02);  // settle the accumulator
        int total = 0;
        for (int i = 0; i < c.frames; ++i) {
            engine.Step(c.frame);
            total += World().StepsLastFrame();
        }
        EXPECT_NEAR(total, c.steps, 1);
    }
}

TEST_F(PhysBodies, FallsUnderGravityLandsAndWritesItsPoseBack) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    Rigidbody* crate = Ball("crate", {0, 3, 0}, 0.5f, true);
    GameObject* child = engine.CreateObject("on the crate", crate->transform());
    child->transform()->SetLocalPosition({0, 1, 0});
    Frames(120);
    EXPECT_NEAR(crate->transform()->Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(child->transform()->Position().y, 1.5f, 0.05f);
    EXPECT_LT(crate->Velocity().Magnitude(), 0.1f);
    // Moving its transform teleports it.
    crate->transform()->SetPosition({3, 5, 0});
    Frames(1);
    EXPECT_NEAR(crate->transform()->Position().x, 3, 1e-3);
    EXPECT_GT(crate->transform()->Position().y, 4.5f);
}

// A body switched from dynamic to kinematic and back: as kinematic it holds up what lands on
// it, then it falls again. The contacts of both roles must reach the solver.
TEST_F(PhysBodies, ABodySwitchedToKinematicAndBackHoldsUpWhatLandsOnItAndThenFalls) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    Rigidbody* other = Ball("other", {4, 3, 4}, 0.5f, true);
    Rigidbody* shelf = Ball("shelf", {0, 3, 0}, 0.5f, true);
    Frames(5);  // falling, each in an island of its own
    shelf->isKinematic = true;
    Frames(2);
    // The dynamic bodies are numbered afresh: the next one takes another number than the shelf had.
    engine.DestroyImmediate(other->gameObject());
    const float held = shelf->transform()->Position().y;
    Rigidbody* ball = Ball("ball", {0, held + 2, 0}, 0.25f, true);
    Frames(120);
    EXPECT_EQ(shelf->transform()->Position().y, held) << "kinematic: it stays";
    EXPECT_NEAR(ball->transform()->Position().y, held + 0.75f, 0.05f) << "and the ball rests on it";
    shelf->isKinematic = false;
    Frames(120);
    EXPECT_NEAR(shelf->transform()->Position().y, 0.5f, 0.05f) << "dynamic again: it falls to the floor";
    EXPECT_NEAR(ball->transform()->Position().y, 1.25f, 0.1f) << "with the ball on top";
}

TEST_F(PhysBodies, AStaticColliderMovedIntoASleepingBodyWakesIt) {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* crate = Object("crate", {0, 0.5f, 0});
    crate->AddComponent<Rigidbody>();
    crate->AddComponent<BoxCollider>();
    CapsuleCollider* troop = Capsule("troop", {3, 1, 0}, 0.4f, 2);
    Frames(200);  // settles and falls asleep
    ASSERT_NEAR(crate->transform()->Position().x, 0, 1e-3);
    troop->transform()->SetPosition({0.7f, 1, 0});  // its agent walks it into the crate
    Frames(30);
    EXPECT_LT(crate->transform()->Position().x, -0.1f);
}

TEST_F(PhysBodies, KinematicFollowsItsTransformAndPushesDynamicBodies) {
    Rigidbody* paddle = Ball("paddle", {0, 0, 0}, 0.5f);
    paddle->isKinematic = true;
    paddle->useGravity = true;
    Rigidbody* ball = Ball("ball", {0, 0, 1.2f}, 0.5f);
    Frames(5);
    EXPECT_EQ(paddle->transform()->Position(), (Vector3{0, 0, 0}));  // no fall
    for (int i = 0; i < 30; ++i) {
        paddle->transform()->Translate({0, 0, 0.05f});
        Frames(1);
    }
    EXPECT_GT(ball->transform()->Position().z, 2.3f);
    EXPECT_GT(ball->Velocity().z, 0.5f);
}

TEST_F(PhysBodies, AFastSmallContinuousBodyDoesNotTunnelThroughThinWalls) {
    // A bullet of radius 0.05 at 300 units per second moves 6 units a step.
    struct Case {
        const char* target;
        bool continuous;
        bool stopped;
    } cases[] = {
        {"wall", true, true},   {"troop", true, true},   {"lift", true, true},
        {"player", true, true}, {"soldier", true, true},  // a troop as its template builds it: kinematic, capsule above
                                                          // its feet
        {"wall", false, false},                           // without it the same shot passes through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.continuous ? " continuous" : " discrete"));
        GameObject* target = nullptr;
        if (std::string(c.target) == "wall") target = Box("wall", {0, 1, 20}, {4, 4, 0.1f})->gameObject();
        if (std::string(c.target) == "troop") target = Capsule("troop", {0, 1, 20}, 0.1f, 2)->gameObject();
        if (std::string(c.target) == "lift") {
            Rigidbody* lift = Ball("lift", {0, 1, 20}, 0.1f);
            lift->isKinematic = true;
            target = lift->gameObject();
        }
        if (std::string(c.target) == "player") target = Mover("player", {0, 0.1f, 20})->gameObject();
        if (std::string(c.target) == "soldier") {
            target = Object("soldier", {0, 0, 20});
            target->AddComponent<Rigidbody>()->isKinematic = true;
            auto* capsule = target->AddComponent<CapsuleCollider>();
            capsule->radius = 0.3f;
            capsule->height = 1.8f;
            capsule->center = {0, 0.9f, 0};
        }
        Rigidbody* bullet = Ball("bullet", {0, 1, 0}, 0.05f);
        bullet->continuous = c.continuous;
        bullet->SetVelocity({0, 0, 300});
        Frames(10);
        float z = bullet->transform()->Position().z;
        if (c.stopped) {
            EXPECT_LT(z, 20);
            Lines got = TakeTrace();
            EXPECT_EQ(Count(got, std::string("bullet:contact:") + c.target), 1);
            EXPECT_EQ(Count(got, std::string(c.target) + ":contact:bullet"), 1);
            // The contact carries the speed of the impact, not what is left after it.
            const std::vector<Contact>& seen = bullet->gameObject()->GetComponent<Probe>()->contacts;
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_NEAR(seen[0].relativeVelocity.z, 300, 1);
            EXPECT_NEAR(seen[0].normal.z, -1, 0.05f);
        } else {
            EXPECT_GT(z, 21);
        }
        engine.DestroyImmediate(bullet->gameObject());
        engine.DestroyImmediate(target);
        TakeTrace();
    }
}

TEST_F(PhysBodies, ALineOfTroopsThatHaltsTogetherIsStillHitByRaysAndBullets) {
    // Capsules made in order along a line settle into the broadphase's tree of resting objects
    // together, which Bullet alone grows into a long chain: the tree is built again, and every
    // ray and bullet must find what it found before.
    constexpr int kTroops = 400;
    std::vector<GameObject*> troops;
    for (int i = 0; i < kTroops; ++i) {
        GameObject* g = Object("troop" + std::to_string(i), {static_cast<float>(i) * 3, 0, 0}, false);
        g->AddComponent<Rigidbody>()->isKinematic = true;
        auto* capsule = g->AddComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        troops.push_back(g);
    }
    Frames(5);
    EXPECT_GE(World().RestingTreeRebuilds(), 1);
    // Half of them step forward and halt again, leaving the tree and coming back to it.
    for (int i = 0; i < kTroops; i += 2) troops[i]->transform()->SetPosition({static_cast<float>(i) * 3, 0, 1});
    Frames(5);
    for (int i = 0; i < kTroops; ++i) {
        SCOPED_TRACE(i);
        const float z = i % 2 == 0 ? 1.0f : 0.0f;
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({static_cast<float>(i) * 3, 5, z}, {0, -1, 0}, &hit));
        EXPECT_EQ(hit.gameObject(), troops[i]);
        EXPECT_NEAR(hit.distance, 5 - 1.8f, 1e-3f);
    }
    // Fast bullets fired across the line stop at the troop in their way.
    for (int i : {0, 1, 137, 200, 201, 398, 399}) {
        SCOPED_TRACE(i);
        Rigidbody* bullet = Ball("bullet", {static_cast<float>(i) * 3, 1, -30}, 0.05f);
        bullet->continuous = true;
        bullet->SetVelocity({0, 0, 300});
        Frames(10);
        EXPECT_EQ(Count(TakeTrace(), "bullet:contact:" + troops[i]->Name()), 1);
        engine.DestroyImmediate(bullet->gameObject());
    }
}

TEST_F(PhysBodies, ContactReportsPointNormalAndVelocityOncePerTouch) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    Rigidbody* ball = Ball("ball", {0, 1, 0}, 0.5f, true);
    ball->SetVelocity({0, -5, 0});
    Frames(60);  // lands and rests
    Lines got = TakeTrace();
    EXPECT_EQ(got, (Lines{"floor:contact:ball", "ball:contact:floor"}));  // the side made first comes first
    const Contact& c = ball->gameObject()->GetComponent<Probe>()->contacts.at(0);
    EXPECT_EQ(c.self, ball->gameObject()->GetComponent<Collider>());
    EXPECT_EQ(c.other->gameObject()->Name(), "floor");
    EXPECT_NEAR(c.normal.y, 1, 1e-3);  // from the floor towards the ball
    EXPECT_NEAR(c.point.y, 0, 0.05f);
    EXPECT_LT(c.relativeVelocity.y, -4);
    // Lifted off and dropped again: a new touch.
    ball->transform()->SetPosition({0, 2, 0});
    Frames(60);
    EXPECT_EQ(TakeTrace(), (Lines{"floor:contact:ball", "ball:contact:floor"}));
}

TEST_F(PhysBodies, AFastBodySkimmingTheGroundTouchesIt) {
    // A rifle round fired slightly downwards lands at 140 units per second and slides on: it
    // touches the ground in one step's collision pass and is metres away by the step's end.
    GameObject* ground = Object("ground", {0, -0.5f, 0});
    ground->transform()->SetLocalScale({140, 1, 170});
    ground->AddComponent<BoxCollider>();
    GameObject* round = Object("round", {0, 1.5f, 0});
    round->transform()->SetLocalScale({0.06f, 0.06f, 0.2f});  // a sphere of radius 0.1
    Rigidbody* rb = round->AddComponent<Rigidbody>();
    rb->continuous = true;
    round->AddComponent<SphereCollider>();
    rb->SetVelocity({0, -3, -140});
    Frames(25);
    EXPECT_NEAR(round->transform()->Position().y, 0.1f, 0.01f);  // on the ground, not in it
    EXPECT_EQ(TakeTrace(), (Lines{"ground:contact:round", "round:contact:ground"}));
}

TEST_F(PhysBodies, ContactPairRules) {
    // Contacts need a dynamic body on one side; static, kinematic and mover pairs raise none.
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* lift = Object("lift", {0, 0.4f, 0});  // sunk into the floor
    lift->AddComponent<Rigidbody>()->isKinematic = true;
    lift->AddComponent<BoxCollider>()->size = {2, 1, 2};
    Mover("player", {3, -0.2f, 0});
    Capsule("troop", {3, 1, 0}, 0.4f, 2);                        // stands in the player
    Rigidbody* shell = Ball("shell", {0, 1.5f, 0}, 0.5f, true);  // falls onto the lift
    Frames(30);
    Lines got = TakeTrace();
    EXPECT_EQ(got, (Lines{"lift:contact:shell", "shell:contact:lift"}));
    (void)shell;
}

TEST_F(PhysBodies, AContactHandlerMayDestroyItsBody) {
    Box("wall", {0, 0, 5}, {4, 4, 0.5f});
    Rigidbody* bullet = Ball("bullet", {0, 0, 0}, 0.1f);
    bullet->continuous = true;
    bullet->SetVelocity({0, 0, 100});
    GameObject* b = bullet->gameObject();
    b->GetComponent<Probe>()->onContact = [this, b](const Contact&) { engine.Destroy(b); };
    Ref<GameObject> ref = b;
    Frames(10);
    EXPECT_FALSE(ref);
    EXPECT_EQ(TakeTrace(), (Lines{"wall:contact:bullet", "bullet:contact:wall"}));
    EXPECT_EQ(World().ColliderCount(), 1u);
}

TEST_F(PhysBodies, CollidersUnderARigidBodyMoveWithIt) {
    GameObject* cart = Object("cart", {0, 5, 0});
    Rigidbody* rb = cart->AddComponent<Rigidbody>();
    rb->useGravity = false;
    GameObject* front = Object("front", {0, 5, 2});
    front->transform()->SetParent(cart->transform());
    front->AddComponent<BoxCollider>()->center = {0, 0, 0.5f};
    EXPECT_EQ(front->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);
    rb->SetVelocity({10, 0, 0});
    Frames(5);  // 0.1 s
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 10}, {0, 0, -1}, &hit));
    EXPECT_EQ(hit.gameObject()->Name(), "front");
    EXPECT_NEAR(hit.distance, 10 - 3, 1e-3);
    EXPECT_NEAR(cart->transform()->Position().x, 1, 0.02f);
    // Taken off the body, the collider stays where it is and stops moving.
    front->transform()->SetParent(nullptr);
    EXPECT_EQ(front->GetComponent<BoxCollider>()->AttachedRigidbody(), nullptr);
    Frames(6);
    EXPECT_NEAR(front->transform()->Position().x, 1, 0.02f);
}

TEST_F(PhysBodies, ABodyNestedUnderAMovingBodyKeepsItsOwnPath) {
    GameObject* cart = Object("cart", {0, 0, 0});
    GameObject* ball = Object("ball", {0, 0, 5});
    ball->transform()->SetParent(cart->transform());
    Rigidbody* inner = ball->AddComponent<Rigidbody>();  // registered before the outer body
    inner->useGravity = false;
    ball->AddComponent<SphereCollider>()->radius = 0.2f;
    Rigidbody* outer = cart->AddComponent<Rigidbody>();
    outer->useGravity = false;
    cart->AddComponent<SphereCollider>()->radius = 0.2f;
    inner->SetVelocity({0, 5, 0});
    outer->SetVelocity({5, 0, 0});
    Frames(10);  // 0.2 s
    EXPECT_NEAR(cart->transform()->Position().x, 1, 1e-3);
    Vector3 p = ball->transform()->Position();
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 1, 1e-3);
    EXPECT_NEAR(p.z, 5, 1e-3);
}

TEST_F(PhysBodies, WorldBoundsOfEachShape) {
    BoxCollider* box = Box("box", {1, 2, 3}, {2, 4, 6});
    box->center = {1, 0, 0};
    box->transform()->SetLocalScale({2, 1, 1});
    SphereCollider* sphere = Sphere("sphere", {0, 0, 0}, 1);
    sphere->transform()->SetLocalScale({1, 3, -2});
    CapsuleCollider* capsule = Capsule("capsule", {0, 0, 0}, 0.5f, 3);
    capsule->transform()->SetRotation(Quaternion::Euler(0, 0, 90));  // lying along x
    CharacterMover* mover = Mover("mover", {0, 0, 0});
    mover->transform()->SetRotation(Quaternion::Euler(0, 0, 90));  // stays upright
    struct Case {
        Collider* c;
        Vector3 center, size;
    } cases[] = {
        {box, {3, 2, 3}, {4, 4, 6}},
        {sphere, {0, 0, 0}, {6, 6, 6}},
        {capsule, {0, 0, 0}, {3, 1, 1}},
        {mover, {-0.9f, 0, 0}, {0.6f, 1.8f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c->gameObject()->Name());
        Bounds b = c.c->WorldBounds();
        for (int i = 0; i < 3; ++i) {
            float got[] = {b.center.x, b.center.y, b.center.z}, want[] = {c.center.x, c.center.y, c.center.z};
            float gs[] = {b.size.x, b.size.y, b.size.z}, ws[] = {c.size.x, c.size.y, c.size.z};
            EXPECT_NEAR(got[i], want[i], 1e-4) << i;
            EXPECT_NEAR(gs[i], ws[i], 1e-4) << i;
        }
    }
}

}  // namespace
}  // namespace bh::phys_test

namespace bh::phys_test {
namespace {

bool ErrorNames(const std::string& name) {
    for (const LogLine& l : Log::Lines())
        if (l.level == LogLevel::Error && l.text.find(name) != std::string::npos) return true;
    return false;
}

TEST_F(PhysBodies, BadNumbersAreNamedAndSurvived) {
    BoxCollider* wall = Box("wall", {0, 0, 5}, {2, 2, 2});
    Frames(1);
    wall->transform()->SetPosition({std::nanf(""), 0, 5});
    Box("flat", {3, 0, 5}, {-1, 2, 2});
    Sphere("odd", {6, 0, 5}, std::nanf(""));
    Rigidbody* weightless = Ball("weightless", {9, 5, 0}, 0.5f, true);
    weightless->mass = 0;
    CharacterMover* player = Mover("player", {12, 0, 0});
    Frames(10);
    EXPECT_TRUE(ErrorNames("wall"));
    EXPECT_TRUE(ErrorNames("weightless"));
    EXPECT_LT(weightless->transform()->Position().y, 5);  // still falls, as a very light body
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {std::nanf(""), 0, 1}, &hit));
    EXPECT_EQ(player->Move({std::nanf(""), 0, 0}), Vector3{});
    EXPECT_EQ(player->transform()->Position(), (Vector3{12, 0, 0}));
    // The broken wall is left out of queries; the rest still answer.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, 10));
    EXPECT_TRUE(Physics::Raycast({12, 1, -5}, {0, 0, 1}, &hit, 10));
    EXPECT_EQ(hit.gameObject()->Name(), "player");
    wall->transform()->SetPosition({0, 0, 5});
    Frames(1);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, 10));
}

}  // namespace
}  // namespace bh::phys_test
