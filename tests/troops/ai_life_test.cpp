// Where a troop walks, how it falls, bleeds out, is healed by a medic or dies.
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "player/player_controller.h"
#include "troop_test_util.h"
#include "troops/ai_anim_events.h"
#include "troops/anim_events.h"

namespace bh {
namespace {

using test::CountNamed;
using test::TroopSpec;

// Fixture for a troop's fall and what follows it. Soldier and MedicAt place troops, Fall brings
// one down with a chosen random draw, and the tests then run the engine past known time marks and
// look at flags, tags, agents and the Battlefield tally. Medics' heals are finished by calling
// HealOther by hand, which stands for the end of the heal animation. Movement tests set targets
// and zones at measured distances and read the agent's destination.
class AILifeTest : public test::TroopTest {
protected:
    void SetUp() override {
        TroopTest::SetUp();
        // Both templates are one bare named object, so CountNamed can tell from the name alone
        // whether a weapon was dropped or a corpse left.
        pickup = test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Pickup" } ] })", "pickup");
        corpse = test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Corpse" } ] })", "corpse");
    }
    // Gives the troop both templates, so a missing pickup or corpse in a test is the troop's
    // decision and not an unset reference.
    AI* Soldier(Vector3 at, TroopType type = TroopType::Soldier, const std::string& name = "Troop") {
        TroopSpec spec;
        spec.name = name;
        spec.position = at;
        spec.type = type;
        AI* ai = Troop(spec);
        ai->gunToSpawn = pickup;
        ai->deathPrefab = corpse;
        return ai;
    }
    AI* MedicAt(Vector3 at, const std::string& tag = "Ally") {
        TroopSpec spec;
        spec.name = "Medic";
        spec.position = at;
        spec.type = TroopType::Medic;
        spec.medic = true;
        spec.tag = tag;
        // The medic's enemy is the opposite side of its own tag, so an "Enemy" medic targets
        // "Ally".
        spec.targetTag = tag == "Ally" ? "Enemy" : "Ally";
        return Troop(spec);
    }
    // Makes the troop fall with the draw `r` of 0..99.
    void Fall(AI* ai, int r) {
        // The draw has to be scripted before the damage, because the fall consumes it inside
        // TakeDamage. Damage equal to the current health brings the troop down in one hit,
        // whatever its health is.
        engine.random().Script({static_cast<double>(r)});
        ai->TakeDamage(ai->health);
    }
    TemplateRef pickup, corpse;
};

TEST_F(AILifeTest, TheFallDrawDecidesInjuryDeathAndWeaponDrop) {
    struct Row {
        TroopType type;
        int r;
        bool injured, drops;
    };
    // For a Soldier the rows pin both edges: 0 to 30 injures, 31 to 65 kills without a drop, 66
    // and up kills and drops the weapon. SwordGuy and BayonetteGuy die even on a draw that would
    // injure a Soldier (0 and 30), while the drop at 66 still applies to BayonetteGuy.
    const Row rows[] = {
        {TroopType::Soldier, 0, true, false},        {TroopType::Soldier, 30, true, false},
        {TroopType::Soldier, 31, false, false},      {TroopType::Soldier, 65, false, false},
        {TroopType::Soldier, 66, false, true},       {TroopType::Medic, 99, false, true},
        {TroopType::Static, 12, true, false},        {TroopType::SwordGuy, 0, false, false},
        {TroopType::BayonetteGuy, 30, false, false}, {TroopType::BayonetteGuy, 66, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.type)) + " r=" + std::to_string(row.r));
        AI* ai = Soldier({0, 0, 0}, row.type);
        engine.Step(test::kFrame);
        Fall(ai, row.r);
        EXPECT_EQ(ai->injured, row.injured);
        EXPECT_EQ(ai->dead, !row.injured);
        // A death only marks the object for destruction, so its state can still be read here,
        // before the next step removes it.
        EXPECT_EQ(ai->gameObject()->DestroyPending(), !row.injured);
        EXPECT_EQ(CountNamed(engine, "Pickup"), row.drops ? 1 : 0);
        EXPECT_EQ(CountNamed(engine, "Corpse"), row.injured ? 0 : 1);
        if (row.injured) {
            // The changed tag takes the fallen troop out of reach of enemies that look for "Ally";
            // the collider and agent go off with it.
            EXPECT_EQ(ai->gameObject()->Tag(), "AllyInjured");
            EXPECT_FALSE(ai->gameObject()->GetComponent<CapsuleCollider>()->Enabled());
            EXPECT_FALSE(AgentOn(ai));
            EXPECT_TRUE(Anim(ai)->GetBool("Injured"));
        }
        // Clears pickups and corpses as well as the troop, so the counts of the next row start
        // from zero; the step after the loop carries the destruction out.
        for (GameObject* g : engine.Objects()) engine.Destroy(g);
        engine.Step(test::kFrame);
    }
}

