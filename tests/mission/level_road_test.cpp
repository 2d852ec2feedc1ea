// The road of the sample levels as they are shipped: "Level 1" from the intro ride through its
// three captures to the victory ceremony at the flag, and the proving ground's kill-all variant,
// each ending in "LevelSelect" with the campaign stored and the ad shown.
#include <gtest/gtest.h>

#include "../player/player_test_util.h"
#include "mission/objective.h"
#include "platform/app/standard_services.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"
#include "troops/ai.h"

namespace bh {
namespace {

class LevelRoadTest : public test::PlayerTest {
protected:
    void SetUp() override {
        test::PlayerTest::SetUp();
        AI::ResetStatics();
        SceneRegistry::Load();
        AddStandardServices(engine);
        engine.Get<SceneManager>().SetLoadExecutor([](std::function<void()> read) { read(); });
    }
    void TearDown() override {
        AI::ResetStatics();
        test::PlayerTest::TearDown();
    }
    GameObject* Named(std::string_view name) {
        for (GameObject* g : engine.Objects())
            if (g->Name() == name && !g->DestroyPending()) return g;
        return nullptr;
    }
    // Puts the player in the middle of a zone, as walking there would.
    void Enter(std::string_view zone) {
        GameObject* z = Named(zone);
        ASSERT_TRUE(z) << zone;
        Vector3 p = z->transform()->Position();
        player->transform()->SetPosition({p.x, 0.05f, p.z});
    }
    const std::string& Scene() { return engine.Get<SceneManager>().ActiveSceneName(); }
};

TEST_F(LevelRoadTest, LevelOneFromTheRideToTheVictoryCeremony) {
    ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow("Level 1"));
    player = engine.FindFirst<PlayerController>();
    ASSERT_TRUE(player);
    Step();
    EXPECT_EQ(Fade::alphaVal, 1.0f);  // black at the start, clear half a second later
    test::StepSeconds(engine, 0.5);
    EXPECT_EQ(Fade::alphaVal, 0.0f);
    test::StepSeconds(engine, 12);  // the ride ends at 8 s, the riders are free 3 s later
    EXPECT_FALSE(player->transform()->HasParent());
    ASSERT_EQ(AI::objectives->size(), 4u);

    // The beach: its obstacles go; the troops are sent on to the dunes.
    Enter("Objective Beach");
    Step(2);
    EXPECT_TRUE(Named("Objective Beach")->GetComponent<Objective>()->showing);
    test::StepSeconds(engine, 3.1);
    EXPECT_EQ(Named("Objective Beach"), nullptr);
    EXPECT_EQ(Named("Beach Obstacles"), nullptr);
    ASSERT_EQ(AI::objectives->size(), 3u);
    AI* rifleman = Named("Riding Rifleman 1")->GetComponent<AI>();
    ASSERT_TRUE(rifleman);
    test::StepSeconds(engine, 1.1);  // the troops' movement pass picks the new first objective
    EXPECT_EQ(rifleman->nextObjective.Get(), Named("Objective Dunes")->transform());
    ObjectiveBase* taken = rifleman->CurrentObjective();  // what the troop reads its pose from
    EXPECT_EQ(taken, Named("Objective Dunes")->GetComponent<Objective>());

    Enter("Objective Dunes");
    test::StepSeconds(engine, 3.2);
    EXPECT_TRUE(Named("Supplies")->ActiveSelf());
    Enter("Objective Bunker");
    test::StepSeconds(engine, 3.2);
    ASSERT_EQ(AI::objectives->size(), 1u);

    // The flag waits for the bunker's machine-gunner.
    Objective* flag = Named("Objective Flag")->GetComponent<Objective>();
    Enter("Objective Flag");
    test::StepSeconds(engine, 1);
    EXPECT_TRUE(flag->showing);
    EXPECT_FALSE(flag->endable);
    EXPECT_EQ(Prefs::GetString("LevelType"), "");
    GameObject* gunner = Named("Bunker Gunner");
    ASSERT_TRUE(gunner);
    engine.Destroy(gunner);  // however it goes (killed, or bled out), it is gone
    test::StepSeconds(engine, 4.5);
    EXPECT_TRUE(flag->endable);
    // Out and back in: the ceremony.
    player->transform()->SetPosition({0, 0.05f, 40});
    test::StepSeconds(engine, 0.5);
    player->health = 100000;  // the ceremony is the subject here, not the defenders' aim
    Enter("Objective Flag");
    test::StepSeconds(engine, 0.5);
    EXPECT_FALSE(Named("Enemy Flag")->ActiveSelf());
    EXPECT_TRUE(player->finished);
    EXPECT_EQ(Prefs::GetString("LevelType"), "Normal Level");
    EXPECT_EQ(Prefs::GetInt("LevelNum"), 1);
    test::StepSeconds(engine, 7);
    EXPECT_TRUE(Log::Contains("Showing Ad: Interstitial_Android"));
    EXPECT_EQ(Scene(), "LevelSelect");
}

TEST_F(LevelRoadTest, TheProvingGroundEndsWhenNoEnemyIsLeft) {
    ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow("Proving Ground Kill All"));
    player = engine.FindFirst<PlayerController>();
    ASSERT_TRUE(player);
    test::StepSeconds(engine, 1);
    std::vector<GameObject*> enemies;
    engine.FindAllWithTag("Enemy", enemies);
    ASSERT_FALSE(enemies.empty());
    for (GameObject* e : enemies)
        if (auto* entity = e->GetComponent<Entity>()) entity->TakeDamage(100000);
    test::StepSeconds(engine, 2.5);
    // The campaign is told by the scene's name containing "Pro": so "Proving Ground" counts as one.
    EXPECT_EQ(Prefs::GetString("LevelType"), "Pro Level");
    test::StepSeconds(engine, 6);
    EXPECT_TRUE(Log::Contains("Showing Ad: Interstitial_Android"));
    EXPECT_EQ(Scene(), "LevelSelect");
}

}  // namespace
}  // namespace bh
