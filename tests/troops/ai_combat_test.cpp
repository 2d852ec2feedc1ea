// The troop's per-frame combat step: range, turning, facing, firing, the medic's heal start, the
// static gunner's crouch cycle and the animation upkeep.
#include <gtest/gtest.h>

#include <cmath>

#include "troop_test_util.h"

namespace bh {
namespace {

using test::TroopSpec;

class AICombatTest : public test::TroopTest {
protected:
    // A troop at the origin facing +z whose target is `target`; its agent is off so that only
    // the combat step acts.
    AI* Facing(GameObject* target, TroopType type = TroopType::Soldier) {
        TroopSpec spec;
        spec.type = type;
        AI* ai = Troop(spec);
        Agent(ai)->SetEnabled(false);
        ai->attackTarget = target->transform();
        return ai;
    }
    static float Yaw(AI* ai) { return ai->transform()->EulerAngles().y; }
};

TEST_F(AICombatTest, ATargetExactlyAtAttackRangeIsFoughtOneJustBeyondIsNot) {
    struct Row {
        float distance;
        bool fights;
    };
    for (Row row : {Row{30, true}, Row{30.01f, false}, Row{5, true}}) {
        SCOPED_TRACE(row.distance);
        GameObject* target = Target("Enemy", {row.distance, 0, 0});
        AI* ai = Facing(target);
        ai->transform()->SetPosition({0, 0, 0});
        engine.Step(test::kFrame);
        ai->attackTarget = target->transform();  // the search may have picked another row's target
        engine.Step(test::kFrame);
        EXPECT_EQ(Anim(ai)->GetBool("Fighting"), row.fights);
        EXPECT_EQ(Yaw(ai) > 0, row.fights);
        engine.Destroy(target);
        engine.Destroy(ai->gameObject());
        engine.Step(test::kFrame);
    }
}

TEST_F(AICombatTest, FiresWhenTheTargetIsWithin36DegreesNotAt37AndHeightLowersTheFacing) {
    struct Row {
        Vector3 target;
        bool fires;
    };
    auto at = [](float degrees, float height = 0) {
        return Vector3{10 * std::sin(degrees * kDeg2Rad), height, 10 * std::cos(degrees * kDeg2Rad)};
    };
    const Row rows[] = {{at(36), true}, {at(37), false}, {at(-36), true}, {at(0, 8), false}, {at(0, 7), true}};
    engine.SetTimeScale(0);  // frame time 0: the troop does not turn before its facing test
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.x);
        GameObject* target = Target("Enemy", row.target);
        AI* ai = Facing(target);
        engine.Step(test::kFrame);
        EXPECT_EQ(Yaw(ai), 0);
        EXPECT_EQ(Anim(ai)->GetBool("Fire"), row.fires);  // standing still: asks the animation to fire
        EXPECT_EQ(Shots(ai), 0);
        engine.Destroy(target);
        engine.Destroy(ai->gameObject());
        engine.Step(test::kFrame);
    }
}

