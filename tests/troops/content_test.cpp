// The troop content: templates that are whole troops, a controller that raises the troop's
// events and holds its parameters, the sample battle and the intro ride of "Level 1".
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/animation/animator_controller.h"
#include "combat/damage_other.h"
#include "platform/data/snapshot_json.h"
#include "platform/render/model.h"
#include "platform/render/renderer.h"
#include "troop_test_util.h"
#include "troops/ai_anim_events.h"
#include "troops/random_spawner.h"
#include "troops/spawner.h"

namespace bh {
namespace {

constexpr const char* kTroops[] = {
    "allied_rifleman",      "allied_medic",        "enemy_rifleman",        "enemy_medic",
    "enemy_machine_gunner", "enemy_sword_charger", "enemy_bayonet_charger",
};

int ErrorLines() {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.level == LogLevel::Error ? 1 : 0;
    return n;
}

// Lines about troop controllers that lack a parameter the troops write or read.
int MissingParameterLines() {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.text.find("has no parameter") != std::string::npos ? 1 : 0;
    return n;
}

class TroopContentTest : public test::TroopTest {
protected:
    TemplateRef Load(const std::string& stem) {
        std::string error;
        TemplateRef t;
        t.stored = LoadTemplate("templates/troops/" + stem + ".json", &error);
        EXPECT_TRUE(t.stored) << error;
        return t;
    }
    void LoadScene(const std::string& name) { ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow(name)) << name; }
};

TEST_F(TroopContentTest, EveryTroopTemplateIsAWholeTroop) {
    Ground();
    for (const char* stem : kTroops) {
        SCOPED_TRACE(stem);
        GameObject* g = engine.Spawn(Load(stem), {0, 0, 0});
        ASSERT_TRUE(g);
        auto* ai = g->GetComponent<AI>();
        ASSERT_TRUE(ai);
        EXPECT_TRUE(g->CompareTag("Ally") || g->CompareTag("Enemy"));
        EXPECT_EQ(ai->targetTag, g->CompareTag("Ally") ? "Enemy" : "Ally");
        EXPECT_EQ(ai->agent.Get(), g->GetComponent<NavAgent>());
        ASSERT_TRUE(g->GetComponent<CapsuleCollider>());
        EXPECT_FLOAT_EQ(g->GetComponent<CapsuleCollider>()->height, 0.22f);
        std::vector<Rigidbody*> bodies;
        g->GetComponentsInChildren(bodies, true);
        ASSERT_FALSE(bodies.empty());
        for (Rigidbody* b : bodies) EXPECT_TRUE(b->isKinematic);
        // The only solid collider is the troop's own capsule (a charger's blade is a trigger).
        std::vector<Collider*> colliders;
        g->GetComponentsInChildren(colliders, true);
        for (Collider* c : colliders) EXPECT_TRUE(c->gameObject() == g || c->isTrigger) << c->gameObject()->Name();
        ASSERT_EQ(ai->currentAnim.size(), 1u);
        Animator* anim = ai->currentAnim[0].Get();
        ASSERT_TRUE(anim && anim->controller);
        EXPECT_EQ(anim->controller->Path(), "controllers/troop.json");
        EXPECT_TRUE(anim->gameObject()->GetComponent<AIanimEvents>());
        const bool charger = ai->troopType == TroopType::SwordGuy;
        EXPECT_EQ(ai->mainGun.empty(), charger);
        for (const Ref<Gun>& gun : ai->mainGun) {
            ASSERT_TRUE(gun);
            EXPECT_TRUE(gun->aimPoint);
            EXPECT_EQ(gun->firePoints.size(), 1u);
            EXPECT_TRUE(gun->bullet);
            // The gun's model turns with the aim point, its muzzle where the shots leave.
            auto* model = gun->aimPoint->gameObject()->GetComponentInChildren<MeshRenderer>();
            ASSERT_TRUE(model && model->CustomMesh());
            const Bounds b = model->CustomMesh()->LocalBounds();
            const Vector3 muzzle = gun->aimPoint->InverseTransformPoint(gun->firePoints[0]->Position());
            EXPECT_NEAR(muzzle.x, 0, 1e-4f);
            EXPECT_GT(muzzle.y, b.Min().y);
            EXPECT_LT(muzzle.y, b.Max().y);
            EXPECT_GT(muzzle.z, b.Max().z - (ai->troopType == TroopType::BayonetteGuy ? 0.3f : 0.02f));
            EXPECT_LT(muzzle.z, b.Max().z + 0.02f);
        }
        if (charger) {  // the sword is on the blade
            auto* blade = g->GetComponentInChildren<DamageOther>(true);
            ASSERT_TRUE(blade);
            EXPECT_TRUE(blade->gameObject()->GetComponent<ModelInstance>());
        }
        EXPECT_EQ(g->GetComponent<Medic>() != nullptr, ai->troopType == TroopType::Medic);
        // Heights as the sample scale has them: a standing troop 1.76 m tall.
        EXPECT_NEAR(g->GetComponent<CapsuleCollider>()->WorldBounds().size.y, 1.76f, 0.01f);
        engine.Destroy(g);
        engine.Step(test::kFrame);
    }
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(TroopContentTest, TheTroopControllerRaisesTheTroopsEventsAndNeverTheShotSound) {
    std::string error;
    auto controller = Assets::Get<AnimatorController>("controllers/troop.json", &error);
    ASSERT_TRUE(controller) << error;
    std::set<std::string> calls;
    for (const AnimatorState& state : controller->states)
        if (state.clip)
            for (const AnimationEvent& e : state.clip->events) calls.insert(e.call);
    for (const char* needed : {"Shoot", "HealOther", "SetDeath", "StopAttack", "StopMoving"})
        EXPECT_TRUE(calls.count(needed)) << needed;
    EXPECT_FALSE(calls.count("PlayShootSound")) << "the gun plays the shot; the clip would play it twice";
    for (const char* param : {"Starting", "RandomStart", "Moving", "Crouch", "Prone", "Fighting", "Injured", "Dead",
                              "Fire", "Healing", "BeenHealed", "Direction", "Angle"})
        EXPECT_GE(controller->FindParameter(param), 0) << param;
    std::set<int> ids;
    for (const AnimatorState& state : controller->states) ids.insert(state.id);
    EXPECT_TRUE(ids.count(0)) << "the release plays state 0";
}

// The sample battle, two minutes: a real fight, with every turn of a troop's life in it.
TEST_F(TroopContentTest, TheSkirmishIsARealFight) {
    LoadScene("Skirmish");
    int mostEnemies = 0;
    std::vector<GameObject*> enemies;
    // Seconds in a row each troop has been healing or being healed: a heal takes its 2-s clip,
    // so no medic or patient stays in one for long (a locked heal stays for good).
    std::map<const AI*, int> inHeal;
    int longestHeal = 0;
    for (int second = 0; second < 120; ++second) {
        Run(1);
        enemies.clear();
        engine.FindAllWithTag("Enemy", enemies);
        mostEnemies = std::max(mostEnemies, static_cast<int>(enemies.size()));
        std::map<const AI*, int> now;
        for (GameObject* g : engine.Objects())
            if (const AI* ai = g->GetComponent<AI>(); ai && (ai->healing || ai->beingHealed)) {
                now[ai] = inHeal.count(ai) ? inHeal[ai] + 1 : 1;
                longestHeal = std::max(longestHeal, now[ai]);
            }
        inHeal = std::move(now);
    }
    EXPECT_LE(longestHeal, 4) << "seconds in a row a troop was healing or being healed";
    const Battlefield::Tally& tally = engine.Get<Battlefield>().tally;
    EXPECT_GT(tally.falls, 20);
    EXPECT_GT(tally.injuries, 3);
    EXPECT_GT(tally.heals, 0);
    EXPECT_GT(tally.bleedOuts, 0);
    EXPECT_GT(tally.deaths, 10);
    EXPECT_GT(tally.weaponDrops, 0);
    EXPECT_GT(tally.spawnerSpawns, 3);
    EXPECT_GT(tally.randomSpawns, 3);
    EXPECT_EQ(tally.explosions, 5);
    // Waves come under the cap (the rush the spawner lets loose at its end comes on top).
    EXPECT_LE(mostEnemies, 13 + 3);
    EXPECT_FALSE(engine.FindFirst<Spawner>()) << "the countdown has ended";
    // The snapshot's "troops" section shows the same tally, and the troops standing at the end.
    nlohmann::json section = snapshot_json::Take(engine, "Skirmish")["troops"];
    EXPECT_EQ(section["tally"]["falls"], tally.falls);
    EXPECT_EQ(section["tally"]["heals"], tally.heals);
    EXPECT_TRUE(section["alive"].is_object());
    EXPECT_EQ(section["following"], false);
    EXPECT_EQ(ErrorLines(), 0);
    EXPECT_EQ(MissingParameterLines(), 0);
}

TEST_F(TroopContentTest, TheIntroRideOfLevelOne) {
    LoadScene("Level 1");
    auto find = [&](const std::string& name) -> AI* {
        for (GameObject* g : engine.Objects())
            if (g->Name() == name) return g->GetComponent<AI>();
        return nullptr;
    };
    AI* early = find("Early Rifleman");
    AI* rider = find("Riding Rifleman 5");
    AI* late = find("Late Rifleman");
    AI* spawnerTroop = find("Defender 2");
    ASSERT_TRUE(early && rider && late && spawnerTroop);
    ASSERT_TRUE(spawnerTroop->gameObject()->GetComponent<RandomSpawner>());
    const size_t objectsAtStart = engine.Objects().size();
    Run(6);
    EXPECT_TRUE(AI::following);
    EXPECT_TRUE(AgentOn(early));
    EXPECT_FALSE(AgentOn(rider));
    EXPECT_FALSE(AgentOn(late));
    EXPECT_TRUE(rider->transform()->HasParent());
    // The rider's first model is switched off: poses went to both, the rest to the active one.
    ASSERT_EQ(rider->currentAnim.size(), 2u);
    EXPECT_FALSE(rider->currentAnim[0]->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(engine.Get<Battlefield>().tally.randomSpawns, 0) << "the spawner on a troop holds back during the ride";
    Run(2.5);  // the transport stops at 8 s and its clip raises Change
    EXPECT_FALSE(AI::following);
    Run(3.5);
    EXPECT_FALSE(rider->transform()->HasParent());
    EXPECT_TRUE(AgentOn(rider));
    EXPECT_TRUE(AgentOn(late));
    EXPECT_GT(rider->transform()->Position().z, -15) << "released where the ride left it";
    Run(30);
    EXPECT_GT(engine.Objects().size(), objectsAtStart / 2);
    EXPECT_GT(engine.Get<Battlefield>().tally.falls, 0);
    EXPECT_EQ(ErrorLines(), 0);
    EXPECT_EQ(MissingParameterLines(), 0);
}

}  // namespace
}  // namespace bh
