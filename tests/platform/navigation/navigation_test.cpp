/*
 * Builds small worlds out of colliders, bakes a walkable mesh from them and steps the engine to
 * see where agents go. Most tests follow one order: make the colliders, bake, place the agents,
 * set destinations, run, then compare positions, corners and log lines. The baked mesh is a
 * snapshot, so geometry has to be in place before the bake. Further tests look at which colliders
 * are gathered, at the cache of baked meshes and its folder, and at the bake that comes with
 * loading a scene.
 */
#include "platform/navigation/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_manager.h"
#include "support/support.h"

namespace bh {
namespace {

using test::kFrame;

// Turns its object to face world +z in every per-frame step, as a troop turning to its target.
class NavTestTurner : public Component {
    BH_COMPONENT(NavTestTurner, Component)
public:
    // Identity faces +z, so on an agent walking along +x this facing can't be mistaken for the one
    // the agent would take by itself.
    void OnFrame() override { transform()->SetRotation(Quaternion::Identity()); }
};
BH_REGISTER_AS(NavTestTurner, "NavTestTurner")
void NavTestTurner::Reflect(TypeBuilder<NavTestTurner>&) {}

// Distance over the ground with height left out, since the mesh height and an agent's base offset
// shift y without meaning that it is in the wrong place. From (0, 1, 0) to (3, 0, 4) it gives 5.
float FlatDistance(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    d.y = 0;
    return d.Magnitude();
}

class NavigationTest : public test::QuietLogTest {
protected:
    // The cache folder is set before a test can bake, so meshes are read from and written to the
    // temporary folder and not the one the environment names.
    void SetUp() override {
        QuietLogTest::SetUp();
        nav().SetCacheFolder(cache_.path().string());
    }

    Navigation& nav() { return engine_.Get<Navigation>(); }

    // The position is the centre of the box: a wall 3 m high placed at y = 1.5 stands on a floor
    // whose top is at y = 0.
    GameObject* Box(const char* name, Vector3 position, Vector3 size, Transform* parent = nullptr) {
        GameObject* g = engine_.CreateObject(name, parent);
        g->transform()->SetPosition(position);
        g->AddComponent<BoxCollider>()->size = size;
        return g;
    }
    // A 30 x 30 m floor whose top is at y = 0.
    GameObject* Ground() { return Box("Ground", {0, -0.5f, 0}, {30, 1, 30}); }

    // The object is put in its place before the agent is added, because the agent joins the mesh
    // from where its object stands at that moment. Tests rely on this when they set a destination
    // without a step in between.
    NavAgent* Agent(const char* name, Vector3 position, Transform* parent = nullptr) {
        GameObject* g = engine_.CreateObject(name, parent);
        g->transform()->SetPosition(position);
        return g->AddComponent<NavAgent>();
    }

    void Run(double seconds) { test::StepSeconds(engine_, seconds); }

