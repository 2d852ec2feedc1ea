/*
 * Checks damage, bullets and small effect components on an engine built anew for each test. Some
 * tests call TakeDamage, OnTriggerEnter or OnContact directly to pin down one rule, while others
 * step frames so that physics, rays and timers deliver the event. Removal is deferred to the end
 * of a frame, so tests hold a Ref, step, and expect it to read as empty. Effects are marker
 * templates, counted by name afterwards.
 */
#include <gtest/gtest.h>

#include "combat/bullet.h"
#include "combat/bullet_script.h"
#include "combat/damage_other.h"
#include "combat/destroy_by_time.h"
#include "combat/entity.h"
#include "combat/keep_rotation.h"
#include "combat/random_pitch.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_manager.h"
#include "support/support.h"

namespace bh {
namespace {
using test::CountNamed;
using test::StepFrames;

class CombatTest : public ::testing::Test {
protected:
    // The log is reached through static calls and outlives the fixture's engine, so lines from
    // earlier tests are cleared here.
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
    Engine engine{3};
};

// One hit on a new Entity, which starts with 10 health.
struct DamageCase {
    float damage;
    float health;  // after the hit
    bool dies;
};

// Health stops at 0 going down, so 10.5 damage leaves 0 and not -0.5, but it is not held to its
// starting value going up: -5 damage gives 15.
TEST_F(CombatTest, TakeDamageKillsAtZeroWithHealthExactlyZeroAndNegativeDamageHeals) {
    const DamageCase cases[] = {
        {4, 6, false}, {10, 0, true}, {10.5f, 0, true}, {-5, 15, false}, {0, 10, false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.damage);
        GameObject* g = engine.CreateObject("Crate");
        auto* e = g->AddComponent<Entity>();
        EXPECT_EQ(e->health, 10);
        e->TakeDamage(c.damage);
        EXPECT_EQ(e->health, c.health);
        // No frame has been stepped, so this shows that the hit itself asks for the removal.
        EXPECT_EQ(g->DestroyPending(), c.dies);
        EXPECT_FALSE(e->dead);  // the base Die never sets it
    }
}

// The first hit only marks the crate for removal, so the second still reaches a live Entity and
// runs its death again. That gives two pieces of debris but a single removal at the end of the
// frame.
TEST_F(CombatTest, EntityHitTwiceInOneFrameDiesTwiceAndIsRemovedOnce) {
    GameObject* g = engine.CreateObject("Crate");
    auto* e = g->AddComponent<Entity>();
    e->deathPrefab = test::Marker("Debris");
    g->transform()->SetPosition({1, 2, 3});
    e->TakeDamage(10);
    e->TakeDamage(1);
    EXPECT_EQ(CountNamed(engine, "Debris"), 2);
    Ref<GameObject> ref = g;
    engine.Step(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_EQ(CountNamed(engine, "Debris"), 2);
    // The debris was created after the crate, so the last object in the list is a piece of it.
    GameObject* debris = engine.Objects().back();
    EXPECT_EQ(debris->transform()->Position(), (Vector3{1, 2, 3}));
}

// Damage depends only on the two tags being different. "Untagged" gets no special treatment: it
// spares another "Untagged" object and hurts a tagged one.
TEST_F(CombatTest, DamageOtherComparesTheEnteringTagWithItsRootTag) {
    struct Case {
        const char* rootTag;
        const char* victimTag;
        bool hurt;
    };
    const Case cases[] = {
        {"Enemy", "Ally", true},         {"Enemy", "Enemy", false},   {"Untagged", "Ally", true},
        {"Untagged", "Untagged", false}, {"Untagged", "Enemy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rootTag) + " vs " + c.victimTag);
        GameObject* root = engine.CreateObject("Strike");
        root->SetTag(c.rootTag);
        GameObject* volume = engine.CreateObject("Explosion", root->transform());
        volume->SetTag("Untagged");  // only the root's tag counts
        auto* damage = volume->AddComponent<DamageOther>();
        damage->damage = 3;
        GameObject* victim = engine.CreateObject("Troop");
        victim->SetTag(c.victimTag);
        auto* entity = victim->AddComponent<Entity>();
        auto* capsule = victim->AddComponent<CapsuleCollider>();
        // The event is called by hand, so it does not matter that the objects of all cases share
        // one place.
        damage->OnTriggerEnter(capsule);
        EXPECT_EQ(entity->health, c.hurt ? 7 : 10);
        // An object without an Entity is ignored.
        GameObject* rock = engine.CreateObject("Rock");
        // There is no health to compare here; the check is that the call returns normally.
        damage->OnTriggerEnter(rock->AddComponent<BoxCollider>());
    }
}

// The volume stays inactive for the first five frames to show that it does no harm until it is
// switched on, although it already overlaps the troop.
TEST_F(CombatTest, DamageVolumeSwitchedOnOverAnEntityHurtsItOnceThroughPhysics) {
    GameObject* troop = engine.CreateObject("Troop");
    troop->SetTag("Ally");
    auto* entity = troop->AddComponent<Entity>();
    troop->AddComponent<CapsuleCollider>();
    // A kinematic body is not moved by gravity, so the troop stays inside the volume for the whole
    // test.
    troop->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* strike = engine.CreateObject("Strike");
    strike->SetTag("Enemy");
    GameObject* blast = engine.CreateObject("Blast", strike->transform());
    blast->SetActive(false);
    auto* box = blast->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {4, 4, 4};
    blast->AddComponent<DamageOther>()->damage = 4;
    StepFrames(engine, 5);
    EXPECT_EQ(entity->health, 10);
    blast->SetActive(true);
    StepFrames(engine, 30);
    // One entry takes 4 from 10. Damage on every frame inside would have used up all the health by
    // the third frame.
    EXPECT_EQ(entity->health, 6);  // once per entry, not per frame inside
}

// Both shots fly in the same run, 10 apart along x, so each can meet only its own target: the wall
// reaches from -2 to 2 and the dummy from 9.5 to 10.5.
TEST_F(CombatTest, BulletHurtsWhatItTouchesAndSpawnsTheRightEffect) {
    // A bullet flying at a wall and one at an entity.
    auto bullet = test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Bullet", "components": [
        { "type": "Rigidbody", "mass": 1, "useGravity": false, "continuous": true },
        { "type": "SphereCollider", "radius": 0.05 },
        { "type": "Bullet", "damage": 3 } ] } ] })");
    GameObject* wall = engine.CreateObject("Wall");
    wall->transform()->SetPosition({0, 0, 5});
    wall->AddComponent<BoxCollider>()->size = {4, 4, 0.2f};
    GameObject* target = engine.CreateObject("Dummy");
    target->transform()->SetPosition({10, 0, 5});
    auto* entity = target->AddComponent<Entity>();
    target->AddComponent<BoxCollider>()->size = {1, 2, 1};
    auto shoot = [&](Vector3 from) {
        GameObject* b = engine.Spawn(bullet, from);
        b->GetComponent<Bullet>()->sandEffect = test::Marker("Sand");
        b->GetComponent<Bullet>()->peopleEffect = test::Marker("Blood");
        // At 60 steps a second this is about 1.67 a step, far more than the wall's thickness of
        // 0.2, so the template asks for continuous collision.
        b->GetComponent<Rigidbody>()->SetVelocity({0, 0, 100});
        // A Ref reads as empty once the bullet is destroyed, where a plain pointer would be left
        // dangling.
        return Ref<GameObject>(b);
    };
    Ref<GameObject> atWall = shoot({0, 0, 0});
    Ref<GameObject> atTarget = shoot({10, 0, 0});
    StepFrames(engine, 30);
    EXPECT_FALSE(atWall);
    EXPECT_FALSE(atTarget);
    EXPECT_EQ(entity->health, 7);
    EXPECT_EQ(CountNamed(engine, "Sand"), 1);
    EXPECT_EQ(CountNamed(engine, "Blood"), 1);
}

