// Movers, turrets, air strikes and spawners.
#include <gtest/gtest.h>

#include "platform/app/standard_services.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "troop_test_util.h"
#include "troops/air_strike.h"
#include "troops/movement.h"
#include "troops/random_spawner.h"
#include "troops/spawner.h"
#include "troops/tank_turret.h"

namespace bh {
namespace {

using test::CountNamed;

// Steps the troop components through an engine frame by frame and checks the exact points where
// their behaviour changes. Two fixtures extend the shared troop fixture: one spawns a vehicle from
// template text and keeps its turret and gun for later checks, the other assembles a spawner by
// hand and switches it on once it is set up. Timings are probed just before and just after the
// moment a change is due. Tests that loop over rows destroy what they made and step one more
// frame, so that one row's objects don't become targets or counts in the next.
class ActorsTest : public test::TroopTest {
protected:
    // A vehicle with a mover on its own object and a turret under it, whose gun has a real fire
    // point and fires a volley a frame at most (3600 a minute at 60 frames a second).
    Movement* Vehicle(Vector3 at, float stopDistance = 40) {
        // Parsed once and shared by all calls. The numeric ids tie the parts together: 3 is the
        // turret's gun and 4 is that gun's fire point.
        static const TemplateRef vehicle = test::TemplateFromText(R"({ "objects": [
            { "id": 1, "name": "Vehicle", "tag": "Enemy", "components": [
                { "type": "NavAgent" }, { "type": "Movement", "targetTag": "Ally" } ] },
            { "id": 2, "name": "Turret", "parent": 1, "components": [ { "type": "TankTurret", "gun": { "ref": 3 } } ] },
            { "id": 3, "name": "Cannon", "parent": 2, "components": [ { "type": "Gun", "ammoPerMag": 1000000,
                "shotsPerMinute": 3600, "firePoints": [ { "ref": 4 } ] } ] },
            { "id": 4, "name": "Muzzle", "parent": 3, "position": [0, 0, 2] } ] })",
                                                                  "vehicle");
        // The mover already looks for a quarry while it spawns, so a target it should start with
        // must exist before this call.
        GameObject* v = engine.Spawn(vehicle, at);
        auto* mover = v->GetComponent<Movement>();
        mover->stopDistance = stopDistance;
        // Overwritten by each call, so the checks on the turret and its shots concern the latest
        // vehicle.
        turret = v->GetComponentInChildren<TankTurret>();
        gun = turret->gun.Get();
        gun->bullet = round_;
        return mover;
    }
    // Counts shots as the rounds missing from the magazine: 999999 left of 1000000 means one shot.
    // The magazine is that large so that no reload resets the count during a test.
    int TurretShots() const { return gun->ammoPerMag - gun->currentAmmoInMag; }

    TankTurret* turret = nullptr;
    Gun* gun = nullptr;
};

TEST_F(ActorsTest, AMoverHeadsForItsQuarryOnlyWhenFartherThanItsStopDistance) {
    Ground();
    struct Row {
        float distance;
        bool heads;
    };
    // 40 equals the stop distance and must not start a path; 40.5 is just beyond it and must.
    for (Row row : {Row{40, false}, Row{40.5f, true}}) {
        SCOPED_TRACE(row.distance);
        GameObject* quarry = Target("Ally", {row.distance, 0, 0});
        Movement* mover = Vehicle({0, 0, 0});
        // Checked before a frame has run: the mover has picked its quarry and passed it to the
        // turret during the spawn.
        EXPECT_EQ(mover->moveTarget.Get(), quarry->transform());
        EXPECT_EQ(turret->attackTarget.Get(), quarry->transform());
        EXPECT_EQ(mover->agent->speed, 8);
        EXPECT_EQ(mover->agent->stoppingDistance, 40);
        // Placed relative to where the mover stands now, so the gap is the row's distance whatever
        // the spawn did to its position.
        quarry->transform()->SetPosition(mover->transform()->Position() + Vector3{row.distance, 0, 0});
        engine.Step(test::kFrame);  // the first MoveToTarget comes at the first dispatch
        EXPECT_EQ(mover->agent->HasPath(), row.heads);
        engine.Destroy(quarry);
        engine.Destroy(mover->gameObject());
        engine.Step(test::kFrame);
    }
}