    // Declared before the engine and therefore destroyed after it, so the folder outlives the
    // engine that works with it.
    test::TempDir cache_{"bh-nav-test"};
    Engine engine_;
};

TEST_F(NavigationTest, WalksAroundAWallAndStopsWithinItsStoppingDistance) {
    Ground();
    Box("Wall", {0, 1.5f, 0}, {10, 3, 0.5f});  // x -5..5, z -0.25..0.25
    nav().Bake();
    ASSERT_TRUE(nav().HasMesh());
    NavAgent* agent = Agent("Walker", {0, 0, -5});
    agent->stoppingDistance = 1;
    const Vector3 goal{0, 0, 5};
    // The path is there as soon as this returns. The checks below read it before the first step.
    ASSERT_TRUE(agent->SetDestination(goal));

    std::vector<Vector3> corners;
    agent->PathCorners(corners);
    // An unblocked path has two corners, the start and the goal. Going round the end of the wall
    // needs at least one more.
    ASSERT_GE(corners.size(), 3u) << "the straight line is blocked, so the path turns";
    EXPECT_LT(FlatDistance(corners[0], {0, 0, -5}), 0.05f);
    EXPECT_LT(FlatDistance(corners.back(), goal), 0.05f);
    // Even a path touching the wall's end at x = 5 measures about 2 * 7.07 = 14.1 m, so 12 tells
    // it apart from the straight line.
    EXPECT_GT(agent->RemainingDistance(), 12.0f);  // around a 10 m wall, not the 10 m line
    // The corner to steer for comes with the path, before the crowd has moved the agent.
    Vector3 next;
    ASSERT_TRUE(agent->NextCorner(&next));
    // corners[0] is the agent's own place, so the first corner to walk to is corners[1].
    EXPECT_LT(FlatDistance(next, corners[1]), 0.05f);

    Transform* t = agent->transform();
    bool crossedWall = false;
    for (int i = 0; i < 20 * 60; ++i) {
        engine_.Step(kFrame);
        Vector3 p = t->Position();
        // Looks at the agent's centre against the wall's footprint in each frame, as the end
        // position alone would not show a walk through the wall.
        if (std::fabs(p.x) < 5 && std::fabs(p.z) < 0.25f) crossedWall = true;
        // While walking, the next corner is the one the search of the whole path finds first
        // (give or take the frame's step, as the agent passes a corner).
        if (i % 30 == 0 && agent->Velocity().SqrMagnitude() > 0.01f) {
            agent->PathCorners(corners);
            ASSERT_TRUE(agent->NextCorner(&next));
            ASSERT_GE(corners.size(), 2u);
            EXPECT_LT(FlatDistance(next, corners[1]), 0.2f) << "frame " << i;
        }
    }
    EXPECT_FALSE(crossedWall);
    EXPECT_LE(FlatDistance(t->Position(), goal), 1.0f);
    EXPECT_GT(FlatDistance(t->Position(), goal), 0.7f) << "it brakes to rest at its stopping distance";
    // The value is a squared speed: below 1e-10 means slower than 0.00001 m/s, which counts as
    // standing still in these tests.
    EXPECT_LT(agent->Velocity().SqrMagnitude(), 1e-10f);
    EXPECT_LE(agent->RemainingDistance(), 1.0f);
    // Arriving does not clear the path or the destination. Only the remaining distance tells that
    // the walk is over.
    EXPECT_TRUE(agent->HasPath());
    EXPECT_EQ(agent->Destination(), goal);
}

TEST_F(NavigationTest, WithoutAStoppingDistanceItEndsOnTheGoal) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Walker", {-4, 0, 0});
    ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
    // A troop sets its stopping distance after the destination, each second.
    NavAgent* troop = Agent("Troop", {-4, 0, 4});
    // The way is 8 m long, so with 10 the agent would already count as arrived. Lowering it to 3
    // afterwards must act on the path that is already set, which the stop between 2.5 and 3 m
    // shows.
    troop->stoppingDistance = 10;
    troop->SetDestination({4, 0, 4});
    troop->stoppingDistance = 3;
    Run(5);
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {4, 0, 0}), 0.1f);
    EXPECT_LT(agent->Velocity().SqrMagnitude(), 1e-10f);
    float left = FlatDistance(troop->transform()->Position(), {4, 0, 4});
    EXPECT_LE(left, 3.0f);
    EXPECT_GT(left, 2.5f);
}

TEST_F(NavigationTest, WithNoPathRemainingDistanceIsZeroAndTheOnlyCornerIsTheAgent) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Idle", {2, 0, 3});
    ASSERT_TRUE(agent->IsOnNavMesh());
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(agent->RemainingDistance(), 0.0f);
    std::vector<Vector3> corners;
    agent->PathCorners(corners);
    ASSERT_EQ(corners.size(), 1u);
    EXPECT_LT(FlatDistance(corners[0], {2, 0, 3}), 0.05f);
    Vector3 next;
    EXPECT_FALSE(agent->NextCorner(&next));
    // Without a path the destination reads as the agent's own position, so callers get a usable
    // point and no leftover goal.
    EXPECT_EQ(agent->Destination(), agent->transform()->Position());

    // A path that was walked to its end and then forgotten is no path either.
    agent->SetDestination({6, 0, 3});
    agent->ResetPath();
    EXPECT_EQ(agent->RemainingDistance(), 0.0f);
    Run(1);
    // The path was dropped before the first step, so the agent has not set out at all.
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {2, 0, 3}), 0.1f);
}

TEST_F(NavigationTest, WarpPutsAgentAndObjectOnTheMeshAndForgetsThePath) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Walker", {-6, 0, 0});
    // Gives the object a height of its own above the mesh, so the check of y below can tell the
    // mesh height from the lifted one.
    agent->baseOffset = 1;
    agent->SetDestination({6, 0, 0});
    Run(0.5);
    // The warp comes in the middle of a walk, so there is a path to forget. The run afterwards
    // shows that the agent does not set off for the old goal.
    ASSERT_TRUE(agent->Warp({3, 0.5f, -7}));
    EXPECT_FALSE(agent->HasPath());
    Vector3 p = agent->transform()->Position();
    EXPECT_LT(FlatDistance(p, {3, 0, -7}), 0.05f);
    EXPECT_NEAR(p.y, 1, 0.15f) << "on the mesh, lifted by its base offset";
    Run(1);
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {3, 0, -7}), 0.05f);
    // A warp that fails leaves the agent where it was.
    EXPECT_FALSE(agent->Warp({300, 0, 0})) << "nowhere near the mesh";
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {3, 0, -7}), 0.05f);
}

