// Ray casts: the nearest hit with its point, normal and collider; length and layer masks;
// triggers and switched-off colliders are not hit; a ray from inside a collider passes out.
#include <cmath>

#include "physics_test_util.h"

namespace bh::phys_test {
namespace {

class PhysRaycast : public PhysicsTest {};

TEST_F(PhysRaycast, ReportsTheNearestHitWithPointNormalAndObject) {
    BoxCollider* far = Box("far", {0, 0, 10}, {2, 2, 2});
    BoxCollider* near = Box("near", {0, 0, 5}, {2, 2, 2});
    near->gameObject()->SetTag("LevelPart");
    Box("beside", {5, 0, 3}, {2, 2, 2});
    (void)far;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 3}, &hit));  // the length of the direction does not matter
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(hit.gameObject()->Name(), "near");
    EXPECT_EQ(hit.gameObject()->Tag(), "LevelPart");
    EXPECT_EQ(hit.transform(), near->transform());
    EXPECT_NEAR(hit.distance, 4, 1e-4);
    EXPECT_NEAR(hit.point.z, 4, 1e-4);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5);
}

TEST_F(PhysRaycast, LengthAndLayerMaskFilter) {
    BoxCollider* near = Box("near", {0, 0, 5}, {2, 2, 2});
    near->gameObject()->SetLayer(9);
    Box("far", {0, 0, 10}, {2, 2, 2});  // layer 0
    struct Case {
        float length;
        int mask;
        const char* expected;  // null: no hit
    } cases[] = {
        {100, kAllLayers, "near"},  {100, ~(1 << 9), "far"},
        {100, 1 << 9, "near"},      {100, 15, "far"},             // layers 0 to 3
        {100, 1 << 4, nullptr},     {3.9f, kAllLayers, nullptr},  // stops short of the near face at 4
        {4.1f, kAllLayers, "near"}, {8.5f, ~(1 << 9), nullptr},   // the far face is at 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " mask " + std::to_string(c.mask));
        RaycastHit hit;
        bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, c.length, c.mask);
        ASSERT_EQ(got, c.expected != nullptr);
        if (got) {
            EXPECT_EQ(hit.gameObject()->Name(), c.expected);
        }
    }
}

TEST_F(PhysRaycast, ARayFromInsideAColliderPassesOutOfIt) {
    // The aim ray starts inside the player's own capsule and must find what is in front.
    CharacterMover* player = Mover("player", {0, 0, 0});
    Box("crate", {0, 1, 0}, {0.2f, 0.2f, 0.2f});  // starts inside this one too
    Sphere("ball", {0, 1, 0}, 0.5f);
    Capsule("troop", {0, 1, 6}, 0.4f, 2);
    (void)player;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 200));
    EXPECT_EQ(hit.gameObject()->Name(), "troop");
    EXPECT_NEAR(hit.distance, 5.6f, 1e-4);
}

TEST_F(PhysRaycast, TriggersAndSwitchedOffCollidersAreNotHit) {
    Box("zone", {0, 0, 3}, {2, 2, 2}, true);
    BoxCollider* off = Box("off", {0, 0, 6}, {2, 2, 2});
    off->SetEnabled(false);
    GameObject* hidden = Box("hidden", {0, 0, 9}, {2, 2, 2})->gameObject();
    hidden->SetActive(false);
    Box("wall", {0, 0, 12}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.gameObject()->Name(), "wall");

    hidden->SetActive(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.gameObject()->Name(), "hidden");
    off->SetEnabled(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.gameObject()->Name(), "off");
}

TEST_F(PhysRaycast, ExactOnEachShapeTurnedAndScaled) {
    SphereCollider* sphere = Sphere("sphere", {0, 0, 10}, 0.5f);
    sphere->transform()->SetLocalScale({1, 3, 2});  // radius x3
    CapsuleCollider* lying = Capsule("capsule", {10, 0, 10}, 0.5f, 4);
    lying->direction = 0;  // along x: the ray meets its round side
    BoxCollider* box = Box("box", {20, 0, 10}, {2, 2, 2});
    box->transform()->SetRotation(Quaternion::Euler(0, 45, 0));  // an edge faces the ray
    box->center = {0, 0, 0};
    struct Case {
        Vector3 origin;
        float distance;
        Vector3 normal;
    } cases[] = {
        {{0, 0, 0}, 8.5f, {0, 0, -1}},
        {{0, 1.2f, 0}, 10 - std::sqrt(1.5f * 1.5f - 1.2f * 1.2f), {0, 0.8f, -0.6f}},
        {{10, 0, 0}, 9.5f, {0, 0, -1}},
        {{11.2f, 0.3f, 0}, 10 - std::sqrt(0.25f - 0.09f), {0, 0.6f, -0.8f}},           // side, not cap
        {{11.7f, 0, 0}, 10 - std::sqrt(0.25f - 0.04f), {0.4f, 0, -std::sqrt(0.84f)}},  // into the cap
        {{20, 0, 0}, 10 - std::sqrt(2.0f), {0, 0, -1}},  // the edge itself: either face's normal averages out
        {{20.5f, 0, 0}, 10 - std::sqrt(2.0f) + 0.5f, {0.7071f, 0, -0.7071f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.origin.x) + "," + std::to_string(c.origin.y));
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, {0, 0, 1}, &hit));
        EXPECT_NEAR(hit.distance, c.distance, 1e-3);
        if (c.origin.x != 20) {
            EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3);
            EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3);
            EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-3);
        }
        EXPECT_NEAR(hit.point.z, c.origin.z + c.distance, 1e-3);
    }
}

TEST_F(PhysRaycast, SeesAStaticColliderWhereItsTransformMovedIt) {
    // Agents move troop capsules by their transforms alone.
    CapsuleCollider* troop = Capsule("troop", {0, 1, 5}, 0.4f, 2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit));
    troop->transform()->SetPosition({3, 1, 5});
    Frames(1);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit));
    ASSERT_TRUE(Physics::Raycast({3, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_NEAR(hit.distance, 4.6f, 1e-4);
    // A move within the frame is seen once the transforms are synced.
    troop->transform()->SetPosition({0, 1, 5});
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit));
}

TEST_F(PhysRaycast, ZeroDirectionOrNoWorldHitsNothing) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit));  // no collider ever made a world
    Box("wall", {0, 0, 5}, {2, 2, 2});
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, &hit));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, -1));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, nullptr));
}

}  // namespace
}  // namespace bh::phys_test