TEST_F(ActorsTest, AMoverRechoosesEveryTwoSecondsAndKeepsItsQuarryWhenNoneIsLeft) {
    GameObject* first = Target("Ally", {0, 0, 10}, "First");
    Movement* mover = Vehicle({0, 0, 0});
    engine.Step(test::kFrame);
    GameObject* second = Target("Ally", {0, 0, 5}, "Second");
    // One frame and 1.9 s make about 1.92 s, just short of the two-second choice; the 0.2 s below
    // passes it. Second stands at 5 against First's 10, so the new choice must switch.
    Run(1.9);
    EXPECT_EQ(mover->moveTarget.Get(), first->transform());
    Run(0.2);
    EXPECT_EQ(mover->moveTarget.Get(), second->transform());
    EXPECT_EQ(turret->attackTarget.Get(), second->transform());
    first->SetActive(false);
    second->SetActive(false);
    // Runs past the choice due at 4 s. With both targets inactive there is no candidate, and the
    // old quarry must stay rather than become null.
    Run(2);
    EXPECT_EQ(mover->moveTarget.Get(), second->transform());
}

TEST_F(ActorsTest, ATurretActsOnATargetExactlyAtItsRangeAndIgnoresOneBeyond) {
    struct Row {
        float distance;
        bool acts;
    };
    for (Row row : {Row{60, true}, Row{60.01f, false}}) {
        SCOPED_TRACE(row.distance);
        Vehicle({0, 0, 0});
        GameObject* quarry = Target("Ally", {0, 0, row.distance});
        // The quarry was made after the vehicle, so the mover did not find it while spawning; the
        // turret is given it directly.
        turret->attackTarget = quarry->transform();
        // Starts 10 degrees off the target, so that one frame of turning shows as a yaw below 9.5,
        // while an idle turret stays at 10.
        turret->transform()->SetRotation(Quaternion::Euler(0, 10, 0));
        engine.Step(test::kFrame);
        EXPECT_EQ(turret->transform()->EulerAngles().y < 9.5f, row.acts);
        EXPECT_EQ(TurretShots(), row.acts ? 1 : 0);
        for (GameObject* g : engine.Objects()) engine.Destroy(g);
        engine.Step(test::kFrame);
    }
}

TEST_F(ActorsTest, ATurretFiresOnceMoreWhileClearingATargetWhoseTagChanged) {
    GameObject* quarry = Target("Ally", {0, 0, 20});
    Movement* mover = Vehicle({0, 0, 0});
    engine.Step(test::kFrame);
    int shots = TurretShots();
    EXPECT_EQ(shots, 1);
    // The changed tag no longer matches the mover's "Ally", though the object itself is still
    // there and active.
    quarry->SetTag("AllyInjured");
    engine.Step(test::kFrame);
    EXPECT_EQ(TurretShots(), shots + 1);  // fired while clearing it
    EXPECT_FALSE(turret->attackTarget);
    Run(1.5);
    EXPECT_EQ(TurretShots(), shots + 1);
    GameObject* fresh = Target("Ally", {5, 0, 20});
    // Two frames, 1.5 s and 0.6 s add up to about 2.13 s, just past the mover's two-second choice.
    Run(0.6);  // the mover's next call hands over a new target
    EXPECT_EQ(turret->attackTarget.Get(), fresh->transform());
    EXPECT_GT(TurretShots(), shots + 1);
    (void)mover;
}

TEST_F(ActorsTest, AnAirStrikeSwitchesOnItsFiveExplosionsOverOnePointTwoSeconds) {
    GameObject* strike = engine.CreateObject("Air Strike");
    // Kept inactive while it is filled, so the strike can't begin before its list is complete.
    strike->SetActive(false);
    auto* air = strike->AddComponent<AirStrike>();
    std::vector<GameObject*> blasts;
    for (int i = 0; i < 5; ++i) {
        GameObject* b = engine.CreateObject("Explosion", strike->transform());
        b->SetActive(false);
        blasts.push_back(b);
        air->explosions.push_back(b);
    }
    engine.Step(test::kFrame);
    EXPECT_FALSE(blasts[0]->ActiveSelf()) << "it waits for its own activation";
    strike->SetActive(true);
    engine.Step(test::kFrame);
    const double start = engine.Time();
    double on[5] = {};
    for (int f = 0; f < 120; ++f) {
        // Looks before stepping, so the first blast, already on after the activation frame, is
        // recorded at the start time itself. Zero marks a blast not yet seen, which works because
        // the clock has already moved past zero.
        for (int i = 0; i < 5; ++i)
            if (on[i] == 0 && blasts[static_cast<size_t>(i)]->ActiveSelf()) on[i] = engine.Time();
        engine.Step(test::kFrame);
    }
    // Expected offsets are 0, 0.3, 0.6, 0.9 and 1.2 s. The tolerance is far below a frame, so each
    // blast must come on exactly 18 frames after the one before.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(on[i] - start, 0.3 * i, 1e-6) << i;
    EXPECT_EQ(engine.Get<Battlefield>().tally.explosions, 5);
}