TEST_F(AILifeTest, AnInjuredTroopNobodyHealsBleedsOutAfterTwentySecondsLeavingNothing) {
    AI* ai = Soldier({0, 0, 0});
    engine.Step(test::kFrame);
    Fall(ai, 10);
    // A Ref reads empty once its object is destroyed, so it can be tested after the bleed-out
    // where a plain pointer would dangle.
    Ref<GameObject> troop = ai->gameObject();
    // 19.9 and then 0.2 more make 20.1 seconds, which brackets the 20 second limit from both
    // sides.
    Run(19.9);
    ASSERT_TRUE(troop);
    Run(0.2);
    EXPECT_FALSE(troop);
    EXPECT_EQ(CountNamed(engine, "Corpse"), 0);
    EXPECT_EQ(CountNamed(engine, "Pickup"), 0);
    EXPECT_EQ(engine.Get<Battlefield>().tally.bleedOuts, 1);
}

TEST_F(AILifeTest, AHealedTroopIsBackOnItsFeetForGoodWithItsRoutinesRunning) {
    Ground();
    AI* medic = MedicAt({1, 0, 0});
    // With its agent off the medic cannot wander, and at distance 1 it stays within the healing
    // reach of 2.
    Agent(medic)->SetEnabled(false);
    AI* ai = Soldier({0, 0, 0});
    engine.Step(test::kFrame);
    // An unusual maximum shows that healing restores health to maxHealth, not to the amount the
    // troop had before the fall.
    ai->maxHealth = 12;
    Fall(ai, 10);
    Run(2.2);
    ASSERT_TRUE(medic->healing);
    medic->HealOther();
    EXPECT_FALSE(medic->healing);
    EXPECT_FALSE(medic->healTarget);
    EXPECT_EQ(ai->health, 12);
    EXPECT_EQ(ai->gameObject()->Tag(), "Ally");
    EXPECT_TRUE(ai->gameObject()->GetComponent<CapsuleCollider>()->Enabled());
    EXPECT_TRUE(AgentOn(ai));
    EXPECT_FALSE(ai->beingHealed);
    EXPECT_FALSE(Anim(ai)->GetBool("Injured"));
    EXPECT_TRUE(Anim(ai)->GetBool("BeenHealed"));
    // The old bleed-out is cancelled: past the 20 s mark it neither dies nor falls again.
    Run(20);
    // By now 2.2 + 20 = 22.2 seconds have passed since the fall.
    EXPECT_FALSE(ai->gameObject()->DestroyPending());
    EXPECT_FALSE(ai->injured);
    EXPECT_EQ(engine.Get<Battlefield>().tally.falls, 1);
    // And it searches and walks again: a new enemy in range is picked and approached.
    GameObject* enemy = Target("Enemy", {0, 0, 25});
    Run(1.1);
    EXPECT_EQ(ai->attackTarget.Get(), enemy->transform());
    Run(3);
    EXPECT_GT(ai->transform()->Position().z, 2);
    medic->HealOther();  // a second heal event does nothing
    // The first heal cleared healTarget, so the repeated event finds no patient and the tally
    // stays at 1.
    EXPECT_EQ(engine.Get<Battlefield>().tally.heals, 1);
}

