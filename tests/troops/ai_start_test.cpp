// The troop's creation step, start routine, intro ride, release and target search.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "troop_test_util.h"
#include "troops/anim_events.h"
#include "troops/random_spawner.h"

namespace bh {
namespace {

using test::TroopSpec;

// Puts troops into a simulated scene and checks what creation sets at once, what the start routine
// adds on the first step, and what the timed release and repeated target search change later.
// Random draws are scripted before the step that consumes them, and Rider() packs that order for
// one allied troop on a transport. AI::number, AI::following and AI::objectives are shared between
// troops, so the order of creation within a test affects its results. Two further parts compare
// nearest-target searches with distances worked out by hand or by a full scan, and check that a
// spawner waits for the ride to end.
class AIStartTest : public test::TroopTest {
protected:
    // An allied troop riding a transport in "Level 1"; its pose draw is scripted.
    AI* Rider(Transform* ride, int draw) {
        // The start routine takes two values in this order: the pose draw, then the length of the
        // wait. A wait of 0 lets the pose hold end on the very next frame.
        engine.random().Script({static_cast<double>(draw), 0});
        TroopSpec spec;
        spec.parent = ride;
        AI* ai = Troop(spec);
        engine.Step(test::kFrame);  // the start routine draws the pose before the first frame
        return ai;
    }
};

TEST_F(AIStartTest, StartPoseMapsTheDrawAndHoldsTheRideFrozenForTheDrawnWait) {
    struct Row {
        int draw, pose;
    };
    // Several draws share a pose: 1, 3 and 42 all give 4, while 6 and 8 give 7.
    const Row rows[] = {{1, 4}, {3, 4}, {5, 5}, {6, 7}, {8, 7}, {10, 1}, {42, 4}, {99, 9}};
    EnterScene("Level 1");
    GameObject* ride = engine.CreateObject("Truck");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.draw);
        // Poses 4 and 7 are rationed by this count. Without the reset, draws 1, 3 and 6 would use
        // up the ration and draw 8 would get pose 0 instead of 7.
        AI::number = 0;
        AI* ai = Rider(ride->transform(), row.draw);
        Animator* anim = Anim(ai);
        EXPECT_TRUE(AI::following);
        EXPECT_EQ(anim->GetInteger("RandomStart"), row.pose);
        EXPECT_TRUE(anim->GetBool("Starting"));
        EXPECT_EQ(anim->speed, 0);  // held until the drawn real-time wait (0 s) is over
        engine.Step(test::kFrame);
        EXPECT_EQ(anim->speed, 1);
    }
}

TEST_F(AIStartTest, OnlyThreeAlliedTroopsOfTheProcessGetPoseFourOrSeven) {
    EnterScene("Level 1");
    GameObject* ride = engine.CreateObject("Truck");
    // The first three draws ask for 4, 7 and 4 and get them. Draws 2 and 7 ask for the same poses
    // too late and get 0, while 55 maps to 5, which has no limit.
    const int draws[] = {3, 8, 42, 2, 7, 55};
    const int poses[] = {4, 7, 4, 0, 0, 5};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        AI* ai = Rider(ride->transform(), draws[i]);
        EXPECT_EQ(Anim(ai)->GetInteger("RandomStart"), poses[i]);
    }
    // The count includes refused requests: three granted, two turned into 0, and nothing for draw
    // 55.
    EXPECT_EQ(AI::number, 5);
    // The count outlives the scene: the next level's first 4 is a 0 as well.
    EnterScene("Level 1");
    GameObject* next = engine.CreateObject("Truck");
    EXPECT_EQ(Anim(Rider(next->transform(), 4))->GetInteger("RandomStart"), 0);
    // An enemy on the ride draws no pose at all.
    engine.random().Script({77});
    TroopSpec enemy;
    enemy.tag = "Enemy";
    enemy.targetTag = "Ally";
    enemy.parent = next->transform();
    AI* e = Troop(enemy);
    engine.Step(test::kFrame);
    EXPECT_EQ(Anim(e)->GetInteger("RandomStart"), 0);
    // Pose 0 alone would not prove that the enemy skipped its draw, since the spent ration also
    // yields 0. Getting 77 back shows that nothing took the scripted value.
    EXPECT_EQ(engine.random().Range(0, 1000), 77);  // the scripted draw is still unused
}

