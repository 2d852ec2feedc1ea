// Objectives with the real player template: the player walks into a zone (the character mover
// through the physics trigger), the capture follows `waitTime` later, the end objective waits for
// its preconditions, and both level-end routes store the campaign, show the ad and the victory
// picture and load "LevelSelect".
#include <gtest/gtest.h>

#include "../player/player_test_util.h"
#include "ads/ads_initialiser.h"
#include "ads/ads_shower.h"
#include "mission/fade_gui.h"
#include "mission/objective.h"
#include "platform/ads/local_ads.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"
#include "troops/ai.h"

namespace bh {
namespace {

class ObjectiveTest : public test::PlayerTest {
protected:
    void SetUp() override {
        test::PlayerTest::SetUp();
        AI::ResetStatics();
        SceneRegistry::Load();
        engine.Get<SceneManager>().SetLoadExecutor([](std::function<void()> read) { read(); });
    }
    void TearDown() override {
        AI::ResetStatics();
        test::PlayerTest::TearDown();
    }
    // A zone 4 m wide at `z` ahead of the player; inactive until set up, then switched on.
    Objective* Zone(float z, std::vector<std::string> orders = {"Take the farm"}) {
        GameObject* g = engine.CreateObject("Objective");
        g->SetActive(false);
        g->transform()->SetPosition({0, 1, z});
        g->transform()->SetLocalScale({4, 3, 4});
        g->AddComponent<BoxCollider>()->isTrigger = true;
        auto* o = g->AddComponent<Objective>();
        o->orders = std::move(orders);
        pending_.push_back(g);
        return o;
    }
    void List(std::vector<Objective*> zones) {
        GameObject* g = engine.CreateObject("Objectives");
        g->SetActive(false);
        auto* list = g->AddComponent<Objectives>();
        for (Objective* o : zones) list->objectives.push_back(o->transform());
        g->SetActive(true);
    }
    void Start() {
        for (GameObject* g : pending_) g->SetActive(true);
        pending_.clear();
        engine.CreateObject("Ads")->AddComponent<AdsInitialiser>()->_androidGameId = "7";
        shower = engine.CreateObject("Ad Shower")->AddComponent<AdsShower>();
        fade = player->gameObject()->GetComponentInChildren<FadeGUI>();  // the template's own
        Step();
    }
    // Walks straight ahead on the stick for `seconds`.
    void Walk(float seconds) {
        Began(9, 300, 300);
        Moved(9, 300, 600);
        Step(static_cast<int>(seconds * 60));
        Ended(9, 300, 600);
    }
    bool Listed(Objective* o) {
        for (const Ref<Transform>& t : *AI::objectives)
            if (t.Get() == o->transform()) return true;
        return false;
    }