// The level changes only the effect: the entity still loses its 2 health, and a hit on a plain
// object still leaves sand.
TEST_F(CombatTest, InLevelThreeABulletSpawnsNoPeopleEffect) {
    SetContentDir(std::string(BH_TEST_DIR) + "/combat/content");
    auto& scenes = engine.Get<SceneManager>();
    ASSERT_TRUE(scenes.LoadFileNow(ContentDir() + "/scenes/level3.json", "scenes/level3.json", "Level 3"));
    GameObject* target = engine.CreateObject("Dummy");
    auto* entity = target->AddComponent<Entity>();
    auto* collider = target->AddComponent<BoxCollider>();
    GameObject* b = engine.CreateObject("Bullet");
    auto* bullet = b->AddComponent<Bullet>();
    bullet->damage = 2;
    bullet->peopleEffect = test::Marker("Blood");
    bullet->sandEffect = test::Marker("Sand");
    Contact hitEntity;
    hitEntity.other = collider;
    bullet->OnContact(hitEntity);
    EXPECT_EQ(entity->health, 8);
    EXPECT_EQ(CountNamed(engine, "Blood"), 0);
    GameObject* rock = engine.CreateObject("Rock");
    Contact hitRock;
    hitRock.other = rock->AddComponent<BoxCollider>();
    // No frame is stepped between the contacts, so the same bullet object can still take the
    // second one.
    bullet->OnContact(hitRock);
    EXPECT_EQ(CountNamed(engine, "Sand"), 1);
    // The content directory is set outside the engine, so it is put back for the tests that
    // follow.
    SetContentDir(BH_CONTENT_DIR);
}

