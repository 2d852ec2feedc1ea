// The hands' animation events through the real hands controllers, the gun pickups through real
// trigger volumes, and the compass.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/prefs/bool_prefs.h"
#include "platform/render/camera.h"
#include "platform/render/model.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "player/compass.h"
#include "player/gun_pickup.h"
#include "player/hand_anim_events.h"
#include "player_test_util.h"
#include "troops/objective_zone.h"

namespace bh {
namespace {

using test::PlayerTest;

class HandsTest : public PlayerTest {
protected:
    HandAnimEvents* Events() { return Hands()->gameObject()->GetComponent<HandAnimEvents>(); }
    size_t Plays() { return engine.Get<Audio>().Recorder()->TotalPlays(); }
};

TEST_F(HandsTest, AnEmptiedGarandReloadsThroughTheReloadClip) {
    SpawnPlayer();
    Step();
    Gun* garand = player->currentGun.Get();
    garand->currentAmmoInMag = 1;
    garand->totalBulletsLeft = 20;
    player->Shoot();  // the last round: the gun asks the hands for a reload
    EXPECT_TRUE(garand->reloading);
    Step(60);
    EXPECT_TRUE(garand->reloading);  // the clip's Reload comes 1.2 s in
    Step(30);
    EXPECT_FALSE(garand->reloading);  // the reload clip's Reload event
    EXPECT_EQ(garand->currentAmmoInMag, 8);
    EXPECT_EQ(garand->totalBulletsLeft, 12);
}

TEST_F(HandsTest, FiringClipShootsAndOnlyTheGarandPlaysThroughTheHands) {
    SpawnPlayer();
    Step();
    auto* source = Events()->gameObject()->GetComponent<AudioSource>();
    Gun* garand = player->currentGun.Get();
    Hands()->SetBool("Firing", true);
    Step(2);
    EXPECT_EQ(garand->currentAmmoInMag, 7);  // the fire clip's Shoot
    EXPECT_NE(source->pitch, 1.0f);          // PlayFire's pitch stays for later sounds
    EXPECT_GE(source->pitch, 0.8f);
    EXPECT_LE(source->pitch, 1.2f);
    Hands()->SetBool("Firing", false);
    Step();
    Hold("Thompson");
    size_t before = Plays();
    float pitch = source->pitch;
    Events()->PlayFire();  // any other gun: nothing
    EXPECT_EQ(Plays(), before);
    EXPECT_EQ(source->pitch, pitch);
    Events()->PlayReloadDing();
    EXPECT_EQ(Plays(), before + 1);
}

TEST_F(HandsTest, SetGunDressesTheHandsAQuarterSecondLater) {
    SpawnPlayer();
    Step();
    HandAnimEvents* ev = Events();
    GameObject* left = ev->leftHand.Get();
    GameObject* right = ev->rightHand.Get();
    auto* leftMesh = left->GetComponentInChildren<SkinnedMeshRenderer>(true);
    struct Row {
        const char* gun;
        bool right, left, leftMesh;
        int controller;
    } rows[] = {{"M1911", true, false, true, 1},
                {"Thompson", false, true, false, 1},
                {"M1 Garand", false, true, true, 0},
                {"Type 2", false, true, true, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.gun);
        ev->RemoveGun();
        EXPECT_FALSE(player->currentGun->gameObject()->ActiveSelf());
        int index = 0;
        while (player->possibleGuns[static_cast<size_t>(index)]->gameObject()->Name() != r.gun) ++index;
        player->weaponToActivate = index;
        ev->SetGun();
        Gun* gun = player->currentGun.Get();
        EXPECT_EQ(gun->gameObject()->Name(), r.gun);
        Step(14);
        EXPECT_FALSE(gun->gameObject()->ActiveSelf());  // not yet
        Step(2);
        EXPECT_TRUE(gun->gameObject()->ActiveSelf());
        EXPECT_EQ(right->ActiveSelf(), r.right);
        EXPECT_EQ(left->ActiveSelf(), r.left);
        EXPECT_EQ(leftMesh->Enabled(), r.leftMesh);
        EXPECT_EQ(Hands()->Controller(), ev->m1Other[static_cast<size_t>(r.controller)].Get());
    }
    ev->SlowAnim();  // the "Type 2" is in hand
    EXPECT_FLOAT_EQ(Hands()->Speed(), 0.25f);
    ev->ResetAnim();
    EXPECT_FLOAT_EQ(Hands()->Speed(), 1);
    Hold("Thompson");
    ev->SlowAnim();
    EXPECT_FLOAT_EQ(Hands()->Speed(), 1);
    ev->Deactivate();
    EXPECT_FALSE(right->ActiveSelf());
}

// What the first-person view draws: the names of the model nodes whose meshes are visible below
// the hands, from the gun models and the hands' models.
std::set<std::string> ShownModels(GameObject* hands) {
    const char* files[] = {"models/guns/m1_garand.glb", "models/guns/m1911.glb", "models/guns/thompson.glb",
                           "models/guns/jap_machine.glb", "models/guns/type_2.glb", "models/hands/first_person.glb",
                           "models/hands/fore_grip.glb"};
    std::map<const Mesh*, std::string> meshes;
    for (const char* file : files) {
        AssetRef<Model> m = Assets::Get<Model>(file);
        EXPECT_TRUE(m) << file;
        if (!m) continue;
        for (const Model::Node& n : m->Nodes())
            if (n.mesh >= 0)
                for (const Model::Part& part : m->Meshes()[static_cast<size_t>(n.mesh)].parts)
                    meshes[part.mesh.get()] = std::string(file) + "#" + n.name;
    }
    std::vector<Renderer*> renderers;
    hands->GetComponentsInChildren<Renderer>(renderers, true);
    std::set<std::string> shown;
    for (Renderer* r : renderers)
        if (r->IsVisible() && meshes.count(r->CustomMesh())) shown.insert(meshes[r->CustomMesh()]);
    return shown;
}

// The weapon change as the HUD asks for it, through the hands' change clip: the model of the gun
// in use is the one drawn, with its own hands, and its fire point is the model's muzzle.
TEST_F(HandsTest, TheHandsHoldTheModelOfTheGunInUseAndShotsLeaveItsMuzzle) {
    SpawnPlayer();
    Step();
    player->gunsToUse.assign(player->possibleGuns.size(), true);
    const std::string hands = "models/hands/first_person.glb#";
    const std::string longHands[] = {hands + "Left Hand", hands + "Trigger Hand"};
    struct Row {
        const char* gun;
        const char* file;
        std::set<std::string> hands;
    } rows[] = {
        {"M1 Garand", "models/guns/m1_garand.glb", {longHands[0], longHands[1]}},
        {"M1911", "models/guns/m1911.glb", {hands + "Right Hand"}},
        {"Thompson", "models/guns/thompson.glb", {longHands[1], "models/hands/fore_grip.glb#Fore Grip Hand"}},
        {"Jap Machine", "models/guns/jap_machine.glb", {longHands[0], longHands[1]}},
        {"Type 2", "models/guns/type_2.glb", {longHands[0], longHands[1]}},
        {"M1 Garand", "models/guns/m1_garand.glb", {longHands[0], longHands[1]}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.gun);
        Gun* gun = GunNamed(r.gun);
        ASSERT_TRUE(gun);
        if (player->currentGun.Get() != gun) {
            int index = 0;
            while (player->possibleGuns[static_cast<size_t>(index)].Get() != gun) ++index;
            player->weaponToActivate = index;
            Hands()->SetTrigger("ChangeWeapon");
            Step(60);  // the change clip: the old gun goes, SetGun, the new one shows 0.25 s later
        }
        ASSERT_EQ(player->currentGun.Get(), gun);
        std::set<std::string> want = r.hands;
        want.insert(std::string(r.file) + "#" + r.gun);
        EXPECT_EQ(ShownModels(Hands()->gameObject()), want);

        // The fire point sits at the end of the model's barrel, on its bore.
        const Bounds b = Assets::Get<Model>(r.file)->Meshes()[0].parts[0].mesh->LocalBounds();
        ASSERT_FALSE(gun->firePoints.empty());
        const Vector3 muzzle = gun->transform()->InverseTransformPoint(gun->firePoints[0]->Position());
        EXPECT_NEAR(muzzle.z, b.Max().z, 0.02f);
        EXPECT_NEAR(muzzle.x, 0, 1e-4f);
        EXPECT_GT(muzzle.y, b.Min().y);
        EXPECT_LT(muzzle.y, b.Max().y);
    }
    // A shot leaves from there.
    Gun* garand = player->currentGun.Get();
    const size_t before = engine.Objects().size();
    player->Shoot();
    GameObject* bullet = nullptr;
    for (size_t i = before; i < engine.Objects().size(); ++i)
        if (engine.Objects()[i]->Name() == "Bullet") bullet = engine.Objects()[i];
    ASSERT_TRUE(bullet);
    EXPECT_NEAR(Distance(bullet->transform()->Position(), garand->firePoints[0]->Position()), 0, 1e-4f);
}

TEST_F(HandsTest, ChangeCamFovMovesAtFortyDegreesASecondAndANewChangeReplacesTheOld) {
    SpawnPlayer();
    Step();
    Camera* camera = Events()->cam.Get();
    ASSERT_TRUE(camera);
    Events()->ChangeCamFOV(40);
    Step(15);  // the first step ran inside the call
    EXPECT_NEAR(camera->fieldOfView, 60 - 16 * 40.0f / 60, 1e-3f);
    Events()->ChangeCamFOV(60);  // halfway: heads back from where it was
    Step(30);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
    Events()->ChangeCamFOV(40);
    Step(29);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);  // 0.5 s in all
    Events()->ChangeCamFOV(40);                // already there: nothing starts
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
}

class PickupTest : public PlayerTest {
protected:
    // The pickup dropped where the player stands; the trigger sees the player's mover.
    void Drop(const char* stem) {
        GameObject* pickup = engine.Spawn(test::LoadStored(std::string("templates/player/") + stem + ".json"),
                                          player->transform()->Position());
        EXPECT_TRUE(pickup && pickup->GetComponent<GunPickup>()) << stem;
        Step(3);
    }
    int Count(const std::string& name) { return test::CountNamed(engine, name); }
};

TEST_F(PickupTest, PickupsGrantTheirGunStoreTheArsenalAndVanish) {
    SpawnPlayer();
    Step();
    Gun* garand = GunNamed("M1 Garand");
    garand->totalBulletsLeft = 75;
    Drop("pickup_garand");  // owned already: one magazine more, capped at 80
    EXPECT_EQ(garand->totalBulletsLeft, 80);
    EXPECT_EQ(BoolPrefs::GetBoolArray("GunsToUse"), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(Count("M1 Garand Pickup"), 0);

    Gun* thompson = GunNamed("Thompson");
    int reserve = thompson->totalBulletsLeft;
    Drop("pickup_thompson");
    EXPECT_EQ(player->gunsToUse, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(BoolPrefs::GetBoolArray("GunsToUse"), player->gunsToUse);
    EXPECT_EQ(thompson->totalBulletsLeft, reserve + 30);

    Drop("pickup_unknown");  // matches no gun: only vanishes and leaves its effect
    EXPECT_EQ(Count("Bazooka Pickup"), 0);
    EXPECT_EQ(player->gunsToUse, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(Count("Pickup Flash"), 3);  // one effect for each pickup taken
}

// The stored list was fixed by an earlier level with fewer guns: the pickup grows it.
TEST_F(PickupTest, APickupBeyondTheStoredListGrowsItInsteadOfWritingOutOfRange) {
    ASSERT_TRUE(BoolPrefs::SetBoolArray("GunsToUse", {true, true}));
    SpawnPlayer();
    Step();
    ASSERT_EQ(player->gunsToUse.size(), 2u);
    Drop("pickup_thompson");
    EXPECT_EQ(player->gunsToUse, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(BoolPrefs::GetBoolArray("GunsToUse"), player->gunsToUse);
}

TEST_F(PickupTest, OtherCollidersAreIgnored) {
    SpawnPlayer();
    Step();
    GameObject* crate = engine.CreateObject("Crate");
    crate->transform()->SetPosition({10, 0.5f, 10});
    crate->AddComponent<Rigidbody>()->isKinematic = true;
    crate->AddComponent<BoxCollider>();
    engine.Spawn(test::LoadStored("templates/player/pickup_thompson.json"), {10, 0, 10});
    Step(3);
    EXPECT_EQ(Count("Thompson Pickup"), 1);
    EXPECT_FALSE(player->gunsToUse[2]);
}

struct CompassCase {
    const char* what;
    Vector3 objective;  // relative to the compass, the player facing +z
    float angle, arrowYaw;
};

class CompassAngles : public PlayerTest, public ::testing::WithParamInterface<CompassCase> {};

TEST_P(CompassAngles, ArrowPointsAtTheNextObjective) {
    const CompassCase& c = GetParam();
    SpawnPlayer();
    Compass* compass = player->gameObject()->GetComponentInChildren<Compass>();
    ASSERT_TRUE(compass);
    GameObject* zone = engine.CreateObject("Objective");
    GameObject* list = engine.CreateObject("Objectives");
    list->SetActive(false);
    list->AddComponent<ObjectiveZones>()->objectives.push_back(zone->transform());
    list->SetActive(true);
    Step(5);  // the player settles on the floor
    zone->transform()->SetPosition(compass->transform()->Position() + c.objective);
    Step();
    EXPECT_NEAR(compass->angle, c.angle, 1e-3f);
    Quaternion want = Quaternion::Euler(0, c.arrowYaw, 0);
    EXPECT_NEAR(std::fabs(Dot(compass->arrow->LocalRotation(), want)), 1, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    PartExamples, CompassAngles,
    ::testing::Values(CompassCase{"ahead", {0, 0, 10}, 0, 180}, CompassCase{"right", {10, 0, 0}, 90, 270},
                      CompassCase{"left", {-10, 0, 0}, -90, 90}, CompassCase{"behind", {0, 0, -10}, 180, 360},
                      CompassCase{"ahead and higher", {0, 10, 10}, 45, 225}, CompassCase{"on it", {0, 0, 0}, 0, 180}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& ch : s) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return s;
    });

TEST_F(PlayerTest, CompassKeepsItsLastRotationOnceTheListIsEmpty) {
    SpawnPlayer();
    Compass* compass = player->gameObject()->GetComponentInChildren<Compass>();
    GameObject* zone = engine.CreateObject("Objective");
    zone->transform()->SetPosition({10, 1.32f, 0.55f});
    GameObject* list = engine.CreateObject("Objectives");
    list->SetActive(false);
    list->AddComponent<ObjectiveZones>()->objectives.push_back(zone->transform());
    list->SetActive(true);
    Step(2);
    EXPECT_NEAR(compass->angle, 90, 1e-3f);
    player->xAngle = 90;  // turning the player brings the objective nearly dead ahead
    Step(2);
    EXPECT_LT(std::fabs(compass->angle), 5);
    const float last = compass->angle;
    const Quaternion arrow = compass->arrow->LocalRotation();
    AI::objectives->clear();
    player->xAngle = 0;
    Step(2);
    EXPECT_EQ(compass->angle, last);  // unchanged
    EXPECT_FLOAT_EQ(Dot(compass->arrow->LocalRotation(), arrow), Dot(arrow, arrow));
}

// The sample scene with its input script, as `bridgehead run "Proving Ground" --input ...` plays it.
TEST_F(PlayerTest, TheProvingGroundScriptWalksPicksUpSwitchesAndHits) {
    engine.SetScreenSize(1920, 1080);
    std::vector<TouchEvent> script;
    std::string error;
    ASSERT_TRUE(Input::ReadScript(std::string(BH_CONTENT_DIR) + "/input/proving_ground.json", &script, &error))
        << error;
    AddStandardServices(engine).input.SetScript(script);
    ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow("Proving Ground"));
    player = engine.FindFirst<PlayerController>();
    ASSERT_TRUE(player);
    Entity* dummy = nullptr;
    for (GameObject* g : engine.Objects())
        if (g->Name() == "Enemy Dummy") dummy = g->GetComponent<Entity>();
    ASSERT_TRUE(dummy);
    bool aimed = false, crouched = false, listOpened = false;
    float garandHit = 0;
    while (engine.RealTime() < 12) {
        Step();
        aimed |= player->aiming;
        crouched |= player->crouched;
        listOpened |= player->showGuns;
        if (engine.RealTime() < 5.5) garandHit = dummy->maxHealth - dummy->health;
    }
    EXPECT_GT(player->transform()->Position().z, -10);  // walked forward over the pickup
    EXPECT_TRUE(aimed);
    EXPECT_TRUE(crouched);
    EXPECT_TRUE(listOpened);
    EXPECT_GT(garandHit, 0);
    EXPECT_EQ(player->currentGun->gameObject()->Name(), "Thompson");
    // The picked-up gun is the one in the hands, held on its fore grip.
    EXPECT_EQ(ShownModels(player->handAnim->gameObject()),
              (std::set<std::string>{"models/guns/thompson.glb#Thompson", "models/hands/first_person.glb#Trigger Hand",
                                     "models/hands/fore_grip.glb#Fore Grip Hand"}));
    EXPECT_TRUE(player->gunsToUse[2]);
    EXPECT_GT(dummy->maxHealth - dummy->health, garandHit);  // the Thompson hit it too
    EXPECT_FALSE(player->aiming);
    EXPECT_FALSE(player->crouched);
    EXPECT_FALSE(player->shooting);
    for (const LogLine& l : Log::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

}  // namespace
}  // namespace bh