class SpawnerTest : public test::TroopTest {
protected:
    // Builds the spawner on an inactive object and activates it last, so it starts with its
    // settings, templates and points in place. Equal minimum and maximum waits fix the pause
    // between spawns at one second.
    Spawner* MakeSpawner(int maxEnemies = 10) {
        GameObject* s = engine.CreateObject("Spawner");
        s->SetActive(false);
        auto* spawner = s->AddComponent<Spawner>();
        spawner->objectsTag = "Enemy";
        spawner->maxEnemies = maxEnemies;
        spawner->minWaitTime = 1;
        spawner->maxWaitTime = 1;
        spawner->activeTime = 30;
        spawner->troopsToSpawn.push_back(
            test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Recruit", "tag": "Enemy" } ] })"));
        for (float x : {-10.0f, 0.0f, 10.0f}) {
            GameObject* p = engine.CreateObject("Spawn Point");
            p->transform()->SetPosition({x, 0, 50});
            // The points are turned by 90 degrees so that a recruit taking over a point's rotation
            // would be noticed.
            p->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
            spawner->spawnPoints.push_back(p->transform());
        }
        s->SetActive(true);
        return spawner;
    }
};

TEST_F(SpawnerTest, SpawnsOnlyWhileFewerThanTheCapCarryItsExactTag) {
    struct Row {
        int standing, injured, inactive;
        int spawned;
    };
    // Ten standing fill the cap of 10. Nine leave one place, even with three more tagged
    // EnemyInjured. Eight with four inactive also leave one, although twelve objects then carry
    // the tag.
    const Row rows[] = {{10, 0, 0, 0}, {9, 0, 0, 1}, {9, 3, 0, 1}, {8, 0, 4, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.standing);
        for (int i = 0; i < row.standing; ++i) Target("Enemy", {0, 0, 0}, "Standing");
        for (int i = 0; i < row.injured; ++i) Target("EnemyInjured", {0, 0, 0}, "Fallen");
        for (int i = 0; i < row.inactive; ++i) Target("Enemy", {0, 0, 0}, "Away")->SetActive(false);
        engine.random().Script({0, 1});  // template 0, spawn point 1
        MakeSpawner();
        engine.Step(test::kFrame);
        EXPECT_EQ(CountNamed(engine, "Recruit"), row.spawned);
        if (row.spawned) {
            // The newest object is last in the list, here the recruit just spawned.
            GameObject* recruit = engine.Objects().back();
            EXPECT_EQ(recruit->transform()->Position(), (Vector3{0, 0, 50}));
            EXPECT_EQ(recruit->transform()->Rotation(), Quaternion::Identity());
        }
        for (GameObject* g : engine.Objects()) engine.Destroy(g);
        engine.Step(test::kFrame);
    }
}

TEST_F(SpawnerTest, SpawnsInRealTimeAlsoWhilePausedUpToTheCap) {
    MakeSpawner(3);
    engine.SetTimeScale(0);
    // Recruits carry the counted tag themselves. At one a second from the first frame, 5.5 s would
    // give six, so a count of three shows the cap at work.
    Run(5.5);
    EXPECT_EQ(CountNamed(engine, "Recruit"), 3);
}

TEST_F(SpawnerTest, TheCountdownRunsAtFrameTimeWhateverTheGuiPassesAndEndsTheSpawner) {
    AddStandardServices(engine);  // the GUI runs its passes
    Spawner* spawner = MakeSpawner();
    GameObject* followUp = engine.CreateObject("Air Strike");
    followUp->SetActive(false);
    spawner->objectsToActivate.push_back(followUp);
    // The reference turns null once the object is destroyed, so it can be tested after the spawner
    // is gone, when the raw pointer must not be used.
    Ref<GameObject> self = spawner->gameObject();
    Run(10);
    const auto& passes = engine.Get<GuiSystem>().PassesLastFrame();
    // With at least two GUI passes a frame, a countdown taken per pass would have lost 20 s or
    // more by now instead of 10.
    EXPECT_GE(passes, 2);
    auto list = engine.Get<GuiSystem>().DrawList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back().text, "Time remaining: 20.0");
    // Reaches 29.95 s of the 30 s active time, so nothing may have ended yet; the next 0.1 s
    // crosses the limit.
    Run(19.95);
    EXPECT_TRUE(self);
    EXPECT_FALSE(followUp->ActiveSelf());
    Run(0.1);
    EXPECT_FALSE(self);
    EXPECT_TRUE(followUp->ActiveSelf());
}