TEST_F(NavigationTest, CrossesTileEdgesOnALargeField) {
    Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    nav().Bake();
    // With more than four tiles the diagonal walk has to pass from tile to tile, which is what
    // this test is about.
    EXPECT_GT(nav().TileCount(), 4);
    NavAgent* agent = Agent("Runner", {-45, 0, -45});
    agent->speed = 8;
    ASSERT_TRUE(agent->SetDestination({45, 0, 45}));
    std::vector<Vector3> corners;
    agent->PathCorners(corners);
    // On the straight line from (-45, -45) to (45, 45) x equals z, so a corner off that line would
    // be a bend made at a tile edge.
    for (const Vector3& c : corners) EXPECT_NEAR(c.x, c.z, 0.05f) << "open ground: straight across";
    // 90 * sqrt(2) is about 127.3 m. At 8 m/s that takes some 16 s, which fits in the 20 s run
    // with time left for braking.
    EXPECT_NEAR(agent->RemainingDistance(), 90 * std::sqrt(2.0f), 0.5f);
    Run(20);
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {45, 0, 45}), 0.1f) << "braked in time, no overshoot";
}

// Uses no fixture, because NavigationTest sets a cache folder in its SetUp and that would hide
// what the environment gives.
TEST(NavigationCacheFolder, ComesFromTheSetterThenTheEnvironment) {
    struct Row {
        const char* own;   // $BRIDGEHEAD_NAV_CACHE, null: unset
        const char* xdg;   // $XDG_CACHE_HOME
        const char* home;  // $HOME
        const char* expected;
    };
    // The rows go down the order of fallback. The program's own variable is taken as it is, while
    // the XDG folder and the home folder get a subfolder added. A relative XDG path is passed over
    // as if it were unset, and with nothing to go by the folder is empty.
    const Row rows[] = {
        {"/tmp/own", "/x", "/h", "/tmp/own"},
        {nullptr, "/x", "/h", "/x/bridgehead/navmesh"},
        {nullptr, "relative", "/h", "/h/.cache/bridgehead/navmesh"},
        {nullptr, nullptr, "/h", "/h/.cache/bridgehead/navmesh"},
        {nullptr, nullptr, nullptr, ""},
    };
    // Copies the text, since the pointer from getenv may go stale once the variable is changed. An
    // unset variable stays distinct from one set to an empty string.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    const char* names[] = {"BRIDGEHEAD_NAV_CACHE", "XDG_CACHE_HOME", "HOME"};
    std::optional<std::string> before[3];
    // The environment belongs to the whole test process, so the old values are kept here and put
    // back at the end. The checks in between are EXPECT and not ASSERT, so a failed one does not
    // skip the restoring.
    for (int i = 0; i < 3; ++i) before[i] = saved(names[i]);
    Log::SetEcho(false);
    {
        Engine engine;
        Navigation& nav = engine.Get<Navigation>();
        // The same Navigation answers for all rows, so the folder has to be worked out from the
        // environment at each call and not remembered.
        for (const Row& r : rows) {
            put(names[0], r.own);
            put(names[1], r.xdg);
            put(names[2], r.home);
            EXPECT_EQ(nav.CacheFolder(), r.expected);
        }
        nav.SetCacheFolder("/tmp/set");
        EXPECT_EQ(nav.CacheFolder(), "/tmp/set");
    }
    for (int i = 0; i < 3; ++i) put(names[i], before[i] ? before[i]->c_str() : nullptr);
}

// Both ways of switching an agent off: the component disabled, the object deactivated.
class SwitchedOff : public NavigationTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is true for disabling the component and false for deactivating its object.
    // SwitchOn has to undo the same way.
    void SwitchOff(NavAgent* a) {
        if (GetParam()) a->SetEnabled(false);
        else a->gameObject()->SetActive(false);
    }
    void SwitchOn(NavAgent* a) {
        if (GetParam()) a->SetEnabled(true);
        else a->gameObject()->SetActive(true);
    }
};

TEST_P(SwitchedOff, IgnoresDestinationsAndStaysPut) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Rider", {-3, 0, 0});
    SwitchOff(agent);
    // An agent that is off refuses the destination by returning false, and the log check below
    // wants no error line for it.
    EXPECT_FALSE(agent->SetDestination({5, 0, 5}));
    Run(2);
    // Compared exactly and not within a tolerance: while the agent is off, nothing may write to
    // its transform, not even to settle it on the mesh height.
    EXPECT_EQ(agent->transform()->Position(), Vector3(-3, 0, 0));
    EXPECT_LT(agent->Velocity().SqrMagnitude(), 1e-10f);
    EXPECT_EQ(agent->RemainingDistance(), 0.0f);
    EXPECT_FALSE(agent->IsOnNavMesh());
    EXPECT_FALSE(agent->HasPath());
    for (const LogLine& l : Log::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;

    // Switched on again it has no destination from the time it was off.
    SwitchOn(agent);
    Run(1);
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {-3, 0, 0}), 0.05f);
    EXPECT_FALSE(agent->HasPath());
}