// Creation order is the subject here, so the four Troop() calls must stay in this sequence: one
// troop before the rider, the rider itself, then two after it.
TEST_F(AIStartTest, InLevelOneAgentsDependOnTheRideAndOnCreationOrder) {
    EnterScene("Level 1");
    Ground();
    GameObject* ride = engine.CreateObject("Truck");
    ride->AddComponent<AnimEvents>();
    TroopSpec before;
    before.name = "Before";
    before.agentInData = true;
    before.position = {-5, 0, 0};
    AI* first = Troop(before);
    TroopSpec rider;
    rider.name = "Rider";
    rider.parent = ride->transform();
    rider.agentInData = true;
    rider.position = {0, 0, 2};
    AI* riding = Troop(rider);
    // Copied from the first troop, so apart from name and position only the moment of creation can
    // explain a different agent state.
    TroopSpec after = before;
    after.name = "After";
    after.position = {5, 0, 0};
    AI* later = Troop(after);
    TroopSpec plain = before;
    plain.name = "AfterNoAgentInData";
    plain.agentInData = false;
    plain.position = {8, 0, 0};
    AI* plainLater = Troop(plain);

    // Checked before the test steps the engine, so these results come from creation and not from
    // the start routine.
    EXPECT_TRUE(AI::following);
    EXPECT_TRUE(AgentOn(first));
    EXPECT_FALSE(AgentOn(riding));
    EXPECT_FALSE(AgentOn(later));      // made after the rider: off for the ride
    EXPECT_TRUE(AgentOn(plainLater));  // its agent was not set in scene data
    // Four pairs of pose draw and zero wait, enough for each of the four troops.
    engine.random().Script({50, 0, 50, 0, 50, 0, 50, 0});
    test::TroopTest::Run(10);
    EXPECT_FALSE(AgentOn(later)) << "the ride goes on until the transport says it is over";
    EXPECT_TRUE(riding->transform()->HasParent());

    // The rider sits 2 m ahead of the transport, so moving the transport to z = 20 carries it to
    // 22, the position it must keep once detached.
    ride->transform()->SetPosition({0, 0, 20});
    // Ends the ride flag at once, but the rider stays attached for three more seconds. Here the
    // delay counts from this call, not from the troop's start ten seconds earlier.
    ride->GetComponent<AnimEvents>()->Change();
    EXPECT_FALSE(AI::following);
    test::TroopTest::Run(2.9);
    EXPECT_TRUE(riding->transform()->HasParent());
    test::TroopTest::Run(0.2);
    EXPECT_FALSE(riding->transform()->HasParent());
    EXPECT_FLOAT_EQ(riding->transform()->Position().z, 22);  // detached where the ride left it
    EXPECT_TRUE(AgentOn(riding));
    EXPECT_TRUE(AgentOn(later));
}

TEST_F(AIStartTest, ElsewhereEveryTroopIsReleasedThreeRealSecondsAfterItsStartStaticToo) {
    EnterScene("Skirmish");
    AI::following = true;  // left over from a ride: any other scene clears it
    GameObject* ride = engine.CreateObject("Truck");
    TroopSpec spec;
    spec.parent = ride->transform();
    spec.type = TroopType::Static;
    AI* gunner = Troop(spec);
    EXPECT_FALSE(AI::following);
    spec.type = TroopType::Soldier;
    AI* soldier = Troop(spec);
    engine.Step(test::kFrame);
    EXPECT_FALSE(AgentOn(gunner));  // a Static troop does not walk ...
    EXPECT_TRUE(AgentOn(soldier));
    // Stops just short of the three seconds, and the following 0.2 s crosses them, so the two runs
    // bracket the moment of release.
    test::TroopTest::Run(2.9);
    EXPECT_TRUE(gunner->transform()->HasParent());
    test::TroopTest::Run(0.2);
    EXPECT_FALSE(gunner->transform()->HasParent());
    EXPECT_FALSE(soldier->transform()->HasParent());
    EXPECT_TRUE(AgentOn(gunner));  // ... but its release switches the agent on all the same
}