TEST_F(SpawnerTest, TheCountdownBoxIsCentredAtTheTopWithAFontOfAOneTwentiethOfTheHeight) {
    struct Row {
        int width, height;
        int font;
        float centre;
    };
    // Both results are cut to whole numbers: 1079 / 20 is 53.95 and gives 53, and 1001 / 2 is
    // 500.5 and gives 500.
    for (Row row : {Row{1001, 1080, 54, 500}, Row{1920, 1079, 53, 960}}) {
        SCOPED_TRACE(row.width);
        engine.SetScreenSize(row.width, row.height);
        AddStandardServices(engine);
        std::string error;
        // Parsed afresh for each row, because the spawner writes its font size into the skin and a
        // shared one would carry over the previous row's value.
        auto skin = GuiSkin::Parse(R"({ "box": { "alignment": "UpperCenter", "padding": [4, 4, 2, 2] } })",
                                   "skins/test.json", &error);
        ASSERT_TRUE(skin) << error;
        Spawner* spawner = MakeSpawner();
        spawner->skin = AssetRef<GuiSkin>(skin);
        engine.Step(test::kFrame);
        auto list = engine.Get<GuiSystem>().DrawList();
        ASSERT_FALSE(list.empty());
        const GuiDrawCommand& box = list.back();
        EXPECT_EQ(box.textLayout.fontSize, row.font);
        EXPECT_EQ(skin->box.fontSize, row.font) << "the size is written into the skin";
        EXPECT_EQ(box.rect.y, 0);
        EXPECT_FLOAT_EQ(box.rect.x + box.rect.width / 2, row.centre);
        EXPECT_GT(box.rect.width, 0);
        engine.Destroy(spawner->gameObject());
        engine.Step(test::kFrame);
    }
}

TEST_F(SpawnerTest, EndSpawnsWithAnEmptyOrMissingFirstFollowUpStillRemovesTheSpawner) {
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        Spawner* spawner = MakeSpawner();
        GameObject* second = engine.CreateObject("Second");
        second->SetActive(false);
        if (!empty) {
            // An empty reference in first place also keeps the valid second entry from being
            // activated.
            spawner->objectsToActivate.push_back(Ref<GameObject>());
            spawner->objectsToActivate.push_back(second);
        }
        Ref<GameObject> self = spawner->gameObject();
        spawner->EndSpawns();
        engine.Step(test::kFrame);
        EXPECT_FALSE(self);
        EXPECT_FALSE(second->ActiveSelf());
    }
}

TEST_F(SpawnerTest, ARandomSpawnerSpawnsARandomTemplateAtItsPlaceAfterRandomGameTimeDelays) {
    GameObject* s = engine.CreateObject("Barracks");
    s->SetActive(false);
    s->transform()->SetPosition({3, 0, 4});
    s->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    auto* spawner = s->AddComponent<RandomSpawner>();
    spawner->enemies.push_back(test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Rifleman" } ] })"));
    spawner->enemies.push_back(test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Charger" } ] })"));
    // Taken in pairs of template index and delay: Charger (1) after 5 s, then Rifleman (0) 7 s
    // later.
    engine.random().Script({1, 5, 0, 7});
    s->SetActive(true);
    Run(4.9);
    EXPECT_EQ(CountNamed(engine, "Charger"), 0);
    Run(0.2);
    ASSERT_EQ(CountNamed(engine, "Charger"), 1);
    GameObject* charger = engine.Objects().back();
    EXPECT_EQ(charger->transform()->Position(), (Vector3{3, 0, 4}));
    EXPECT_NEAR(charger->transform()->EulerAngles().y, 45, 1e-3f);
    engine.SetTimeScale(0);  // game-time delays stand still in a pause
    Run(10);
    EXPECT_EQ(CountNamed(engine, "Rifleman"), 0);
    engine.SetTimeScale(1);
    // The pause began about 5.1 s into game time, so 7 s more reaches 12.1 s, just past the
    // Rifleman's time at 12 s.
    Run(7);
    EXPECT_EQ(CountNamed(engine, "Rifleman"), 1);

    // An empty list spawns nothing, and nothing breaks.
    GameObject* empty = engine.CreateObject("Empty");
    empty->AddComponent<RandomSpawner>();
    Run(20);
}

}  // namespace
}  // namespace bh
