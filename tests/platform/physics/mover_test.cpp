// The character mover: sliding along walls, slopes up to the limit, steps up to the offset,
// the grounded flag, being pushed out of colliders that move into it, and doing nothing while
// switched off.
#include <cmath>

#include "physics_test_util.h"
#include "platform/core/transform.h"

namespace bh::phys_test {
namespace {

// Moves happen in the per-frame steps of a 60-frame game, whatever the physics step.
class PhysMover : public PhysicsTest {
public:
    void SetUp() override {
        PhysicsTest::SetUp();
        Box("floor", {0, -0.5f, 0}, {100, 1, 100});
        player = PhysicsTest::Mover("player", {0, 0.05f, 0});
    }
    // Walks as the player controller does: velocity x frame time plus a constant fall.
    void Walk(Vector3 velocity, int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.Step(test::kFrame);
            player->Move((velocity + Vector3{0, -8.4f, 0}) * static_cast<float>(test::kFrame));
        }
    }
    Vector3 Feet() const { return player->transform()->Position(); }
    CharacterMover* player = nullptr;
};

TEST_F(PhysMover, StopsAtAWallAndSlidesAlongIt) {
    Box("wall", {2, 2, 0}, {0.2f, 4, 40});
    Walk({3, 0, 0}, 60);  // straight at it
    EXPECT_NEAR(Feet().x, 1.9f - player->radius, 0.02f);
    EXPECT_NEAR(Feet().z, 0, 1e-3);
    EXPECT_NEAR(Feet().y, 0, 0.02f);
    Walk({3, 0, 3}, 60);  // at 45 degrees: the part along the wall is kept
    EXPECT_NEAR(Feet().x, 1.9f - player->radius, 0.02f);
    EXPECT_NEAR(Feet().z, 3, 0.1f);
}

TEST_F(PhysMover, ClimbsSlopesUpToTheLimitOnly) {
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{15, true}, {35, true}, {55, false}, {70, false}};
    ASSERT_EQ(player->slopeLimit, 45);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // A ramp whose surface rises along +x from x = 1 on the floor.
        float s = std::sin(c.degrees * kDeg2Rad), co = std::cos(c.degrees * kDeg2Rad);
        BoxCollider* ramp = Box("ramp", {1 + 5 * co + 0.1f * s, 5 * s - 0.1f * co, 0}, {10, 0.2f, 6});
        ramp->transform()->SetRotation(Quaternion::Euler(0, 0, c.degrees));
        player->transform()->SetPosition({0, 0.05f, 0});
        Walk({3, 0, 0}, 60);
        if (c.climbs) {
            EXPECT_GT(Feet().x, 2.5f);
            EXPECT_NEAR(Feet().y, (Feet().x - 1) * s / co, 0.35f);  // on the ramp
            EXPECT_TRUE(player->IsGrounded());
        } else {
            EXPECT_LT(Feet().x, 1.1f);
            EXPECT_LT(Feet().y, 0.35f);
        }
        engine.DestroyImmediate(ramp->gameObject());
    }
}

TEST_F(PhysMover, StepsUpToTheStepOffset) {
    struct Case {
        float height;
        bool climbs;
    } cases[] = {{0.15f, true}, {0.28f, true}, {0.45f, false}};
    ASSERT_EQ(player->stepOffset, 0.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        GameObject* step = Box("step", {3, c.height / 2, 0}, {4, c.height, 4})->gameObject();
        player->transform()->SetPosition({0, 0.05f, 0});
        Walk({0, 0, 0}, 5);  // stand first
        Walk({3, 0, 0}, 60);
        if (c.climbs) {
            EXPECT_GT(Feet().x, 2.5f);
            EXPECT_NEAR(Feet().y, c.height, 0.03f);
        } else {
            EXPECT_NEAR(Feet().x, 1 - player->radius, 0.03f);
            EXPECT_NEAR(Feet().y, 0, 0.03f);
        }
        engine.DestroyImmediate(step);
    }
}

TEST_F(PhysMover, GroundedOnlyWhenStandingOnSomething) {
    player->transform()->SetPosition({0, 3, 0});
    player->Move({0, -0.1f, 0});
    EXPECT_FALSE(player->IsGrounded());
    Walk({}, 60);
    EXPECT_TRUE(player->IsGrounded());
    EXPECT_NEAR(Feet().y, 0, 0.02f);
    // Off the edge of the floor.
    player->transform()->SetPosition({49, 0.01f, 0});
    Walk({6, 0, 0}, 20);
    EXPECT_FALSE(player->IsGrounded());
    EXPECT_LT(Feet().y, -0.5f);
}

TEST_F(PhysMover, SwitchedOffOrInactiveItDoesNothing) {
    Walk({}, 10);
    Vector3 before = Feet();
    player->SetEnabled(false);
    EXPECT_EQ(player->Move({1, 0, 0}), Vector3{});
    player->SetEnabled(true);
    player->gameObject()->SetActive(false);
    EXPECT_EQ(player->Move({1, 0, 0}), Vector3{});
    EXPECT_EQ(Feet(), before);
    player->gameObject()->SetActive(true);
    Vector3 moved = player->Move({1, 0, 0});
    EXPECT_NEAR(moved.x, 1, 1e-4);
    EXPECT_NEAR(Feet().x, before.x + 1, 1e-4);
}

TEST_F(PhysMover, PushedOutOfATroopThatWalksIntoItButNotByBullets) {
    Walk({}, 10);
    CapsuleCollider* troop = Capsule("troop", {0.9f, 1, 0}, 0.4f, 2);
    Frames(1);
    troop->transform()->SetPosition({0.5f, 1, 0});  // overlaps the player by 0.2
    Frames(1);
    Walk({}, 1);
    EXPECT_LT(Feet().x, 0.5f - 0.4f - player->radius + 0.02f);
    EXPECT_NEAR(Feet().y, 0, 0.02f);

    Vector3 before = Feet();
    Rigidbody* bullet = Ball("bullet", {-3, 1, 0}, 0.1f);
    bullet->mass = 50;
    bullet->SetVelocity({40, 0, 0});
    Walk({}, 20);
    EXPECT_NEAR(Feet().x, before.x, 1e-3);
    EXPECT_TRUE(Contains(TakeTrace(), "player:contact:bullet"));
}

}  // namespace
}  // namespace bh::phys_test