TEST_F(AIStartTest, CreationMakesBodiesKinematicAndSetsHealthAndAgent) {
    TroopSpec spec;
    spec.rigidbody = true;
    AI* ai = Troop(spec);
    ai->maxHealth = 25;  // a later change does not count: creation already set health
    EXPECT_EQ(ai->health, 10);
    std::vector<Rigidbody*> bodies;
    ai->gameObject()->GetComponentsInChildren(bodies, true);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(bodies[0]->isKinematic);
    EXPECT_EQ(ai->agent.Get(), Agent(ai));
    EXPECT_EQ(Agent(ai)->speed, 3.5f);
    EXPECT_EQ(Agent(ai)->stoppingDistance, 10);
}

TEST_F(AIStartTest, TroopsTakeTheFirstObjectiveExceptSADAndAnEmptyListGivesNone) {
    ObjectiveZone* first = Zone({0, 0, 40}, {10, 4, 10});
    Zone({0, 0, 80}, {10, 4, 10});
    AI* soldier = Troop({});
    TroopSpec sad;
    sad.type = TroopType::SAD;
    AI* seeker = Troop(sad);
    engine.Step(test::kFrame);
    EXPECT_EQ(soldier->nextObjective.Get(), first->transform());
    EXPECT_EQ(soldier->CurrentObjective(), first);
    EXPECT_FALSE(seeker->nextObjective);
    seeker->LeaveObjective();  // a completed objective gives a SAD troop one too
    EXPECT_EQ(seeker->nextObjective.Get(), first->transform());

    // An empty list, not a null pointer: both the start routine and LeaveObjective() must cope
    // with having no first entry to take.
    AI::objectives = std::make_shared<ObjectiveList>();
    AI* late = Troop({});
    engine.Step(test::kFrame);
    EXPECT_FALSE(late->nextObjective);
    late->LeaveObjective();
    EXPECT_FALSE(late->nextObjective);
}

TEST_F(AIStartTest, TargetSearchPicksTheNearestOnceARealSecondAlsoWhilePaused) {
    AI* ai = Troop({});
    EXPECT_FALSE(ai->attackTarget);
    GameObject* far = Target("Enemy", {0, 0, 20}, "Far");
    GameObject* near = Target("Enemy", {0, 3, 5}, "Near");  // height counts
    // The closest object of all, at 1 m, but with the wrong tag. Near wins at about 5.8 m, the
    // root of 9 + 25.
    Target("Ally", {0, 0, 1}, "Friend");
    engine.Step(test::kFrame);  // the first search runs before the first frame
    EXPECT_EQ(ai->attackTarget.Get(), near->transform());

    // Game time stands still from here on. The search still comes round: 0.9 s is too soon after
    // the first one, and another 0.15 s passes the full second.
    engine.SetTimeScale(0);
    GameObject* nearer = Target("Enemy", {1, 0, 1}, "Nearer");
    test::TroopTest::Run(0.9);
    EXPECT_EQ(ai->attackTarget.Get(), near->transform());
    test::TroopTest::Run(0.15);
    EXPECT_EQ(ai->attackTarget.Get(), nearer->transform()) << "real-time search runs through the pause";
    engine.SetTimeScale(1);

    // With no candidate the last target stays; once destroyed it reads absent.
    nearer->SetActive(false);
    near->SetActive(false);
    far->SetActive(false);
    // Long enough for at least one more search. It finds no active enemy and must leave the old
    // target in place, although that target is itself switched off.
    test::TroopTest::Run(1.05);
    EXPECT_EQ(ai->attackTarget.Get(), nearer->transform());
    // Destruction takes effect in the step that follows, after which the stored reference reads as
    // empty without a search having replaced it.
    engine.Destroy(nearer);
    engine.Step(test::kFrame);
    EXPECT_FALSE(ai->attackTarget);
}