TEST_F(AICombatTest, TurnsThreeDegreesAFrameAt60FpsTheShortWayAndSnapsOntoTheTarget) {
    GameObject* target = Target("Enemy", {10, 0, 0});  // 90 degrees to the right
    AI* ai = Facing(target);
    for (int frame = 1; frame <= 29; ++frame) {
        engine.Step(test::kFrame);
        ASSERT_NEAR(Yaw(ai), 3.0f * static_cast<float>(frame), 0.01f) << frame;
    }
    engine.Step(test::kFrame);
    EXPECT_NEAR(Yaw(ai), 90, 0.001f);
    engine.Step(test::kFrame);
    EXPECT_NEAR(Yaw(ai), 90, 0.001f);

    // From 350 towards 10 the turn goes up through 0, not down through 180.
    ai->transform()->SetRotation(Quaternion::Euler(0, 350, 0));
    target->transform()->SetPosition(Vector3{10 * std::sin(10 * kDeg2Rad), 0, 10 * std::cos(10 * kDeg2Rad)});
    engine.Step(test::kFrame);
    EXPECT_NEAR(Yaw(ai), 353, 0.01f);
    for (int i = 0; i < 6; ++i) engine.Step(test::kFrame);
    EXPECT_NEAR(Yaw(ai), 10, 0.01f);
    EXPECT_NEAR(ai->transform()->EulerAngles().x, 0, 1e-3f);

    // Facing it, the troop asks the very same turn every frame and leaves its transform as it
    // is (not marked changed, so the physics sync passes it by); either side changing must tell.
    engine.Step(test::kFrame);  // the frame after the snap reads back the snapped rotation
    const uint64_t facing = ai->transform()->Stamp();
    for (int i = 0; i < 3; ++i) engine.Step(test::kFrame);
    EXPECT_EQ(ai->transform()->Stamp(), facing);
    ai->transform()->SetRotation(Quaternion::Euler(0, 0, 0));  // turned away by something else
    engine.Step(test::kFrame);
    EXPECT_NEAR(Yaw(ai), 3, 0.01f);
    for (int i = 0; i < 4; ++i) engine.Step(test::kFrame);
    EXPECT_NEAR(Yaw(ai), 10, 0.01f);
    target->transform()->SetPosition(Vector3{10 * std::sin(30 * kDeg2Rad), 0, 10 * std::cos(30 * kDeg2Rad)});
    engine.Step(test::kFrame);
    EXPECT_NEAR(Yaw(ai), 13, 0.01f) << "the target moved alone";
}

TEST_F(AICombatTest, AMovingSoldierShootsEveryFrameAStandingOneLeavesItToTheAnimation) {
    GameObject* target = Target("Enemy", {0, 0, 10});
    AI* ai = Facing(target);
    Anim(ai)->SetBool("Moving", true);
    for (int i = 0; i < 5; ++i) engine.Step(test::kFrame);
    EXPECT_EQ(Shots(ai), 5);
    EXPECT_FALSE(Anim(ai)->GetBool("Fire"));
    Anim(ai)->SetBool("Moving", false);
    engine.Step(test::kFrame);
    EXPECT_EQ(Shots(ai), 5);
    EXPECT_TRUE(Anim(ai)->GetBool("Fire"));
}

TEST_F(AICombatTest, ShootClearsATargetWhoseTagChangedAndSkipsInactiveGuns) {
    GameObject* target = Target("Enemy", {0, 0, 10});
    AI* ai = Facing(target);
    GameObject* spare = engine.CreateObject("Spare Rifle", ai->transform());
    auto* spareGun = spare->AddComponent<Gun>();
    ai->mainGun.push_back(spareGun);
    spare->SetActive(false);
    ai->Shoot();
    EXPECT_EQ(Shots(ai), 1);
    EXPECT_EQ(spareGun->currentAmmoInMag, 30) << "a gun whose object is inactive is skipped";
    target->SetTag("EnemyInjured");
    ai->Shoot();
    EXPECT_FALSE(ai->attackTarget);
    EXPECT_EQ(Shots(ai), 1);
}