TEST_P(SwitchedOff, MidWalkItStopsWhereItIs) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Walker", {-6, 0, 0});
    agent->SetDestination({6, 0, 0});
    Run(1);
    Vector3 there = agent->transform()->Position();
    // Makes sure the walk was under way, as otherwise standing still afterwards would prove
    // nothing.
    ASSERT_GT(there.x, -5.0f);
    SwitchOff(agent);
    Run(2);
    EXPECT_EQ(agent->transform()->Position(), there);
}

TEST_P(SwitchedOff, SwitchedOnAfterItsParentMovedItStartsFromTheNewPlace) {
    Ground();
    nav().Bake();
    GameObject* truck = engine_.CreateObject("Truck");
    // The agent is a child of the truck, so moving the truck later moves it too without the agent
    // taking part.
    NavAgent* agent = Agent("Rider", {-6, 0, -6}, truck->transform());
    agent->SetDestination({-6, 0, 6});
    Run(0.5);
    SwitchOff(agent);
    truck->transform()->SetPosition({10, 0, 0});  // the ride carries it 10 m along x
    Vector3 dropped = agent->transform()->Position();
    // It set off along z, so its x was still near -6, and the 10 m ride brings it to about 4.
    ASSERT_GT(dropped.x, 3.0f);
    // Leaving the parent keeps the world position, which the later checks compare with the place
    // noted here.
    agent->transform()->SetParent(nullptr);
    SwitchOn(agent);
    ASSERT_TRUE(agent->IsOnNavMesh());
    std::vector<Vector3> corners;
    agent->PathCorners(corners);
    // One corner means no path: the destination from before the ride is forgotten, and the corner
    // left is the agent's own place.
    ASSERT_EQ(corners.size(), 1u);
    EXPECT_LT(FlatDistance(corners[0], dropped), 0.05f);
    Run(0.5);
    EXPECT_LT(FlatDistance(agent->transform()->Position(), dropped), 0.05f) << "no jump back to the old place";

    // The goal lies straight ahead along z, so x should hardly change. A start from the old place
    // would show up in x.
    ASSERT_TRUE(agent->SetDestination({dropped.x, 0, 10}));
    Run(1);
    Vector3 p = agent->transform()->Position();
    EXPECT_NEAR(p.x, dropped.x, 0.3f);
    EXPECT_GT(p.z, dropped.z + 1.5f);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Navigation, SwitchedOff, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ComponentDisabled" : "ObjectInactive"; });

TEST_F(NavigationTest, AnObjectMovedWhileItsAgentIsOnGoesOnFromThere) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Walker", {-6, 0, 0});
    agent->SetDestination({6, 0, 0});
    Run(0.5);
    // Moves the object from outside while the agent is on. The agent must take up the new place
    // and not write its old one back in the next frame.
    agent->transform()->SetPosition({0, 0, 8});
    Run(0.2);
    Vector3 p = agent->transform()->Position();
    // After 0.2 s the agent has already turned back towards its goal, so z may be a little below
    // 8, but it must not be near 0, the line it was walking on.
    EXPECT_NEAR(p.z, 8, 0.3f);
    Run(10);
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {6, 0, 0}), 0.1f) << "it keeps its destination";
}

TEST_F(NavigationTest, NothingMovesAtTimeScaleZero) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Walker", {-6, 0, 0});
    agent->SetDestination({6, 0, 0});
    Run(0.5);
    Vector3 p = agent->transform()->Position();
    Quaternion r = agent->transform()->Rotation();
    // Steps still run at scale 0 but no game time passes, so position and rotation are compared
    // exactly.
    engine_.SetTimeScale(0);
    Run(1);
    EXPECT_EQ(agent->transform()->Position(), p);
    EXPECT_EQ(agent->transform()->Rotation(), r);
    engine_.SetTimeScale(1);
    Run(0.5);
    // The walk goes on by itself once time runs again, with no new destination set.
    EXPECT_GT(agent->transform()->Position().x, p.x + 0.5f);
}

TEST_F(NavigationTest, StoppedAgentKeepsItsPathAndGoesOnWhenResumed) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Walker", {-6, 0, 0});
    agent->SetDestination({6, 0, 0});
    Run(0.5);
    agent->Stop();
    // A second to brake. The place is noted only once the agent is at rest, so that the comparison
    // after the next run can be exact.
    Run(1);
    EXPECT_LT(agent->Velocity().SqrMagnitude(), 1e-10f);
    Vector3 p = agent->transform()->Position();
    Run(0.5);
    EXPECT_EQ(agent->transform()->Position(), p);
    EXPECT_TRUE(agent->HasPath());
    // Clearing this flag is enough to go on: the path was kept, so no new destination is needed.
    agent->isStopped = false;
    Run(6);
    EXPECT_LT(FlatDistance(agent->transform()->Position(), {6, 0, 0}), 0.1f);
}