// Eight seconds are 480 frames at 60 a second. The bullet must be there after 479 and gone after
// 481, which leaves one frame of slack for rounding.
TEST_F(CombatTest, ABulletThatTouchesNothingGoesAfterEightSeconds) {
    GameObject* b = engine.CreateObject("Bullet");
    b->AddComponent<Bullet>();
    Ref<GameObject> ref = b;
    StepFrames(engine, 479);
    EXPECT_TRUE(ref);
    StepFrames(engine, 2);
    EXPECT_FALSE(ref);
}

// The decal template acts as a condition here: without it a hit on a "Dummie" leaves no blood, and
// with it there is blood but still no decal. The shot is destroyed in both rounds.
TEST_F(CombatTest, BulletScriptOnDummieSpawnsBloodOnlyWithADecalAndIsDestroyedEither) {
    for (bool withDecal : {false, true}) {
        SCOPED_TRACE(withDecal);
        GameObject* dummy = engine.CreateObject("Dummy");
        dummy->SetTag("Dummie");
        dummy->transform()->SetPosition({0, 0, 5});
        dummy->AddComponent<BoxCollider>();
        GameObject* shot = engine.CreateObject("Shot");
        auto* script = shot->AddComponent<BulletScript>();
        script->bloodEffect = test::Marker("Blood");
        if (withDecal) script->decalHitWall = test::Marker("Decal");
        Ref<GameObject> ref = shot;
        engine.Step(1.0 / 60);  // colliders register, the ray is cast
        EXPECT_FALSE(ref);
        EXPECT_EQ(CountNamed(engine, "Blood"), withDecal ? 1 : 0);
        EXPECT_EQ(CountNamed(engine, "Decal"), 0);
        engine.DestroyImmediate(dummy);
        // Clears the leftovers so that the second round counts its markers from zero. The loop
        // runs over a copy, so it does not depend on the engine's list staying unchanged; the step
        // then carries out the removals.
        for (GameObject* g : std::vector<GameObject*>(engine.Objects())) engine.Destroy(g);
        engine.Step(1.0 / 60);
    }
}

TEST_F(CombatTest, BulletScriptPutsTheDecalInFrontOfALevelPart) {
    GameObject* wall = engine.CreateObject("Wall");
    wall->SetTag("LevelPart");
    wall->transform()->SetPosition({0, 0, 5});
    wall->AddComponent<BoxCollider>()->size = {4, 4, 1};
    GameObject* shot = engine.CreateObject("Shot");
    auto* script = shot->AddComponent<BulletScript>();
    script->decalHitWall = test::Marker("Decal");
    script->floatInfrontOfWall = 0.01f;
    engine.Step(1.0 / 60);
    ASSERT_EQ(CountNamed(engine, "Decal"), 1);
    GameObject* decal = nullptr;
    for (GameObject* g : engine.Objects())
        if (g->Name() == "Decal") decal = g;
    // The wall is 1 thick around z = 5, so its near face is at 4.5, and the gap of 0.01 puts the
    // decal at 4.49.
    EXPECT_NEAR(decal->transform()->Position().z, 4.49f, 1e-3);
    EXPECT_NEAR(decal->transform()->Forward().z, -1, 1e-4);  // looks along the wall's normal
}

// Three separate checks: a lifetime of 0.5 s is 30 frames, so the effect is there after 29 and
// gone after 31; a child keeps its own rotation under a turning parent; and a voice takes its
// pitch from the random source.
TEST_F(CombatTest, EffectComponents) {
    GameObject* effect = engine.CreateObject("Effect");
    effect->AddComponent<DestroyByTime>()->lifetime = 0.5f;
    Ref<GameObject> ref = effect;
    StepFrames(engine, 29);
    EXPECT_TRUE(ref);
    StepFrames(engine, 2);
    EXPECT_FALSE(ref);

    GameObject* parent = engine.CreateObject("Turret");
    GameObject* child = engine.CreateObject("Flag", parent->transform());
    child->AddComponent<Keeprotation>();
    engine.Step(1.0 / 60);
    // Without the component the child would turn these 90 degrees along with its parent.
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    engine.Step(1.0 / 60);
    EXPECT_LT(Angle(child->transform()->Rotation(), Quaternion::Identity()), 0.01f);

    for (float draw : {0.6f, 1.4f}) {
        GameObject* voice = engine.CreateObject("Voice");
        voice->SetActive(false);
        voice->AddComponent<AudioSource>();
        voice->AddComponent<RandomPitch>();
        // The voice is still inactive, so the scripted draw is in place before its components
        // start up; the pitch must then be exactly that draw.
        engine.random().Script({draw});
        voice->SetActive(true);
        EXPECT_FLOAT_EQ(voice->GetComponent<AudioSource>()->pitch, draw);
    }
}

}  // namespace
}  // namespace bh