TEST_F(AILifeTest, AHealedStaticGunnerGetsItsCrouchCycleBack) {
    AI* medic = MedicAt({1, 0, 0});
    Agent(medic)->SetEnabled(false);
    AI* gunner = Soldier({0, 0, 0}, TroopType::Static);
    engine.Step(test::kFrame);
    Fall(gunner, 10);
    Run(2.2);
    ASSERT_TRUE(medic->healing);
    // Scripted before the heal because HealOther itself restarts the crouch cycle, which draws its
    // length at once; 3.1 seconds later the 3 second crouch is over.
    engine.random().Script({3});
    medic->HealOther();
    EXPECT_TRUE(Anim(gunner)->GetBool("Crouch"));
    Run(3.1);
    EXPECT_FALSE(Anim(gunner)->GetBool("Crouch"));
}

TEST_F(AILifeTest, TwoInjuredTroopsShareAMedicAndBothAreHealedInTurn) {
    AI* medic = MedicAt({0, 0, 0});
    Agent(medic)->SetEnabled(false);
    // Both patients lie 1.5 from the medic, within its reach of 2, so only its being busy decides
    // who is healed first.
    AI* a = Soldier({1.5f, 0, 0}, TroopType::Soldier, "A");
    AI* b = Soldier({-1.5f, 0, 0}, TroopType::Soldier, "B");
    engine.Step(test::kFrame);
    Fall(a, 5);
    engine.Step(test::kFrame);
    ASSERT_TRUE(medic->healing);
    EXPECT_TRUE(a->beingHealed);
    Fall(b, 5);  // B's search finds the medic busy and leaves it with A
    EXPECT_EQ(medic->healTarget.Get(), a->transform());
    Run(2.1);
    EXPECT_EQ(medic->healTarget.Get(), a->transform());
    medic->HealOther();  // heals the troop whose heal started
    EXPECT_FALSE(a->injured);
    EXPECT_TRUE(b->injured);
    EXPECT_FALSE(b->beingHealed);
    Run(2.1);  // B's next search names the medic, which then starts on B
    EXPECT_EQ(medic->Patient(), b->transform());
    medic->HealOther();
    EXPECT_FALSE(b->injured);
    EXPECT_FALSE(a->beingHealed);
    EXPECT_FALSE(b->beingHealed);
}

TEST_F(AILifeTest, AMedicThatFallsWhileHealingLetsItsPatientGo) {
    AI* medic = MedicAt({0, 0, 0});
    AI* a = Soldier({1.5f, 0, 0});
    engine.Step(test::kFrame);
    Fall(a, 5);
    engine.Step(test::kFrame);
    ASSERT_TRUE(a->beingHealed);
    // A draw of 90 kills the medic instead of injuring it. The patient must be released during the
    // fall itself, as the next check comes before any further frame.
    Fall(medic, 90);
    EXPECT_FALSE(a->beingHealed);
    Ref<GameObject> patient = a->gameObject();
    // Long enough to pass 20 seconds whether counted from the patient's fall or from the medic's,
    // one frame later.
    Run(20.1);
    EXPECT_FALSE(patient) << "with nobody healing it, it bleeds out";
}

TEST_F(AILifeTest, AnInjuredMedicsSearchPicksItselfAndEnemyMedicsAreSkipped) {
    AI* medic = MedicAt({0, 0, 0});
    AI* other = MedicAt({3, 0, 0});
    // At 0.5 this medic is nearer than the allied one at 3, so distance alone would favour it; its
    // side rules it out.
    AI* enemyMedic = MedicAt({0.5f, 0, 0}, "Enemy");
    engine.Step(test::kFrame);
    Fall(medic, 5);
    EXPECT_EQ(medic->healTarget.Get(), medic->transform());
    EXPECT_FALSE(other->healTarget);
    EXPECT_FALSE(enemyMedic->healTarget);
    // Long enough for the search to repeat, since an unhealed troop looks for a medic again about
    // every two seconds.
    Run(2.1);
    EXPECT_FALSE(other->healTarget) << "no other medic is sent to it";
}