// An agent walks through the spot where another stands with nowhere to go. Steering round it,
// it passes without walking into it; with no avoidance at all it bumps it, and the one standing
// is pushed aside (it does not stand fast because it has nothing to do). From far away the
// walker starts out of the stander's sight altogether, and must see it all the same once near.
struct CrowdCase {
    const char* name;
    // Given to both agents, so in the cases without avoidance neither of them steers round the
    // other.
    NavAvoidance avoidance;
    float neighbourRange;
    bool steersRound;
    // Starts the two 20 m apart instead of 8 m. It has a default so that the near cases can leave
    // it out.
    bool farStart = false;
};

class CrowdSettings : public NavigationTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(CrowdSettings, AWalkerPassesAnAgentStandingInItsWay) {
    const CrowdCase& c = GetParam();
    Ground();
    nav().Bake();
    const float x = c.farStart ? 6.0f : 0.0f;
    // Stands 5 cm beside the walker's line, so the two are not exactly in line and one side is
    // slightly the shorter way past.
    NavAgent* stander = Agent("Stander", {x, 0, 0.05f});
    NavAgent* walker = Agent("Walker", {c.farStart ? -14.0f : -8.0f, 0, 0});
    const Vector3 goal{c.farStart ? 12.0f : 8.0f, 0, 0};
    // These are set after the agents have been added, so the settings must reach agents that are
    // already part of the crowd.
    for (NavAgent* a : {stander, walker}) {
        a->avoidance = c.avoidance;
        a->neighbourRange = c.neighbourRange;
    }
    Run(0.5);  // the stander comes to rest
    ASSERT_TRUE(walker->SetDestination(goal));
    // Taken after the stander has settled, so that the settling does not count as being pushed.
    const Vector3 stood = stander->transform()->Position();
    float closest = 1e9f, pushed = 0;
    // The nearest approach and the largest push are kept over the whole walk, because at the end
    // the walker is far away and the meeting itself would not be seen.
    for (int i = 0; i < 10 * 60; ++i) {
        engine_.Step(kFrame);
        Vector3 s = stander->transform()->Position();
        closest = std::min(closest, FlatDistance(walker->transform()->Position(), s));
        pushed = std::max(pushed, FlatDistance(s, stood));
    }
    EXPECT_LT(FlatDistance(walker->transform()->Position(), goal), 0.2f) << "it gets past";
    if (c.steersRound) {
        EXPECT_GT(closest, 0.8f) << "it keeps (nearly) the two radii apart";
        EXPECT_LT(pushed, 0.5f);
    } else {
        EXPECT_GT(pushed, 0.1f) << "the stander makes way";
    }
    // Being pushed must not leave the stander drifting.
    EXPECT_LT(stander->Velocity().SqrMagnitude(), 1e-10f) << "and stands again";
}

INSTANTIATE_TEST_SUITE_P(Navigation, CrowdSettings,
                         ::testing::Values(CrowdCase{"Defaults", NavAvoidance::Low, 0, true},
                                           CrowdCase{"ShortRange", NavAvoidance::Low, 2.5f, true},
                                           CrowdCase{"High", NavAvoidance::High, 0, true},
                                           CrowdCase{"NoAvoidance", NavAvoidance::None, 0, false},
                                           CrowdCase{"FromFar", NavAvoidance::Low, 0, true, true},
                                           CrowdCase{"FromFarNoAvoidance", NavAvoidance::None, 0, false, true}),
                         [](const ::testing::TestParamInfo<CrowdCase>& info) { return info.param.name; });

TEST_F(NavigationTest, TurnsTowardsItsTravelUnlessAComponentTurnedItThatFrame) {
    Ground();
    nav().Bake();
    NavAgent* free = Agent("Free", {-6, 0, -4});
    NavAgent* held = Agent("Held", {-6, 0, 4});
    // The turner sets the rotation in each frame, so this agent has a facing that another
    // component decides. The other walker is left to turn by itself.
    held->gameObject()->AddComponent<NavTestTurner>();
    free->SetDestination({6, 0, -4});
    held->SetDestination({6, 0, 4});
    Run(2);
    EXPECT_NEAR(free->transform()->EulerAngles().y, 90, 2) << "facing +x, its way";
    EXPECT_EQ(held->transform()->Rotation(), Quaternion::Identity()) << "the turner's facing stands";
    // It started at x = -6, so more than 4 m were covered in 2 s although it did not face its way.
    EXPECT_GT(held->transform()->Position().x, -2.0f) << "and it walks all the same";

    // Turning is by angularSpeed: 30 degrees a second take three seconds for a quarter turn.
    NavAgent* slow = Agent("Slow", {0, 0, 10});
    slow->angularSpeed = 30;
    slow->SetDestination({0, 0, -10});  // from facing +z to facing -z
    // A half turn of 180 degrees lies ahead, which would take six seconds. After one second it
    // must be at about 30, so the turn is held to the set speed and does not snap round.
    Run(1);
    float turned = Angle(slow->transform()->Rotation(), Quaternion::Identity());
    EXPECT_NEAR(turned, 30, 3);
}