// The step keeps what its agent, model and target resolve to and its target's tag test; every
// change that would make a fresh look give another answer must be seen in the next frame.
TEST_F(AICombatTest, WhatTheStepKeepsOfItsReferencesFollowsEveryChange) {
    TroopSpec enemySpec;
    enemySpec.name = "Enemy";
    enemySpec.tag = "Enemy";
    enemySpec.targetTag = "Nobody";
    enemySpec.position = {0, 0, 10};
    AI* enemy = Troop(enemySpec);
    Agent(enemy)->SetEnabled(false);
    AI* ai = Facing(enemy->gameObject());  // the only "Enemy": every search picks it again
    // A moving soldier fires in every frame it faces its target (the gun allows a volley a frame).
    auto fires = [&] {
        const int before = Shots(ai);
        engine.Step(test::kFrame);
        return Shots(ai) > before;
    };
    Anim(ai)->SetBool("Moving", true);
    ASSERT_TRUE(fires());
    ASSERT_TRUE(fires());

    // Its own tag test: targetTag rewritten in place (same length), then back.
    ai->targetTag = "Other";
    EXPECT_FALSE(fires());
    ai->targetTag = "Enemy";
    EXPECT_TRUE(fires());
    // The target's tag, then back.
    enemy->gameObject()->SetTag("Enemi");
    EXPECT_FALSE(fires());
    enemy->gameObject()->SetTag("Enemy");
    ai->attackTarget = enemy->transform();
    EXPECT_TRUE(fires());

    // The model entry replaced in the same list: the new animator is read and written.
    GameObject* other = engine.CreateObject("Other Model", ai->transform());
    auto* second = other->AddComponent<Animator>();
    second->controller = probe_;
    Animator* first = Anim(ai);
    first->SetBool("Fighting", false);
    ai->currentAnim[0] = second;
    EXPECT_FALSE(fires()) << "the new model is not moving: a standing soldier triggers the clip";
    EXPECT_TRUE(second->GetBool("Fighting"));
    EXPECT_TRUE(second->GetBool("Fire"));
    EXPECT_FALSE(first->GetBool("Fighting"));
    second->SetBool("Moving", true);
    EXPECT_TRUE(fires());
    // The model's animator destroyed and another made in its place: the entry reads absent.
    engine.Destroy(second);
    engine.Step(test::kFrame);
    auto* third = other->AddComponent<Animator>();
    third->controller = probe_;
    EXPECT_FALSE(fires());
    EXPECT_FALSE(third->GetBool("Fighting"));
    ai->currentAnim[0] = first;
    first->SetBool("Moving", true);
    EXPECT_TRUE(fires());

    // The agent: its own, switched on and standing, marks the model as not moving every frame;
    // another one that is off leaves the model alone; and back.
    Agent(ai)->SetEnabled(true);
    EXPECT_FALSE(fires());
    EXPECT_FALSE(first->GetBool("Moving"));
    ai->agent = Agent(enemy);
    first->SetBool("Moving", true);
    EXPECT_TRUE(fires());
    EXPECT_TRUE(first->GetBool("Moving"));
    ai->agent = Agent(ai);
    EXPECT_FALSE(fires());
    EXPECT_FALSE(first->GetBool("Moving"));
    Agent(ai)->SetEnabled(false);
    first->SetBool("Moving", true);
    ASSERT_TRUE(fires());

    // The gun entry replaced in its list: the new gun fires, the old one no more; a gun that is
    // switched off still fires while its object is active.
    Gun* rifle = ai->mainGun[0].Get();
    auto* spare = engine.CreateObject("Spare", ai->transform())->AddComponent<Gun>();
    spare->bullet = round_;
    spare->shotsPerMinute = 3600;
    spare->SetEnabled(false);
    const int rifleShots = Shots(ai);
    ai->mainGun[0] = spare;
    engine.Step(test::kFrame);
    EXPECT_EQ(spare->currentAmmoInMag, spare->ammoPerMag - 1);
    engine.Destroy(spare);
    engine.Step(test::kFrame);
    EXPECT_EQ(rifle->ammoPerMag - rifle->currentAmmoInMag, rifleShots);
    ai->mainGun[0] = rifle;
    EXPECT_TRUE(fires());

    // Another troop as the target, off to the right: turned to, not fired at yet.
    enemySpec.position = {10, 0, 0};
    AI* aside = Troop(enemySpec);
    Agent(aside)->SetEnabled(false);
    ai->attackTarget = aside->transform();
    EXPECT_FALSE(fires());
    EXPECT_NEAR(ai->transform()->EulerAngles().y, 3, 0.01f);
    engine.Destroy(aside->gameObject());
    ai->attackTarget = enemy->transform();
    ai->transform()->SetRotation(Quaternion::Identity());
    EXPECT_TRUE(fires());

    // The target's troop destroyed alone: the target stays and is fought; then its object goes.
    engine.Destroy(enemy);
    EXPECT_TRUE(fires());
    EXPECT_TRUE(fires());
    engine.Destroy(ai->attackTarget->gameObject());
    engine.Step(test::kFrame);
    Target("Ally", {0, 0, 10});  // made where the old target's memory was, most likely
    EXPECT_FALSE(fires());
    EXPECT_FALSE(ai->attackTarget);
}

