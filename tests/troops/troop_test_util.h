#pragma once
// Fixtures for the troop tests: a floor with a navigation mesh, troops built in code with a
// controller that holds every troop parameter and plays nothing, guns that count their shots.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "combat/gun.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "support/support.h"
#include "troops/ai.h"
#include "troops/battlefield.h"
#include "troops/medic.h"
#include "troops/objective_zone.h"

namespace bh::test {

// Every parameter a troop writes or reads, one state, no clips: the animator only keeps values.
inline const char* kProbeController = R"({
  "parameters": [
    { "name": "Starting", "kind": "trigger" }, { "name": "RandomStart", "kind": "int" },
    { "name": "Moving", "kind": "bool" }, { "name": "Crouch", "kind": "bool" }, { "name": "Prone", "kind": "bool" },
    { "name": "Fighting", "kind": "bool" }, { "name": "Injured", "kind": "bool" }, { "name": "Dead", "kind": "bool" },
    { "name": "Fire", "kind": "trigger" }, { "name": "Healing", "kind": "trigger" }, { "name": "BeenHealed", "kind": "trigger" },
    { "name": "Direction", "kind": "float" }, { "name": "Angle", "kind": "float" }
  ],
  "states": [ { "name": "Idle", "id": 0 } ]
})";

// Options for a troop made in code. Fields are set before the creation step runs.
struct TroopSpec {
    std::string name = "Troop";
    std::string tag = "Ally";
    std::string targetTag = "Enemy";
    Vector3 position;
    float yaw = 0;
    TroopType type = TroopType::Soldier;
    Transform* parent = nullptr;
    bool agentInData = false;  // `agent` set by scene data (else found at creation)
    bool medic = false;        // carries the Medic marker
    bool gun = true;           // one gun that fires a volley a frame at most (see Troop)
    bool rigidbody = false;    // a non-kinematic body under the troop
};

class TroopTest : public QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        ProcessState::ResetAll();
        engine.Get<Navigation>().SetCacheFolder(cache_.path().string());
        probe_ = ControllerFromText(kProbeController);
        round_ = TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Round", "components": [
            { "type": "Rigidbody", "useGravity": false }, { "type": "DestroyByTime", "lifetime": 0.5 } ] } ] })",
                                  "round");
    }
    void TearDown() override { ProcessState::ResetAll(); }

    // Makes the active scene's name `name` (an empty scene).
    void EnterScene(const std::string& name) {
        std::filesystem::path file = cache_ / "empty_scene.json";
        WriteFile(file, R"({ "objects": [] })");
        ASSERT_TRUE(engine.Get<SceneManager>().LoadFileNow(file.string(), "empty_scene.json", name));
    }

    // A 200 x 200 m floor with its top at y = 0, and its navigation mesh.
    GameObject* Ground() {
        GameObject* g = engine.CreateObject("Ground");
        g->SetTag("LevelPart");
        g->transform()->SetPosition({0, -0.5f, 0});
        g->AddComponent<BoxCollider>()->size = {200, 1, 200};
        engine.Get<Navigation>().Bake();
        return g;
    }

    AI* Troop(const TroopSpec& spec) {
        GameObject* g = engine.CreateObject(spec.name, spec.parent);
        g->SetActive(false);
        g->SetTag(spec.tag);
        if (spec.parent) {
            g->transform()->SetLocalPosition(spec.position);
        } else {
            g->transform()->SetPosition(spec.position);
        }
        g->transform()->SetRotation(Quaternion::Euler(0, spec.yaw, 0));
        auto* capsule = g->AddComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        auto* agent = g->AddComponent<NavAgent>();
        auto* ai = g->AddComponent<AI>();
        ai->targetTag = spec.targetTag;
        ai->troopType = spec.type;
        if (spec.agentInData) ai->agent = agent;
        if (spec.medic) g->AddComponent<Medic>();
        GameObject* model = engine.CreateObject("Model", g->transform());
        auto* anim = model->AddComponent<Animator>();
        anim->controller = probe_;
        ai->currentAnim.push_back(anim);
        if (spec.gun) {
            // A real gun: its aim point turns to the target and its fire point spawns a round
            // (which hits nothing) with every volley. At 3600 a minute and 60 frames a second the
            // gun allows one volley a frame, so a shot count is the frames the troop fired on.
            GameObject* gunObject = engine.CreateObject("Rifle", g->transform());
            gunObject->transform()->SetLocalPosition({0, 1.4f, 0.3f});
            GameObject* aim = engine.CreateObject("Aim", gunObject->transform());
            GameObject* muzzle = engine.CreateObject("Muzzle", aim->transform());
            muzzle->transform()->SetLocalPosition({0, 0, 0.5f});
            auto* gun = gunObject->AddComponent<Gun>();
            gun->aimPoint = aim->transform();
            gun->firePoints.push_back(muzzle->transform());
            gun->bullet = round_;
            gun->shotsPerMinute = 3600;
            gun->ammoPerMag = 1000000;
            ai->mainGun.push_back(gun);
        }
        if (spec.rigidbody) {
            GameObject* part = engine.CreateObject("Part", g->transform());
            part->AddComponent<Rigidbody>();
        }
        g->SetActive(true);
        return ai;
    }

    // A plain target: an object with a tag.
    GameObject* Target(const std::string& tag, Vector3 position, const std::string& name = "Target") {
        GameObject* g = engine.CreateObject(name);
        g->SetTag(tag);
        g->transform()->SetPosition(position);
        return g;
    }

    // An objective zone with a trigger box, listed in the shared objective list in call order.
    ObjectiveZone* Zone(Vector3 position, Vector3 size, IdleType idle = IdleType::Crouch) {
        GameObject* g = engine.CreateObject("Zone");
        g->transform()->SetPosition(position);
        auto* box = g->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        auto* zone = g->AddComponent<ObjectiveZone>();
        zone->idleType = idle;
        if (!AI::objectives) AI::objectives = std::make_shared<ObjectiveList>();
        AI::objectives->push_back(g->transform());
        return zone;
    }

    static Animator* Anim(AI* ai, size_t i = 0) { return ai->currentAnim[i].Get(); }
    // Cartridges the troop's first gun has fired.
    static int Shots(AI* ai) {
        Gun* gun = ai->mainGun[0].Get();
        return gun->ammoPerMag - gun->currentAmmoInMag;
    }
    static NavAgent* Agent(AI* ai) { return ai->gameObject()->GetComponent<NavAgent>(); }
    static bool AgentOn(AI* ai) { return Agent(ai)->Enabled(); }

    void Frames(int n, double dt = kFrame) { StepFrames(engine, n, dt); }
    void Run(double seconds, double dt = kFrame) { StepSeconds(engine, seconds, dt); }

    TempDir cache_{"bh-troop-test"};
    Engine engine{11};
    AssetRef<AnimatorController> probe_;
    TemplateRef round_;
};

}  // namespace bh::test