TEST_F(AILifeTest, EqualDistanceToTargetAndObjectiveBoxSendsTheTroopNowhere) {
    Ground();
    Zone({0, 0, 15}, {10, 4, 10});  // closest point of the box: (0, 0, 10)
    AI* ai = Soldier({0, 0, 0});
    engine.Step(test::kFrame);
    // At the troop's own height: it stands on the mesh, a little above y = 0.
    GameObject* enemy = Target("Enemy", ai->transform()->Position() + Vector3{10, 0, 0});
    // Enemy and box are now both 10 away. Neither is nearer, so neither branch sets a destination.
    ai->attackTarget = enemy->transform();
    Run(1.0);
    EXPECT_FALSE(ai->movingToObjective);
    EXPECT_FALSE(Agent(ai)->HasPath());
    // One metre nearer the objective: the troop runs at it, 4 ahead of the box's nearest point
    // (it has turned to face the enemy on its right) plus the drawn offset.
    engine.random().Script({-10, 9});
    enemy->transform()->SetPosition(ai->transform()->Position() + Vector3{11, 0, 0});
    Run(1.0);
    EXPECT_TRUE(ai->movingToObjective);
    // Worked out: x is 0 + 4 - 10 = -6 and z is 10 + 0 + 9 = 19. The first scripted draw is the x
    // offset, the second the z offset.
    Vector3 expected = Vector3{0, 0, 10} + Vector3{1, 0, 0} * 4 + Vector3{-10, 0, 9};
    Vector3 d = Agent(ai)->Destination();
    EXPECT_NEAR(d.x, expected.x, 0.01f);
    EXPECT_NEAR(d.z, expected.z, 0.01f);
    EXPECT_EQ(Agent(ai)->stoppingDistance, 0);
    // Nearer the enemy than the box instead: it closes in, stopping at stopDistance.
    Agent(ai)->Stop();
    // Measured from where the troop is now, since it may have moved towards the objective during
    // the previous second.
    enemy->transform()->SetPosition(ai->transform()->Position() + Vector3{0, 0, -6});
    Run(1.0);
    EXPECT_FALSE(ai->movingToObjective);
    // A run at the objective sets the stopping distance to 0, so an approach to an enemy has to
    // set it back.
    EXPECT_EQ(Agent(ai)->stoppingDistance, 10);
    EXPECT_NEAR(Agent(ai)->Destination().z, enemy->transform()->Position().z, 0.01f);
}

TEST_F(AILifeTest, InsideAnObjectiveATroopHoldsItsGroundAndAChargerHeadsForItsTargetFromAnyRange) {
    Ground();
    AI* holder = Soldier({0, 0, 0});
    AI* charger = Soldier({-20, 0, 0}, TroopType::SwordGuy);
    // The distance is the root of 20² + 25², about 32, against an attack range of 30. The holder,
    // 25 away, has the same enemy within range.
    GameObject* enemy = Target("Enemy", {0, 0, 25});  // 32 from the charger, beyond its range
    // Set by hand, with no zone in the scene: the flag alone is enough to hold the troop in place.
    holder->standingInObjective = true;
    engine.Step(test::kFrame);
    Run(1.05);
    EXPECT_EQ(holder->attackTarget.Get(), enemy->transform());
    EXPECT_LT((Agent(holder)->Destination() - holder->transform()->Position()).Magnitude(), 0.5f);
    EXPECT_EQ(charger->attackTarget.Get(), enemy->transform());
    EXPECT_NEAR(Agent(charger)->Destination().z, 25, 0.01f);
}

TEST_F(AILifeTest, LeaveObjectiveTakesTheNewFirstEntryAndAnEmptyListChangesNothing) {
    ObjectiveZone* first = Zone({0, 0, 30}, {4, 4, 4});
    ObjectiveZone* second = Zone({0, 0, 60}, {4, 4, 4});
    AI* ai = Soldier({0, 0, 0});
    engine.Step(test::kFrame);
    ai->movingToObjective = true;
    // Removes the first entry directly, so that LeaveObjective has to read the list afresh to find
    // the second zone.
    AI::objectives->erase(AI::objectives->begin());
    ai->LeaveObjective();
    EXPECT_EQ(ai->nextObjective.Get(), second->transform());
    EXPECT_EQ(ai->CurrentObjective(), second);
    EXPECT_FALSE(ai->movingToObjective);
    AI::objectives->clear();
    ai->LeaveObjective();
    // With no entry left to take, the troop keeps the objective it had.
    EXPECT_EQ(ai->nextObjective.Get(), second->transform());
    (void)first;
}