TEST_F(AICombatTest, AStaticGunnerCrouchesAndStandsInTurnAndFiresOnlyStanding) {
    GameObject* target = Target("Enemy", {0, 0, 10});
    AI* ai = Facing(target, TroopType::Static);
    engine.random().Script({4});  // the first crouch lasts 4 real seconds
    engine.Step(test::kFrame);
    EXPECT_TRUE(Anim(ai)->GetBool("Fighting"));
    EXPECT_TRUE(Anim(ai)->GetBool("Crouch"));
    Run(3.9);
    EXPECT_EQ(Shots(ai), 0) << "crouching, it never fires";
    engine.random().Script({3});
    Run(0.2);
    EXPECT_FALSE(Anim(ai)->GetBool("Crouch"));
    int before = Shots(ai);
    for (int i = 0; i < 10; ++i) engine.Step(test::kFrame);
    EXPECT_EQ(Shots(ai) - before, 10) << "standing, it calls Shoot every frame (the gun limits the rate)";
    Run(3);
    EXPECT_TRUE(Anim(ai)->GetBool("Crouch"));
    EXPECT_FALSE(Anim(ai)->GetBool("Fire")) << "a Static troop never asks the animation to fire";
}

TEST_F(AICombatTest, AStaticGunnerWhoseLastModelIsInactiveRunsOneCrouchCycle) {
    GameObject* target = Target("Enemy", {0, 0, 10});
    AI* ai = Facing(target, TroopType::Static);
    GameObject* spare = engine.CreateObject("Spare Model", ai->transform());
    auto* second = spare->AddComponent<Animator>();
    second->controller = probe_;
    ai->currentAnim.push_back(second);
    spare->SetActive(false);  // "Fighting" is never written to it, so it always reads false
    Frames(2);
    size_t routines = engine.RunningRoutineCount();
    Frames(30);
    EXPECT_EQ(engine.RunningRoutineCount(), routines);
}

TEST_F(AICombatTest, AMedicStartsHealingAtExactlyTwoEvenWithNoEnemyLeft) {
    struct Row {
        float distance;
        bool starts;
    };
    for (Row row : {Row{2, true}, Row{2.01f, false}}) {
        SCOPED_TRACE(row.distance);
        TroopSpec spec;
        spec.type = TroopType::Medic;
        spec.medic = true;
        AI* medic = Troop(spec);
        Agent(medic)->SetEnabled(false);
        TroopSpec hurt;
        hurt.position = {row.distance, 0, 0};
        AI* patient = Troop(hurt);
        patient->injured = true;
        medic->healTarget = patient->transform();
        engine.Step(test::kFrame);  // no attack target at all
        EXPECT_EQ(medic->healing, row.starts);
        EXPECT_EQ(patient->beingHealed, row.starts);
        EXPECT_EQ(Anim(medic)->GetBool("Healing"), row.starts);
        EXPECT_EQ(medic->Patient(), row.starts ? patient->transform() : nullptr);
        engine.Destroy(medic->gameObject());
        engine.Destroy(patient->gameObject());
        engine.Step(test::kFrame);
    }
}

TEST_F(AICombatTest, AnAssignedMedicDoesNotFightAndAFreeOneDoes) {
    GameObject* target = Target("Enemy", {0, 0, 10});
    AI* medic = Facing(target, TroopType::Medic);
    Anim(medic)->SetBool("Moving", true);
    TroopSpec hurt;
    hurt.position = {5, 0, 0};
    AI* other = Troop(hurt);
    Agent(other)->SetEnabled(false);
    other->injured = true;
    medic->healTarget = other->transform();  // assigned, out of reach
    engine.Step(test::kFrame);
    EXPECT_EQ(Shots(medic), 0);
    medic->healTarget.Reset();
    engine.Step(test::kFrame);
    EXPECT_EQ(Shots(medic), 1);
}

TEST_F(AICombatTest, RidingAlliesDoNothingAndInjuredTroopsDoNothing) {
    EnterScene("Level 1");
    GameObject* target = Target("Enemy", {0, 0, 10});
    AI* ai = Facing(target);
    Anim(ai)->SetBool("Moving", true);
    AI::following = true;
    engine.Step(test::kFrame);
    EXPECT_EQ(Shots(ai), 0);
    AI::following = false;
    ai->injured = true;
    engine.Step(test::kFrame);
    EXPECT_EQ(Shots(ai), 0);
}