TEST_F(AIStartTest, EqualDistancesGoToTheFirstCreated) {
    // All three stand exactly 5 m away, so only creation order can decide.
    AI* ai = Troop({});
    GameObject* a = Target("Enemy", {5, 0, 0}, "A");
    Target("Enemy", {-5, 0, 0}, "B");
    Target("Enemy", {0, 0, 5}, "C");
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), a);
    EXPECT_EQ(ai->FindClosestTarget("Nobody"), nullptr);
}

// Searches share what the last one read until something changes: each change below, made
// between two searches with no frame in between, must show in the second.
TEST_F(AIStartTest, ASearchSeesEveryChangeSinceTheLastOne) {
    AI* ai = Troop({});
    GameObject* near = Target("Enemy", {0, 0, 5}, "Near");
    GameObject* far = Target("Enemy", {0, 0, 9}, "Far");
    GameObject* ride = engine.CreateObject("Ride");
    // The ride is still at the origin, so Far stays at 9 m. Being a child lets the later steps
    // change it through its parent alone.
    far->transform()->SetParent(ride->transform(), true);
    // Also fills whatever the searches share, so that the changes below have an earlier reading to
    // invalidate.
    ASSERT_EQ(ai->FindClosestTarget("Enemy"), near);

    near->transform()->SetPosition({0, 0, 12});
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), far) << "a move";
    ride->transform()->SetPosition({0, 0, 10});
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), near) << "a move of the parent (far now at 19)";
    near->SetTag("EnemyInjured");
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), far) << "a new tag";
    near->SetTag("Enemy");
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), near) << "the tag back";
    near->SetActive(false);
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), far) << "switched off";
    // Far itself is still switched on; it must drop out because its parent is off.
    ride->SetActive(false);
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), nullptr) << "the parent switched off";
    GameObject* fresh = Target("Enemy", {0, 0, 30}, "Fresh");
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), fresh) << "a new object";
    near->SetActive(true);
    near->transform()->SetPosition({0, 0, -30});
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), near) << "as near as the new one, and created first";
    ai->transform()->SetPosition({0, 0, 1});
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), fresh) << "the searcher moved (31 against 29)";
    engine.Destroy(fresh);
    engine.Step(test::kFrame);
    EXPECT_EQ(ai->FindClosestTarget("Enemy"), near) << "destroyed";
}