    std::vector<GameObject*> pending_;
    AdsShower* shower = nullptr;
    FadeGUI* fade = nullptr;
};

TEST_F(ObjectiveTest, TheRadioTextNeedsMoreThanOneCharacter) {
    SpawnPlayer();
    Objective* blank = Zone(40, {""});
    Objective* one = Zone(60, {"a"});
    Start();
    EXPECT_EQ(blank->Breh(), "\n");
    EXPECT_EQ(one->Breh(), "a\n");
    EXPECT_EQ(one->gameObject()->Layer(), 9);
}

TEST_F(ObjectiveTest, EnteringCapturesTheZoneWaitTimeLaterEvenAfterLeaving) {
    SpawnPlayer();
    Objective* first = Zone(6);
    Objective* second = Zone(60);
    GameObject* follow = engine.CreateObject("Follow-up");
    follow->SetActive(false);
    GameObject* gone = engine.CreateObject("Old Gun");
    first->objectsToActivate.push_back(follow);
    first->objectsToDestroy.push_back(gone);
    List({first, second});
    Start();
    Ref<Objective> zone = first;
    Walk(1.5f);  // through the zone and out again
    ASSERT_TRUE(zone);
    EXPECT_TRUE(zone->showing);
    EXPECT_GT(player->transform()->Position().z, 9.0f);
    Step(60 * 4);
    EXPECT_FALSE(zone);
    EXPECT_TRUE(follow->ActiveSelf());
    EXPECT_EQ(test::CountNamed(engine, "Old Gun"), 0);
    ASSERT_EQ(AI::objectives->size(), 1u);
    EXPECT_TRUE(Listed(second));
}

TEST_F(ObjectiveTest, AZoneNoLongerListedIsOnlyDestroyed) {
    SpawnPlayer();
    Objective* zone = Zone(6);
    GameObject* follow = engine.CreateObject("Follow-up");
    follow->SetActive(false);
    zone->objectsToActivate.push_back(follow);
    List({});
    Start();
    Ref<Objective> ref = zone;
    zone->DoTheShit();
    Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(follow->ActiveSelf());
}

TEST_F(ObjectiveTest, TheEndObjectiveWaitsForItsThingsAndTheSequenceShowsTheVictoryThenLoads) {
    SpawnPlayer();
    Objective* end = Zone(6);
    end->endLevel = true;
    end->levelNum = 2;
    GameObject* bunker = engine.CreateObject("Bunker");
    end->thingsBeforeActive.push_back(bunker);
    Start();
    Walk(0.8f);  // into the zone: the message shows, nothing ends
    EXPECT_TRUE(end->showing);
    EXPECT_FALSE(end->endable);
    EXPECT_FALSE(end->LevelEnding());
    engine.Destroy(bunker);
    Step(60 * 4 + 1);  // the second check after that at the latest
    EXPECT_TRUE(end->endable);
    EXPECT_FALSE(end->LevelEnding());  // nobody entered since

    // Out and in again.
    Began(9, 300, 300);
    Moved(9, 300, 0);
    Step(60);
    Ended(9, 300, 0);
    Walk(0.8f);
    ASSERT_TRUE(end->LevelEnding());
    EXPECT_EQ(Prefs::GetString("LevelType"), "Normal Level");
    EXPECT_EQ(Prefs::GetInt("LevelNum"), 2);
    EXPECT_TRUE(Log::Contains("Showing Ad: Interstitial_Android"));
    Ref<FadeGUI> gui = fade;
    Step(40);
    EXPECT_EQ(gui->VictoryOpacity(), 1.0f);
    EXPECT_LT(Fade::alphaVal, 1.0f);  // the victory picture is seen before the fade
    Step(60 * 5 + 30);
    EXPECT_FALSE(gui);
    EXPECT_EQ(engine.Get<SceneManager>().ActiveSceneName(), "LevelSelect");
}

TEST_F(ObjectiveTest, KillAllEndsOnceTheLastEnemyIsGoneAndTheVictoryIsSeen) {
    SpawnPlayer();
    Objective* watch = Zone(60);
    watch->killAll = true;
    Objective* other = Zone(90);
    List({watch, other});
    GameObject* enemy = engine.CreateObject("Enemy");
    enemy->SetTag("Enemy");
    Start();
    Step(60 * 3);
    EXPECT_FALSE(watch->LevelEnding());
    engine.Destroy(enemy);
    Step(60 * 2 + 1);
    ASSERT_TRUE(watch->LevelEnding());
    EXPECT_EQ(Prefs::GetString("LevelType"), "Normal Level");
    Ref<FadeGUI> gui = fade;
    Step(60);
    EXPECT_EQ(gui->VictoryOpacity(), 1.0f);
    EXPECT_EQ(Fade::alphaVal, 0.0f);  // no fade until the sequence's own, 4 s in
    Step(60 * 5);
    EXPECT_EQ(engine.Get<SceneManager>().ActiveSceneName(), "LevelSelect");
    EXPECT_EQ(test::CountLogLines("Showing Ad:", LogLevel::Info), 1);
}

TEST_F(ObjectiveTest, AFlagEndRaisesTheWinCeremonyInsteadOfTheSequence) {
    SpawnPlayer();
    Objective* end = Zone(6);
    end->endLevel = true;
    GameObject* flag = engine.CreateObject("Flag");
    end->flagEnd = flag;
    Start();
    Step(2);  // the first check: endable
    ASSERT_TRUE(end->endable);
    Walk(0.8f);
    EXPECT_FALSE(flag->ActiveSelf());
    EXPECT_FALSE(end->LevelEnding());
    EXPECT_EQ(Prefs::GetString("LevelType"), "Normal Level");
}

}  // namespace
}  // namespace bh