TEST_F(AILifeTest, AnimationEventsReachTheTroop) {
    AI* medic = MedicAt({0, 0, 0});
    GameObject* model = Anim(medic)->gameObject();
    // The component sits on the model, where the animator is, and passes its events up to the
    // troop above.
    auto* events = model->AddComponent<AIanimEvents>();
    // StopAttack: "Fire" cleared and the agent back at run speed.
    medic->runSpeed = 6;
    Agent(medic)->speed = 1;
    Anim(medic)->SetTrigger("Fire");
    events->StopAttack();
    EXPECT_FALSE(Anim(medic)->GetBool("Fire"));
    EXPECT_EQ(Agent(medic)->speed, 6);
    Anim(medic)->SetBool("Moving", true);
    events->StopMoving();
    EXPECT_FALSE(Anim(medic)->GetBool("Moving"));
    events->SetDeath();
    EXPECT_TRUE(Anim(medic)->GetBool("Dead"));
    // Shoot reaches the troop's Shoot.
    medic->attackTarget = Target("Ally", {0, 0, 5})->transform();
    // MedicAt set this to "Enemy". Shoot drops a target whose tag does not match, so without this
    // line no shot would be fired.
    medic->targetTag = "Ally";
    events->Shoot();
    EXPECT_EQ(Shots(medic), 1);
    // HealOther reaches the medic at the root.
    AI* hurt = Soldier({1, 0, 0});
    engine.Step(test::kFrame);
    // A draw of 1 injures, and at distance 1 the patient is within reach, so the heal starts in
    // the following step.
    Fall(hurt, 1);
    engine.Step(test::kFrame);
    ASSERT_TRUE(medic->healing);
    events->HealOther();
    EXPECT_FALSE(hurt->injured);
    // SetDeath on an object whose animator is gone does nothing.
    engine.Destroy(Anim(medic));
    engine.Step(test::kFrame);
    events->SetDeath();
}

// The model's Shoot event goes to the troop above it, as found at that moment.
TEST_F(AILifeTest, AShotEventGoesToTheTroopTheModelIsUnderNow) {
    AI* ai = Soldier({0, 0, 0});
    AI* other = Soldier({3, 0, 0});
    for (AI* troop : {ai, other}) {
        // Agents off, so both troops stay where they are and only the forwarded events make them
        // shoot.
        Agent(troop)->SetEnabled(false);
        troop->attackTarget = Target("Enemy", {0, 0, 20})->transform();
    }
    GameObject* model = Anim(ai)->gameObject();
    auto* events = model->AddComponent<AIanimEvents>();
    auto shoot = [&] {
        engine.Step(test::kFrame);  // the gun allows a volley a frame
        events->Shoot();
    };
    shoot();
    EXPECT_EQ(Shots(ai), 1);
    model->transform()->SetParent(other->transform(), true);
    shoot();
    EXPECT_EQ(Shots(ai), 1);
    EXPECT_EQ(Shots(other), 1);
    // A troop on the model itself comes first.
    auto* own = model->AddComponent<AI>();
    own->targetTag = "Enemy";
    shoot();
    EXPECT_EQ(Shots(other), 1);
    // The step inside shoot completes the destruction before the event is sent, so the lookup
    // passes on to the parent again.
    engine.Destroy(own);
    shoot();
    EXPECT_EQ(Shots(other), 2);
    // The troop above destroyed alone: the next one up, none here.
    engine.Destroy(other);
    shoot();
    EXPECT_EQ(Shots(ai), 1);
}

TEST_F(AILifeTest, TheRideEndsWithChangeWhichFreesThePlayerAndTurnsItsView) {
    GameObject* ride = engine.CreateObject("Truck");
    ride->transform()->SetPosition({5, 0, 5});
    auto* change = ride->AddComponent<AnimEvents>();
    GameObject* p = engine.CreateObject("Player", ride->transform());
    p->transform()->SetLocalPosition({0, 1, 0});
    auto* player = p->AddComponent<PlayerController>();
    player->xAngle = 30;
    // The flag is static, shared by all troops, and while it is set riding allies do not fight.
    // Change has to clear it.
    AI::following = true;
    change->Change();
    EXPECT_FALSE(AI::following);
    EXPECT_FALSE(p->transform()->HasParent());
    // Detaching keeps the world position: the truck at (5, 0, 5) plus the local offset (0, 1, 0).
    EXPECT_EQ(p->transform()->Position(), (Vector3{5, 1, 5}));
    // The view turns by 90 degrees, from 30 to 120.
    EXPECT_EQ(player->xAngle, 120);
    engine.Destroy(p);
    engine.Step(test::kFrame);
    change->Change();  // without a player only the flag changes
}

}  // namespace
}  // namespace bh