// With many candidates the search looks only at the ground cells near it; it must still find
// what a look at every candidate finds, ties to the first created included.
TEST_F(AIStartTest, ManyCandidatesGiveWhatALookAtEveryOneGives) {
    // A fixed seed repeats the same positions on each run, so a failing query can be reproduced.
    std::mt19937 random(7);
    auto uniform = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    struct Layout {
        const char* what;
        int count;
        std::function<Vector3(int)> place;
    } layouts[] = {
        {"scattered", 300, [&](int) { return Vector3{uniform(-100, 100), uniform(0, 5), uniform(-100, 100)}; }},
        {"two lines, 3 m apart", 400,
         [&](int i) { return Vector3{static_cast<float>(i % 200) * 3 - 300, 0, i < 200 ? 12.0f : 15.0f}; }},
        {"on a grid of whole metres (many ties)", 200,
         [&](int i) { return Vector3{static_cast<float>(i % 10) * 2, 0, static_cast<float>(i / 10)}; }},
        {"all in one spot", 80, [&](int) { return Vector3{5, 0, 5}; }},
        {"one far off", 100,
         [&](int i) { return i == 50 ? Vector3{5000, 0, 0} : Vector3{uniform(-10, 10), 0, uniform(-10, 10)}; }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::vector<GameObject*> made;
        // Candidates are created in index order, which makes the lower index the expected winner
        // of a tie. On the grid, a search from (1, 0, 0) is 1 m from both index 0 at x = 0 and
        // index 1 at x = 2, and must return index 0.
        for (int i = 0; i < layout.count; ++i) made.push_back(Target("Enemy", layout.place(i)));
        Battlefield& field = engine.Get<Battlefield>();
        std::vector<GameObject*> all;
        engine.FindAllWithTag("Enemy", all);
        for (int q = 0; q < 300; ++q) {
            // On a candidate, on whole metres (ties), anywhere (far outside too).
            const Vector3 from = q % 3 == 0   ? layout.place(q)
                                 : q % 3 == 1 ? Vector3{std::round(uniform(-30, 30)), 0, std::round(uniform(-30, 30))}
                                              : Vector3{uniform(-400, 400), uniform(-2, 8), uniform(-400, 400)};
            GameObject* expected = nullptr;
            float nearest = 0;
            for (GameObject* g : all) {
                const float d = (g->transform()->Position() - from).SqrMagnitude();
                // The strict comparison keeps the earlier candidate on equal distances. This
                // matches the tie rule only as long as the list is in creation order.
                if (!expected || d < nearest) {
                    expected = g;
                    nearest = d;
                }
            }
            // An assertion that ends the test at the first mismatch, rather than reporting up to
            // 300 queries for each of five layouts.
            ASSERT_EQ(field.NearestTagged("Enemy", from), expected) << from.x << " " << from.y << " " << from.z;
        }
        // The next layout reuses the same tag, so leftovers would join its candidates. The step
        // completes the destruction.
        for (GameObject* g : made) engine.Destroy(g);
        engine.Step(test::kFrame);
    }
}

TEST_F(AIStartTest, ResetAllClearsTheSharedTroopState) {
    // Each value differs from its cleared state, so a field that the reset forgot would show.
    AI::number = 3;
    AI::following = true;
    AI::objectives = std::make_shared<ObjectiveList>();
    ProcessState::ResetAll();
    EXPECT_EQ(AI::number, 0);
    EXPECT_FALSE(AI::following);
    EXPECT_FALSE(AI::objectives);
}

TEST_F(AIStartTest, ARandomSpawnerOnATroopHoldsBackDuringTheRide) {
    EnterScene("Level 1");
    GameObject* ride = engine.CreateObject("Truck");
    TroopSpec spec;
    spec.parent = ride->transform();
    spec.tag = "Enemy";
    spec.targetTag = "Ally";
    AI* troop = Troop(spec);
    // Switched off while the spawner is added, so that its times and template are in place before
    // it becomes active.
    troop->gameObject()->SetActive(false);
    auto* spawner = troop->gameObject()->AddComponent<RandomSpawner>();
    // Equal limits fix the random wait at one second.
    spawner->minTime = 1;
    spawner->maxTime = 1;
    spawner->enemies.push_back(test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Reinforcement" } ] })"));
    troop->gameObject()->SetActive(true);
    auto count = [&] {
        int n = 0;
        for (GameObject* g : engine.Objects()) n += g->Name() == "Reinforcement" ? 1 : 0;
        return n;
    };
    // Time for three one-second waits, so a count of 0 means that the spawner held back, not that
    // its turn had yet to come.
    test::TroopTest::Run(3.5);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(AI::following);
    // Clears the flag directly, without a transport event. The next one-second run then has room
    // for a single spawn.
    AI::following = false;
    test::TroopTest::Run(1);
    EXPECT_EQ(count(), 1) << "it kept trying while the ride went on";
}

}  // namespace
}  // namespace bh