TEST_F(NavigationTest, TargetsOffTheMeshAimAtTheNearestPointAndAgentsOffItAreReported) {
    Ground();
    nav().Bake();
    NavAgent* agent = Agent("Walker", {0, 0, 0});
    ASSERT_TRUE(agent->SetDestination({18, 0, 0}));  // 3 m past the floor's edge
    std::vector<Vector3> corners;
    agent->PathCorners(corners);
    // The mesh ends an agent's radius inside the floor's edge: 15 - 0.4 = 14.6 on x. The path goes
    // to that point instead of failing.
    EXPECT_NEAR(corners.back().x, 15 - 0.4f, 0.3f);

    NavAgent* lost = Agent("Lost", {200, 0, 0});
    engine_.Step(kFrame);
    EXPECT_FALSE(lost->IsOnNavMesh());
    EXPECT_FALSE(lost->SetDestination({0, 0, 0}));
    // Counted after both a step and a refused destination, and only for lines that name this
    // agent.
    int errors = 0;
    for (const LogLine& l : Log::Lines())
        if (l.level == LogLevel::Error && l.text.find("'Lost'") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1) << "reported once, not every frame";
}

TEST_F(NavigationTest, CrowdGrowsWhileAgentsKeepTheirPaths) {
    Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    nav().Bake();
    std::vector<NavAgent*> early;
    // Sixty walkers side by side, x from -40 to 19, each with 80 m to go along z, so they are
    // still on their way when the crowd grows.
    for (int i = 0; i < 60; ++i) {
        NavAgent* a = Agent("Early", {-40.0f + static_cast<float>(i), 0, -40});
        a->SetDestination({-40.0f + static_cast<float>(i), 0, 40});
        early.push_back(a);
    }
    Run(0.5);
    int before = nav().CrowdCapacity();
    std::vector<NavAgent*> late;
    // Places 1100 standing agents in rows of 90, 1.5 m apart, from z = 0 to z = 18. Adding them
    // goes past the crowd's capacity, so it has to grow with the walkers' paths in use.
    for (int i = 0; i < 1100; ++i)
        late.push_back(Agent("Late", {-45.0f + static_cast<float>(i % 90), 0, static_cast<float>(i / 90) * 1.5f}));
    EXPECT_GT(nav().CrowdCapacity(), before);
    EXPECT_EQ(nav().AgentCount(), 1160);
    for (NavAgent* a : late) ASSERT_TRUE(a->IsOnNavMesh());
    std::vector<float> z;
    // Noted after the growth with no step in between, so the distance covered below comes from
    // paths that outlived the growth.
    for (NavAgent* a : early) z.push_back(a->transform()->Position().z);
    Run(1);
    for (size_t i = 0; i < early.size(); ++i) {
        EXPECT_TRUE(early[i]->HasPath());
        // More than 1 m in the next second shows real walking, not just a path that is still
        // reported.
        EXPECT_GT(early[i]->transform()->Position().z, z[i] + 1) << "agent " << i << " walks on after the growth";
    }
}