namespace bh {
namespace {

// Adds nothing to the troop fixture; it gives the zone tests a suite name of their own.
class ObjectiveZoneTest : public test::TroopTest {};

TEST_F(ObjectiveZoneTest, AlliedTroopsInAListedZoneStandInItAndItsCaptureSendsThemOn) {
    ObjectiveZone* first = Zone({0, 1, 10}, {6, 4, 6}, IdleType::Prone);
    ObjectiveZone* second = Zone({0, 1, 40}, {6, 4, 6});
    // Built by hand because the Zone helper also enters its zone in AI::objectives, and this one
    // must stay out of that list.
    GameObject* unlisted = engine.CreateObject("Unlisted Zone");
    unlisted->transform()->SetPosition({20, 1, 10});
    auto* box = unlisted->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 4, 6};
    unlisted->AddComponent<ObjectiveZone>();
    GameObject* followUp = engine.CreateObject("Follow Up");
    // Starts inactive so that its activation can only come from the capture.
    followUp->SetActive(false);
    first->objectsToActivate.push_back(followUp);
    first->captureTime = 5;

    auto troopAt = [&](Vector3 at, const char* tag) {
        TroopSpec spec;
        spec.position = at;
        spec.tag = tag;
        AI* ai = Troop(spec);
        // With agents off the troops enter and leave zones only through the Translate calls below.
        Agent(ai)->SetEnabled(false);
        return ai;
    };
    AI* ally = troopAt({0, 0, 0}, "Ally");
    AI* enemy = troopAt({1, 0, 0}, "Enemy");
    AI* elsewhere = troopAt({20, 0, 0}, "Ally");
    Frames(2);
    EXPECT_EQ(ally->nextObjective.Get(), first->transform());
    // The move takes them from z = 0 to z = 10, inside boxes that span z 7 to 13. The first two
    // end up in the listed zone, the third at x = 20 in the unlisted one.
    for (AI* ai : {ally, enemy, elsewhere}) ai->transform()->Translate({0, 0, 10});
    // Entering is noticed by the physics triggers, so a few frames must pass before the flags are
    // read.
    Frames(3);
    EXPECT_TRUE(ally->standingInObjective);
    EXPECT_FALSE(enemy->standingInObjective) << "only allied troops";
    EXPECT_FALSE(elsewhere->standingInObjective) << "a zone not in the list";
    // At z = 20 it is past the first box, which ends at 13, and short of the second, which begins
    // at 37.
    ally->transform()->Translate({0, 0, 10});
    Frames(3);
    EXPECT_FALSE(ally->standingInObjective);
    ally->transform()->Translate({0, 0, -10});
    Frames(3);
    EXPECT_TRUE(ally->standingInObjective);

    // Five seconds after the first allied troop came in, the zone is captured.
    Ref<GameObject> zone = first->gameObject();
    Run(5.1);
    EXPECT_FALSE(zone);
    // An assertion, not an expectation, so that front is not called on an empty list.
    ASSERT_EQ(AI::objectives->size(), 1u);
    EXPECT_EQ(AI::objectives->front().Get(), second->transform());
    EXPECT_TRUE(followUp->ActiveSelf());
    EXPECT_EQ(ally->nextObjective.Get(), second->transform());
    // The next objective goes to the enemy troop too, although it never counted as standing in the
    // zone.
    EXPECT_EQ(enemy->nextObjective.Get(), second->transform());
    // The troop has not moved from z = 10; the capture clears the flag, not a walk out of the box.
    EXPECT_FALSE(ally->standingInObjective);
}

}  // namespace
}  // namespace bh