// The pose a troop takes standing still in an objective, and the capsule and agent that go with it.
TEST_F(AICombatTest, StandingStillInItsObjectiveTheTroopTakesThePoseOfItsOwnObjective) {
    struct Row {
        IdleType idle;
        const char* param;
        float height, agentHeight;
    };
    const Row rows[] = {
        {IdleType::Crouch, "Crouch", 0.16f, 0.14f},
        {IdleType::Prone, "Prone", 0.1f, 0.1f},
        {IdleType::Stand, nullptr, 1.8f, 2.0f},  // unchanged
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.idle));
        AI::objectives.reset();
        Zone({0, 0, 50}, {4, 4, 4}, row.idle);
        Zone({0, 0, 0}, {4, 4, 4}, IdleType::Stand);  // where it stands: its pose is not taken
        AI* ai = Troop({});
        engine.Step(test::kFrame);
        ai->standingInObjective = true;
        engine.Step(test::kFrame);
        auto* capsule = ai->gameObject()->GetComponent<CapsuleCollider>();
        EXPECT_FLOAT_EQ(capsule->height, row.height);
        EXPECT_FLOAT_EQ(capsule->center.y, row.param ? row.height / 2 : 0);
        EXPECT_FLOAT_EQ(Agent(ai)->height, row.agentHeight);
        if (row.param) {
            EXPECT_TRUE(Anim(ai)->GetBool(row.param));
        }
        EXPECT_FALSE(Anim(ai)->GetBool("Moving"));
        ai->LeaveObjective();
        EXPECT_FALSE(Anim(ai)->GetBool("Crouch"));
        EXPECT_FALSE(Anim(ai)->GetBool("Prone"));
        EXPECT_FALSE(ai->standingInObjective);
        engine.Destroy(ai->gameObject());
        engine.Step(test::kFrame);
    }
}

TEST_F(AICombatTest, WhileTheAgentMovesTheTroopRunsUprightAndSteersItsAnimation) {
    Ground();
    AI* ai = Troop({});
    Anim(ai)->SetBool("Crouch", true);
    Anim(ai)->SetBool("Fire", true);
    engine.Step(test::kFrame);
    Agent(ai)->SetDestination({10, 0, 10});  // ahead and to the right
    Frames(20);
    auto* capsule = ai->gameObject()->GetComponent<CapsuleCollider>();
    EXPECT_TRUE(Anim(ai)->GetBool("Moving"));
    EXPECT_FALSE(Anim(ai)->GetBool("Crouch"));
    EXPECT_FALSE(Anim(ai)->GetBool("Fire"));
    EXPECT_FLOAT_EQ(capsule->height, 0.22f);
    EXPECT_FLOAT_EQ(capsule->center.y, 0.11f);
    EXPECT_FLOAT_EQ(Agent(ai)->height, 0.2f);
    EXPECT_GT(Anim(ai)->GetFloat("Direction"), 0.5f);
    EXPECT_EQ(Anim(ai)->GetFloat("Angle"), 1);
    Run(10);
    EXPECT_FALSE(Anim(ai)->GetBool("Moving"));
}

TEST_F(AICombatTest, DirectionAndAngleBoi) {
    AI* ai = Troop({});
    Agent(ai)->SetEnabled(false);
    ai->transform()->SetPosition({1, 0, 1});
    EXPECT_FLOAT_EQ(ai->Direction({1, 0, 5}), 1);
    EXPECT_FLOAT_EQ(ai->Direction({1, 0, -5}), -1);
    EXPECT_EQ(ai->Direction({1, 0, 1.000001f}), 0);
    EXPECT_EQ(ai->AngleBoi({-3, 0, 2}), -1);
    EXPECT_EQ(ai->AngleBoi({4, 0, 0}), 1);
    EXPECT_EQ(ai->AngleBoi({1, 0, 9}), 0);
}

}  // namespace
}  // namespace bh
