// Steady frames allocate nothing: spawning copies a template's resolved prototype into
// recycled objects, components and physics records, and destruction gives them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "alloc_count.h"
#include "platform/app/standard_services.h"
#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/pool.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "support/support.h"

namespace bh {
namespace {

uint64_t NewestId(Engine& engine) {
    uint64_t newest = 0;
    for (GameObject* g : engine.Objects()) newest = std::max(newest, g->Id());
    return newest;
}

class SteadyAllocationTest : public test::QuietLogTest {
protected:
    void SetUp() override {
        test::QuietLogTest::SetUp();
        if (!bench::AllocationCounterAvailable()) GTEST_SKIP() << "no allocation counter in a sanitizer build";
        SetContentDir(BH_CONTENT_DIR);
        Prefs::OpenInMemory();
    }
    void TearDown() override { Prefs::OpenInMemory(); }
};

TEST_F(SteadyAllocationTest, TheRangesSteadyFramesAllocateNothingWhileItsGunsFire) {
    Engine engine(1);
    AddStandardServices(engine);
    ASSERT_TRUE(
        engine.Get<SceneManager>().LoadFileNow(ContentDir() + "/scenes/range.json", "scenes/range.json", "Range"));
    // Forty seconds: every pool and list at its working size (the most voices and routines
    // at once included).
    test::StepFrames(engine, 2400);
    const uint64_t before = NewestId(engine);
    uint64_t allocations = 0;
    for (int i = 0; i < 600; ++i) {
        bench::AllocationScope counted;
        engine.Step(test::kFrame);
        allocations += counted.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // The frames measured did spawn: rounds, flashes, cases and their hits.
    EXPECT_GT(NewestId(engine), before + 100);
}

// The skirmish's steady frames: from 45 s, when its first waves are in (every kind of troop,
// shot and effect the waves bring, and their most troops at once under the spawner's cap), to
// the charger rush at 80 s, and again from 85 s for a minute of the rush's fight and the
// reinforcements that follow. The second in between is the rush arriving: more troops and
// triggers at once than ever before, so the pools take their next step of blocks there, as they
// do during any warm-up.
TEST_F(SteadyAllocationTest, TheSkirmishsSteadyFramesAllocateNothingBeforeAndAfterTheChargerRush) {
    Engine engine(1);
    AddStandardServices(engine);
    ASSERT_TRUE(engine.Get<SceneManager>().LoadFileNow(ContentDir() + "/scenes/skirmish.json", "scenes/skirmish.json",
                                                       "Skirmish"));
    struct Stretch {
        int from, to;  // frames, at 60 a second
    };
    int frame = 0;
    for (Stretch counted : {Stretch{45 * 60, 80 * 60}, Stretch{85 * 60, 145 * 60}}) {
        for (; frame < counted.from; ++frame) engine.Step(test::kFrame);
        const uint64_t before = NewestId(engine);
        uint64_t allocations = 0;
        for (; frame < counted.to; ++frame) {
            bench::AllocationScope scope;
            engine.Step(test::kFrame);
            allocations += scope.Count();
        }
        EXPECT_EQ(allocations, 0u) << "frames " << counted.from << " to " << counted.to;
        // The battle went on in them: troops, rounds and their effects were spawned.
        EXPECT_GT(NewestId(engine), before + 100) << "frames " << counted.from << " to " << counted.to;
    }
}

// A troop spawned into the running skirmish a second time takes nothing from the heap: not the
// spawn (objects, components, model nodes and names, list fields), not its creation and start
// steps (animators, agents, bodies, routines), not its first frames.
TEST_F(SteadyAllocationTest, ASecondSpawnOfEachTroopTemplateAllocatesNothing) {
    Engine engine(1);
    AddStandardServices(engine);
    ASSERT_TRUE(engine.Get<SceneManager>().LoadFileNow(ContentDir() + "/scenes/skirmish.json", "scenes/skirmish.json",
                                                       "Skirmish"));
    test::StepFrames(engine, 3600);  // a minute of battle
    // Where the allied reinforcements come in.
    GameObject* reinforcements = nullptr;
    for (GameObject* g : engine.Objects())
        if (g->Name() == "Allied Reinforcements") reinforcements = g;
    ASSERT_NE(reinforcements, nullptr);
    const Vector3 at = reinforcements->transform()->Position();
    for (const char* path :
         {"templates/troops/allied_rifleman.json", "templates/troops/allied_medic.json",
          "templates/troops/enemy_rifleman.json", "templates/troops/enemy_medic.json",
          "templates/troops/enemy_machine_gunner.json", "templates/troops/enemy_bayonet_charger.json",
          "templates/troops/enemy_sword_charger.json"}) {
        std::string error;
        TemplateRef troop;
        troop.stored = LoadTemplate(path, &error);
        ASSERT_TRUE(troop.stored) << error;
        for (int round = 0; round < 2; ++round) {  // the first warms the template's pools
            std::optional<bench::AllocationScope> counted;
            if (round == 1) counted.emplace();
            GameObject* g = engine.Spawn(troop, at, Quaternion::Identity());
            ASSERT_NE(g, nullptr) << path;
            test::StepFrames(engine, 5);
            const uint64_t allocations = counted ? counted->Count() : 0;
            counted.reset();
            EXPECT_EQ(allocations, 0u) << path;
            engine.Destroy(g);
            engine.Step(test::kFrame);
        }
    }
}

TEST(PoolTest, AClassThatRunsDryGrowsInDoublingSteps) {
    if (!bench::AllocationCounterAvailable()) GTEST_SKIP() << "pools are off in a sanitizer build";
    // A size no other test uses: 1,000 blocks held at once reach the heap in about ten steps
    // (1, 2, 4, ... then 256 at a time), not a thousand.
    std::vector<void*> held;
    held.reserve(1000);
    int steps = 0;
    for (int i = 0; i < 1000; ++i) {
        bench::AllocationScope scope;
        held.push_back(pool::Allocate(2040));
        if (scope.Count() > 0) ++steps;
    }
    for (void* b : held) pool::Free(b, 2040);
    EXPECT_LE(steps, 11);
    held.clear();
    bench::AllocationScope again;
    for (int i = 0; i < 1000; ++i) held.push_back(pool::Allocate(2040));
    EXPECT_EQ(again.Count(), 0u);
    for (void* b : held) pool::Free(b, 2040);
}

TEST(PoolTest, AFreedBlockServesTheNextRequestOfItsSize) {
    // A sanitizer build sends every request to the heap (and has no counter either).
    if (!bench::AllocationCounterAvailable()) GTEST_SKIP() << "pools are off in a sanitizer build";
    void* a = pool::Allocate(40);
    pool::Free(a, 40);
    EXPECT_EQ(pool::Allocate(48), a);  // the same 16-byte class
    void* big = pool::Allocate(pool::kLargestPooled + 1);
    const size_t cached = pool::CachedBlocks();
    pool::Free(big, pool::kLargestPooled + 1);  // straight back to the heap
    EXPECT_EQ(pool::CachedBlocks(), cached);
    pool::Free(a, 48);
    void* sized = pool::AllocateSized(24);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sized) % 16, 0u);
    pool::FreeSized(sized);
    // A block of a line or more starts on a line, fresh from the heap or recycled.
    std::vector<void*> lines;
    for (int i = 0; i < 20; ++i) lines.push_back(pool::Allocate(64 + 16 * i));
    for (void* b : lines) EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    for (int i = 0; i < 20; ++i) pool::Free(lines[i], 64 + 16 * i);
}

TEST(PoolTest, TidyingHandsTheWaitingBlocksOutInAddressOrder) {
    if (!bench::AllocationCounterAvailable()) GTEST_SKIP() << "pools are off in a sanitizer build";
    // A size no other test uses, its blocks given back in a shuffled order (as a battle's
    // destructions give them back).
    std::vector<void*> held;
    for (int i = 0; i < 500; ++i) held.push_back(pool::Allocate(2008));
    std::vector<void*> given = held;
    std::shuffle(given.begin(), given.end(), std::mt19937(7));
    for (void* b : given) pool::Free(b, 2008);
    pool::Tidy();
    std::vector<void*> again;
    for (int i = 0; i < 500; ++i) again.push_back(pool::Allocate(2008));
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), std::less<>{}));
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());  // none handed out twice
    for (void* b : again) pool::Free(b, 2008);
}

TEST_F(SteadyAllocationTest, ASceneIsMadeInAddressOrderAfterOneThatWasDestroyedPieceByPiece) {
    if (!bench::AllocationCounterAvailable()) GTEST_SKIP() << "pools are off in a sanitizer build";
    Engine engine(1);
    AddStandardServices(engine);
    // Objects made and then destroyed in a shuffled order leave their blocks waiting in that order.
    std::vector<GameObject*> made;
    for (int i = 0; i < 1500; ++i) made.push_back(engine.CreateObject("Crowd"));
    std::shuffle(made.begin(), made.end(), std::mt19937(11));
    for (GameObject* g : made) engine.Destroy(g);
    engine.Step(test::kFrame);
    // The next scene's objects, made in order, lie in memory in that order.
    ASSERT_TRUE(
        engine.Get<SceneManager>().LoadFileNow(ContentDir() + "/scenes/range.json", "scenes/range.json", "Range"));
    std::vector<const GameObject*> objects(engine.Objects().begin(), engine.Objects().end());
    ASSERT_GT(objects.size(), 50u);
    objects.resize(50);
    EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end(), std::less<>{}));
}

}  // namespace
}  // namespace bh