// Each case takes a wall that is baked, changes one thing about it and gathers again. The first
// count proves that the wall was included before the change, so the second can be put down to that
// change alone.
TEST_F(NavigationTest, OnlyStaticSolidCollidersAreBaked) {
    struct Case {
        const char* what;
        void (*make)(GameObject* wall);
    };
    const Case cases[] = {
        {"rigid body on the wall", [](GameObject* w) { w->AddComponent<Rigidbody>()->isKinematic = true; }},
        {"rigid body on a parent",
         [](GameObject* w) {
             // The wall has no body of its own here. The body on its new parent is enough to leave
             // it out, since the wall would move along with it.
             GameObject* p = w->engine().CreateObject("Carrier");
             p->AddComponent<Rigidbody>()->isKinematic = true;
             w->transform()->SetParent(p->transform());
         }},
        {"agent on the wall", [](GameObject* w) { w->AddComponent<NavAgent>(); }},
        {"trigger", [](GameObject* w) { w->GetComponent<BoxCollider>()->isTrigger = true; }},
        {"disabled collider", [](GameObject* w) { w->GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"inactive object", [](GameObject* w) { w->SetActive(false); }},
    };
    GameObject* ground = Ground();
    NavGeometry geometry;
    for (const Case& c : cases) {
        GameObject* wall = Box("Wall", {0, 1.5f, 0}, {10, 3, 0.5f});
        GatherStaticGeometry(engine_, geometry);
        // A box has 6 faces of 2 triangles, so the ground and the wall give 24 and the ground
        // alone 12. The same geometry object is filled again each time, so gathering must start
        // from empty or the counts would add up.
        EXPECT_EQ(geometry.TriangleCount(), 24) << c.what << ": a plain wall is baked";
        c.make(wall);
        GatherStaticGeometry(engine_, geometry);
        EXPECT_EQ(geometry.TriangleCount(), 12) << c.what << ": only the ground is left";
        // Destroys from the root so that the carrier made by the second case goes too, and at once
        // so that the next round starts with the ground alone.
        engine_.DestroyImmediate(wall->transform()->Root()->gameObject());
    }
    (void)ground;
}

TEST_F(NavigationTest, BoxesKeepTheirWorldRotationAndScale) {
    // A unit box scaled to a 20 x 1 x 20 floor, and a ramp-free plinth turned 45 degrees.
    GameObject* floor = Box("Floor", {0, -0.5f, 0}, {1, 1, 1});
    // The unit box now reaches 10 m out on x and z, and y keeps its scale of 1 so that the top
    // stays at y = 0. Without the scale the sample at (9, 0, 9) would find nothing.
    floor->transform()->SetLocalScale({20, 1, 20});
    GameObject* plinth = Box("Plinth", {0, 1, 0}, {4, 2, 4});
    plinth->transform()->SetEulerAngles({0, 45, 0});
    nav().Bake();
    Vector3 p;
    ASSERT_TRUE(nav().SamplePosition({9, 0, 9}, 0.5f, &p)) << "the floor reaches 10 m out";
    EXPECT_NEAR(p.y, 0, 0.15f);
    // The plinth's top is at y = 2, out of reach of a 0.3 m search from the floor, so it can't
    // answer in place of the floor.
    EXPECT_FALSE(nav().SamplePosition({0, 0, 0}, 0.3f, &p))
        << "no floor under the plinth " << p.x << " " << p.y << " " << p.z;
    // The turned plinth covers (0, 2.6) but not (2.1, 2.1), the corner of an unturned one.
    EXPECT_FALSE(nav().SamplePosition({0, 0, 2.6f}, 0.3f, &p));
    // Seen from the turned face, the point is 4.2 / sqrt(2) = 2.97 m from the centre and the face
    // 2 m, which leaves 0.97 m of floor between them.
    EXPECT_TRUE(nav().SamplePosition({2.1f, 0, 2.1f}, 0.3f, &p));
}

TEST_F(NavigationTest, SpheresAndCapsulesBlockAsTheBoxesAroundThem) {
    Ground();
    GameObject* ball = engine_.CreateObject("Ball");
    ball->transform()->SetPosition({-6, 1.5f, 0});
    // The ball touches the floor at a single point, so finding no mesh beneath it depends on the
    // box around it: x from -7.5 to -4.5, z from -1.5 to 1.5.
    ball->AddComponent<SphereCollider>()->radius = 1.5f;
    GameObject* log = engine_.CreateObject("Log");  // 8 m long, lying along x
    log->transform()->SetPosition({6, 0.8f, 0});
    auto* capsule = log->AddComponent<CapsuleCollider>();
    capsule->radius = 0.8f;
    capsule->height = 8;
    // Direction 0 lays the capsule along x. Its 8 m then run from x = 2 to x = 10, which puts the
    // sample at x = 9 under it and the one at z = 2 beside it.
    capsule->direction = 0;
    nav().Bake();
    Vector3 p;
    EXPECT_FALSE(nav().SamplePosition({-6, 0, 0}, 0.3f, &p)) << "under the ball";
    EXPECT_FALSE(nav().SamplePosition({9, 0, 0}, 0.3f, &p)) << "by the log's far end";
    EXPECT_TRUE(nav().SamplePosition({6, 0, 2}, 0.3f, &p)) << "beside the log";
    EXPECT_TRUE(nav().SamplePosition({-6, 0, 2.5f}, 0.3f, &p)) << "beside the ball";
}

// Takes four bakes in turn: a fresh one that writes the file, one from the cache, one after the
// wall has moved and one after a settings change. Geometry and settings therefore both decide
// whether a stored mesh fits.
TEST_F(NavigationTest, SecondBakeOfTheSameGeometryComesFromTheCache) {
    Ground();
    GameObject* wall = Box("Wall", {0, 1.5f, 0}, {10, 3, 0.5f});
    nav().Bake();
    EXPECT_FALSE(nav().LastBakeFromCache());
    ASSERT_TRUE(std::filesystem::exists(nav().LastCacheFile()));
    int polygons = nav().PolygonCount();
    nav().Bake();
    EXPECT_TRUE(nav().LastBakeFromCache());
    // The mesh from the cache must match the baked one, not merely load.
    EXPECT_EQ(nav().PolygonCount(), polygons);

    // A path on the cached mesh still goes round the wall.
    NavAgent* agent = Agent("Walker", {0, 0, -5});
    agent->SetDestination({0, 0, 5});
    EXPECT_GT(agent->RemainingDistance(), 12.0f);

    wall->transform()->SetPosition({2, 1.5f, 0});
    nav().Bake();
    EXPECT_FALSE(nav().LastBakeFromCache()) << "moved geometry rebakes";
    NavBakeSettings settings = nav().BakeSettings();
    settings.agentRadius = 0.6f;
    nav().SetBakeSettings(settings);
    nav().Bake();
    EXPECT_FALSE(nav().LastBakeFromCache()) << "changed settings rebake";
    // A bake served from the cache counts as a bake as well, so there are four bakes and one cache
    // load.
    EXPECT_EQ(nav().BakeCount(), 4);
    EXPECT_EQ(nav().CacheLoadCount(), 1);
}

TEST_F(NavigationTest, ADamagedCacheFileIsBakedAgain) {
    struct Damage {
        const char* what;
        // Changes the file's bytes in place. It is a plain function pointer, so the lambdas below
        // can't capture anything.
        void (*apply)(std::vector<char>& bytes);
    };
    const Damage damages[] = {
        {"a flipped byte", [](std::vector<char>& b) { b[b.size() / 2] ^= 0x5a; }},
        {"cut short", [](std::vector<char>& b) { b.resize(b.size() / 3); }},
        {"empty", [](std::vector<char>& b) { b.clear(); }},
        {"not ours", [](std::vector<char>& b) { b.assign(64, 'x'); }},
    };
    Ground();
    Box("Wall", {0, 1.5f, 0}, {10, 3, 0.5f});
    nav().Bake();
    int polygons = nav().PolygonCount();
    // The geometry and settings stay the same through the loop, so each round damages and then
    // restores this one file.
    std::string file = nav().LastCacheFile();
    for (const Damage& d : damages) {
        std::vector<char> bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        d.apply(bytes);
        {
            // The inner block closes the stream, which writes the damaged bytes out before the
            // bake reads them.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        // Drops the lines of earlier rounds, so a message found below comes from this round's
        // bake.
        Log::Clear();
        nav().Bake();
        EXPECT_FALSE(nav().LastBakeFromCache()) << d.what;
        // The damage must not show in the result: the rebaked mesh has as many polygons as the
        // first one.
        EXPECT_EQ(nav().PolygonCount(), polygons) << d.what;
        bool told = false;
        for (const LogLine& l : Log::Lines())
            if (l.level == LogLevel::Info && l.text.find("unusable") != std::string::npos) told = true;
        EXPECT_TRUE(told) << d.what;
        // Only a good file can serve this bake, so it shows that the damaged one was replaced, and
        // it leaves a usable file for the next round to damage.
        nav().Bake();
        EXPECT_TRUE(nav().LastBakeFromCache()) << d.what << ": the rebake was stored again";
    }
}

TEST_F(NavigationTest, SceneLoadBakesAndTheAgentsOfTheSceneWalk) {
    std::string file = std::string(BH_TEST_DIR) + "/platform/navigation/content/walk.json";
    ASSERT_TRUE(engine_.Get<SceneManager>().LoadFileNow(file, "walk.json", "NavWalk"));
    // No test code has called Bake here, so the one bake counted comes from loading the scene.
    EXPECT_EQ(nav().BakeCount(), 1);
    EXPECT_GT(nav().PolygonCount(), 0);
    NavAgent* agent = engine_.FindFirst<NavAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->IsOnNavMesh());
    // The scene's agents must be on the mesh without an error line, which needs the bake to come
    // before they look for their place.
    for (const LogLine& l : Log::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
    agent->SetDestination({5, 0, 5});
    Run(6);
    EXPECT_LE(FlatDistance(agent->transform()->Position(), {5, 0, 5}), 1.5f);
    EXPECT_NEAR(agent->transform()->Position().y, 0.5f, 0.15f) << "baseOffset lifts the object off the mesh";

    // Loading the same scene again finds the mesh in the cache.
    ASSERT_TRUE(engine_.Get<SceneManager>().LoadFileNow(file, "walk.json", "NavWalk"));
    // The count goes on from 1 because Navigation belongs to the engine and stays when a scene is
    // replaced.
    EXPECT_EQ(nav().BakeCount(), 2);
    EXPECT_TRUE(nav().LastBakeFromCache());
}

}  // namespace
}  // namespace bh
