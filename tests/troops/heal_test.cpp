// Heals as they happen in a level: the troop templates with their controller and clips, agents
// on, the medic called by the injured troop's search, walking up and healing through the heal
// clip's event.
#include <gtest/gtest.h>

#include <cmath>

#include "troop_test_util.h"

namespace bh {
namespace {

class HealTest : public test::TroopTest {
protected:
    void SetUp() override {
        TroopTest::SetUp();
        Ground();
    }
    AI* Spawn(const std::string& stem, Vector3 at, float yaw = 0) {
        std::string error;
        TemplateRef t;
        t.stored = LoadTemplate("templates/troops/" + stem + ".json", &error);
        EXPECT_TRUE(t.stored) << error;
        GameObject* g = engine.Spawn(t, at, Quaternion::Euler(0, yaw, 0));
        EXPECT_TRUE(g);
        return g ? g->GetComponent<AI>() : nullptr;
    }
    AI* Medic(Vector3 at, float yaw = 0) { return Spawn("allied_medic", at, yaw); }
    AI* Rifleman(Vector3 at) { return Spawn("allied_rifleman", at); }
    // Makes the troop fall injured (the fall draw scripted to 10 of 0..99).
    void FallInjured(AI* ai) {
        engine.random().Script({10});
        ai->TakeDamage(ai->health);
        ASSERT_TRUE(ai->injured);
    }
    // Runs until `done` holds or `seconds` have passed; true when it held.
    template <class F>
    bool RunUntil(double seconds, F done) {
        for (int f = 0; f < static_cast<int>(seconds / test::kFrame); ++f) {
            if (done()) return true;
            engine.Step(test::kFrame);
        }
        return done();
    }
    // Destroys everything but the floor.
    void Clear() {
        for (GameObject* g : engine.Objects())
            if (g->Name() != "Ground") engine.Destroy(g);
        engine.Step(test::kFrame);
    }
    int Heals() { return engine.Get<Battlefield>().tally.heals; }
};

// With an enemy in range the medic's movement pass first sends it at the enemy (stopping 10 m
// short) and then at its patient: it must still come near enough for its heal to start.
TEST_F(HealTest, AMedicWithAnEnemyInRangeWalksUpToItsPatientAndHealsIt) {
    int row = 0;
    for (float distance : {6.0f, 9.5f, 13.0f}) {
        for (float bearing : {0.0f, 50.0f, 110.0f, 170.0f, 230.0f, 300.0f}) {
            SCOPED_TRACE("distance " + std::to_string(distance) + " bearing " + std::to_string(bearing));
            const float rad = bearing * kDeg2Rad;
            AI* patient = Rifleman({0, 0, 0});
            AI* medic = Medic({distance * std::sin(rad), 0, distance * std::cos(rad)}, bearing + 180);
            // A target 14 to 20 m from the medic, within its range of 30.
            Target("Enemy", medic->transform()->Position() + Vector3{8.0f + static_cast<float>(row % 4), 0, 12});
            Run(1.5);  // troops placed, the medic's search has found its enemy
            ASSERT_TRUE(medic->attackTarget);
            FallInjured(patient);
            Ref<AI> p = patient;
            bool healed = RunUntil(15, [&] { return p && !p->injured; });
            EXPECT_TRUE(healed) << "the medic stopped " << medic->GetDistance(patient->transform())
                                << " m from its patient";
            EXPECT_FALSE(medic->healing);
            Clear();
            ++row;
        }
    }
    EXPECT_EQ(Heals(), row);
}

// The release plays state 0 on every troop 3 real seconds after its start. A heal under way then
// loses its clip and its event: the medic lets its patient go and is called again. A troop that
// fell before its own release is released once healed.
TEST_F(HealTest, AHealCutByTheReleaseEndsAndTheMedicHealsAgainAndThePatientIsReleasedToo) {
    GameObject* truck = engine.CreateObject("Truck");
    AI* patient = Rifleman({0, 0, 0});
    patient->transform()->SetParent(truck->transform(), true);
    AI* medic = Medic({1.2f, 0, 0});
    Run(2.0);
    FallInjured(patient);  // before either release
    Run(0.1);
    ASSERT_TRUE(medic->healing);
    ASSERT_TRUE(patient->beingHealed);
    Run(1.0);  // past the medic's release, 3 s after its start
    EXPECT_FALSE(medic->healing) << "the cut heal has ended";
    EXPECT_FALSE(patient->beingHealed);
    EXPECT_TRUE(patient->injured);
    Ref<AI> p = patient;
    ASSERT_TRUE(RunUntil(6, [&] { return !p->injured; })) << "called again, the medic heals it";
    EXPECT_EQ(Heals(), 1);
    EXPECT_FALSE(medic->healing);
    EXPECT_TRUE(patient->transform()->HasParent());
    Run(3.1);
    EXPECT_FALSE(patient->transform()->HasParent()) << "the heal relaunched the release the fall had stopped";
    EXPECT_TRUE(AgentOn(patient));
}

// A model that never reaches the heal event (here: frozen in the clip) does not hold the medic
// and its patient for good: the heal ends once the clip's length has passed.
TEST_F(HealTest, AHealWithoutItsEventEndsAfterTheClipsLength) {
    AI* patient = Rifleman({0, 0, 0});
    AI* medic = Medic({1.2f, 0, 0});
    Run(3.5);  // both released
    FallInjured(patient);
    Run(0.1);
    ASSERT_TRUE(medic->healing);
    Anim(medic)->SetSpeed(0);
    Run(2.2);
    EXPECT_TRUE(medic->healing) << "the heal clip lasts 2 s";
    Run(0.5);
    EXPECT_FALSE(medic->healing);
    EXPECT_FALSE(patient->beingHealed);
    EXPECT_EQ(Heals(), 0);
}

// Two troops fall a second apart by the same medic. Called by both, it stays with the first
// until it has healed it, then goes to the second: both are healed.
TEST_F(HealTest, TwoCallersAreHealedInTurnByOneMedic) {
    AI* a = Rifleman({-6, 0, 0});
    AI* b = Rifleman({6, 0, 0});
    AI* medic = Medic({0, 0, 0});
    Run(3.5);
    FallInjured(a);
    Run(1.0);
    FallInjured(b);
    for (int second = 0; second < 3; ++second) {
        Run(1.0);
        if (a->injured) {
            EXPECT_EQ(medic->healTarget.Get(), a->transform()) << "the second caller does not take it";
        }
    }
    Ref<AI> ra = a, rb = b;
    ASSERT_TRUE(RunUntil(15, [&] { return ra && rb && !ra->injured && !rb->injured; }))
        << "a " << (ra ? ra->injured : -1) << " b " << (rb ? rb->injured : -1);
    EXPECT_EQ(Heals(), 2);
    EXPECT_EQ(engine.Get<Battlefield>().tally.bleedOuts, 0);
    (void)medic;
}

// The nearest medic is busy healing: the next nearest free one is called and heals.
TEST_F(HealTest, WhenTheNearestMedicIsBusyTheNextNearestFreeOneComes) {
    AI* a = Rifleman({0, 0, 0});
    AI* b = Rifleman({0, 0, 2.5f});
    AI* near = Medic({1.2f, 0, 0});
    AI* far = Medic({14, 0, 14});
    Run(3.5);
    FallInjured(a);
    Run(0.1);
    ASSERT_TRUE(near->healing);
    FallInjured(b);  // its search runs at once
    EXPECT_EQ(far->healTarget.Get(), b->transform());
    EXPECT_NE(near->healTarget.Get(), b->transform());
    bool farHealedB = false;
    Ref<AI> rb = b;
    ASSERT_TRUE(RunUntil(12, [&] {
        farHealedB = farHealedB || far->Patient() == b->transform();
        return rb && !rb->injured;
    }));
    EXPECT_TRUE(farHealedB);
    EXPECT_FALSE(a->injured);
    EXPECT_EQ(Heals(), 2);
}

// A medic that falls on its way to its patient leaves the call to another medic (and, as any
// injured medic, its own search picks itself).
TEST_F(HealTest, AMedicThatFallsOnItsWayLeavesItsCallerToAnother) {
    AI* a = Rifleman({0, 0, 0});
    AI* first = Medic({12, 0, 0});
    AI* second = Medic({-16, 0, 0});
    Run(3.5);
    FallInjured(a);
    EXPECT_EQ(first->healTarget.Get(), a->transform());
    Run(1.0);
    FallInjured(first);
    EXPECT_EQ(first->healTarget.Get(), first->transform());
    Ref<AI> ra = a;
    bool bySecond = false;
    ASSERT_TRUE(RunUntil(12, [&] {
        bySecond = bySecond || second->Patient() == a->transform();
        return ra && !ra->injured;
    }));
    EXPECT_TRUE(bySecond);
    EXPECT_EQ(Heals(), 1);
}

// A heal under way when the 20-s bleed-out call comes: the call is spent and the troop lives on
// after the heal; if instead its medic falls after the call, the troop bleeds out 20 s after
// being let go, not never.
class HealAtTheCallTest : public HealTest {
protected:
    // The medic is called at once but stands beyond its heal range; brought next to the patient
    // at 18.6 s, it heals from then until 20.4 s.
    void HealUnderWayAtTheCall() {
        patient = Rifleman({0, 0, 0});
        medic = Medic({45, 0, 0});
        Run(3.5);
        FallInjured(patient);
        Run(0.1);
        ASSERT_EQ(medic->healTarget.Get(), patient->transform());
        Run(18.5);
        ASSERT_FALSE(medic->healing);
        medic->transform()->SetPosition({1.2f, 0, 0});
        Run(0.1);
        ASSERT_TRUE(medic->healing);
        Run(1.5);  // 20.2 s after the fall
        ASSERT_TRUE(patient->injured);
        ASSERT_TRUE(patient->beingHealed);
    }
    AI* patient = nullptr;
    AI* medic = nullptr;
};

TEST_F(HealAtTheCallTest, TheTroopSurvivesTheCallAndLivesOnAfterTheHeal) {
    HealUnderWayAtTheCall();
    Run(0.5);
    EXPECT_FALSE(patient->injured);
    Run(25);
    EXPECT_FALSE(patient->gameObject()->DestroyPending());
    EXPECT_FALSE(patient->injured);
    EXPECT_EQ(engine.Get<Battlefield>().tally.falls, 1);
}

TEST_F(HealAtTheCallTest, LetGoAfterTheCallItBleedsOutTwentySecondsLater) {
    HealUnderWayAtTheCall();
    engine.random().Script({90});
    medic->TakeDamage(medic->health);  // killed outright
    ASSERT_TRUE(medic->dead);
    EXPECT_FALSE(patient->beingHealed);
    Ref<GameObject> p = patient->gameObject();
    Run(19.9);
    ASSERT_TRUE(p);
    EXPECT_TRUE(patient->injured);
    Run(0.2);
    EXPECT_FALSE(p);
    EXPECT_EQ(engine.Get<Battlefield>().tally.bleedOuts, 1);
}

}  // namespace
}  // namespace bh
