/*
 * Drives a gun through a bare engine and checks firing rate, ammunition, reloading, aiming, sound
 * and spawned objects. The fixture parses a bullet template, builds guns and players from plain
 * objects, and leaves each test to call Shoot and step the engine by hand. A gun's behaviour
 * depends on its name, its own fields and the holder found above it in the hierarchy, so tests
 * vary these three. Order matters: the first step after a gun is made works out its seconds
 * between shots, so a changed rate has to be set before that step.
 */
#include "combat/gun.h"

#include <gtest/gtest.h>

#include "combat/bullet.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/game_object.h"
#include "player/player_controller.h"
#include "support/support.h"
#include "troops/ai.h"
#include "troops/ai_anim_events.h"

namespace bh {
namespace {
using test::CountNamed;
using test::StepFrames;

// Rounds() and the tests find bullets by the name "Round". Mass 1 and no gravity keep a bullet's
// speed after one physics step equal to force times step length.
const char* kBullet = R"({ "objects": [ { "id": 1, "name": "Round", "components": [
    { "type": "Rigidbody", "mass": 1, "useGravity": false },
    { "type": "SphereCollider", "radius": 0.05 },
    { "type": "Bullet" } ] } ] })";

// Each test gets its own engine and bullet template, so objects, clocks and ammunition do not
// carry over between tests. Within one test they do: loops that make several guns share one
// engine.
class GunTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        bullet = test::TemplateFromText(kBullet, "round");
    }

    // A gun named `name` with `points` fire points under its aim point, on a plain stand.
    Gun* MakeGun(const std::string& name, int points = 1, Transform* parent = nullptr) {
        // The object is switched off while it is assembled, so the gun has its aim point, fire
        // points and bullet by the time it is activated. The name is passed at creation because
        // the reserve a gun starts with depends on it.
        GameObject* g = engine.CreateObject(name, parent);
        g->SetActive(false);
        GameObject* aim = engine.CreateObject("Aim", g->transform());
        auto* gun = g->AddComponent<Gun>();
        gun->aimPoint = aim->transform();
        for (int i = 0; i < points; ++i) {
            GameObject* fp = engine.CreateObject("Muzzle", aim->transform());
            // Fire points sit one unit ahead of the aim point and 0.1 apart: two points get x = 0
            // and x = 0.1.
            fp->transform()->SetLocalPosition({0.1f * static_cast<float>(i), 0, 1});
            gun->firePoints.push_back(fp->transform());
        }
        gun->bullet = bullet;
        g->SetActive(true);
        return gun;
    }

    // A player holding the gun; with hands, a controller that has the "Reload" trigger.
    PlayerController* MakePlayer(bool withHands) {
        // Guns meant for this player are parented to the camera or to the player itself; either
        // way the search upwards from the gun reaches the controller. Without hands, handAnim is
        // left unset, which selects the timed reload.
        GameObject* p = engine.CreateObject("Player");
        auto* pc = p->AddComponent<PlayerController>();
        GameObject* cam = engine.CreateObject("Camera", p->transform());
        pc->cam = cam->transform();
        if (withHands) {
            GameObject* hands = engine.CreateObject("Hands", cam->transform());
            auto* anim = hands->AddComponent<Animator>();
            std::string error;
            anim->SetController(Assets::Get<AnimatorController>("controllers/hands.json", &error));
            EXPECT_TRUE(anim->controller) << error;
            pc->handAnim = anim;
        }
        return pc;
    }

    int Rounds() { return CountNamed(engine, "Round"); }

    Engine engine{5};
    TemplateRef bullet;
};

// The run is 180 frames at 60 a second, so 3 seconds: volleys fall on frames 0, 60 and 120. A
// volley is recognised by the magazine count changing, and three cartridges out of 30 never bring
// a reload into it.
TEST_F(GunTest, SixtyShotsAMinuteFireOnceASecondWithFireHeldEveryFrame) {
    Gun* gun = MakeGun("Rifle");
    engine.Step(1.0 / 60);  // the start step works out the seconds between shots
    int volleys = 0, last = gun->currentAmmoInMag;
    for (int f = 0; f < 180; ++f) {
        gun->Shoot();
        if (gun->currentAmmoInMag != last) ++volleys;
        if (f == 0) {
            EXPECT_EQ(volleys, 1);
        }  // the first call fires at once
        last = gun->currentAmmoInMag;
        engine.Step(1.0 / 60);
    }
    EXPECT_EQ(volleys, 3);
    EXPECT_FLOAT_EQ(gun->secondsBetweenShots, 1.0f);
}

// With the trigger held every frame a gun fires on exactly the frames its rate falls on: every
// 3600 / rate frames at 60 fps (a rate between frames waits for the next whole frame), also late
// in a long session, when the clock has grown large.
TEST_F(GunTest, HeldEveryFrameAGunFiresOnTheExactFramesOfItsRate) {
    struct Row {
        float perMinute;
        int everyFrames;
        double clockAtStart;
    };
    const Row rows[] = {
        {60, 60, 0}, {450, 8, 0}, {600, 6, 0}, {900, 4, 0}, {3600, 1, 0}, {700, 6, 0}, {600, 6, 4000}, {900, 4, 100000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.perMinute) + " a minute from " + std::to_string(row.clockAtStart) + " s");
        // All rows share one engine, so this advance comes on top of the time the earlier rows
        // have used.
        engine.Step(row.clockAtStart);
        Gun* gun = MakeGun("Rifle");
        gun->shotsPerMinute = row.perMinute;
        // Even at a shot every frame, 600 frames use 600 cartridges, so no reload can leave a gap
        // in the recorded frames.
        gun->ammoPerMag = 100000;
        gun->currentAmmoInMag = gun->ammoPerMag;
        engine.Step(1.0 / 60);  // the start step works out the seconds between shots
        std::vector<int> frames;
        for (int f = 0; f < 600; ++f) {
            int before = gun->currentAmmoInMag;
            gun->Shoot();
            if (gun->currentAmmoInMag != before) frames.push_back(f);
            engine.Step(1.0 / 60);
        }
        // For 700 a minute, 3600 / 700 is about 5.14 frames, which waits for the sixth: 0, 6, 12
        // and so on. For 450 it is exactly 8.
        std::vector<int> expected;
        for (int f = 0; f < 600; f += row.everyFrames) expected.push_back(f);
        EXPECT_EQ(frames, expected);
        // Destruction is completed by the following step, so the next row starts without this gun.
        engine.Destroy(gun->gameObject());
        engine.Step(1.0 / 60);
    }
}

// Ammunition is counted per volley, not per bullet: two rounds appear while the magazine goes from
// 30 to 29. Both must carry the gun's damage, since the template sets none.
TEST_F(GunTest, TwoFirePointsSpawnTwoBulletsForOneCartridgeWithTheGunsDamage) {
    Gun* gun = MakeGun("Twin", 2);
    gun->bulletDamage = 7;
    gun->Shoot();
    EXPECT_EQ(Rounds(), 2);
    EXPECT_EQ(gun->currentAmmoInMag, 29);
    for (GameObject* g : engine.Objects())
        if (g->Name() == "Round") {
            EXPECT_EQ(g->GetComponent<Bullet>()->damage, 7);
        }
}

TEST_F(GunTest, ForceLaunchDependsOnMassAndStep) {
    Gun* gun = MakeGun("Rifle");
    gun->bulletSpread = 0;
    gun->Shoot();
    engine.Step(1.0 / 50);  // one physics step of 0.02 s
    for (GameObject* g : engine.Objects())
        if (g->Name() == "Round") {
            // A force of 7000 on mass 1 for 0.02 s gives 7000 * 0.02 = 140 units a second.
            EXPECT_NEAR(g->GetComponent<Rigidbody>()->Velocity().Magnitude(), 7000 * 0.02f, 1.0f);
        }
}

TEST_F(GunTest, SpreadStaysWithinBoundsAndZeroSpreadFollowsTheFirePoint) {
    for (float spread : {1.0f, 0.0f}) {
        SCOPED_TRACE(spread);
        Gun* gun = MakeGun("Rifle");
        gun->transform()->SetRotation(Quaternion::Euler(10, 40, 0));
        gun->bulletSpread = spread;
        // This leaves 0.0001 s between shots, far less than a frame, so the rate never holds back
        // the next call.
        gun->shotsPerMinute = 600000;
        engine.Step(1.0 / 60);
        // The gun stays still, so the fire point's angles are read once and serve for all its
        // shots.
        Vector3 e = gun->firePoints[0]->EulerAngles();
        for (int i = 0; i < 40; ++i) {
            gun->Shoot();
            // With one fire point and no flash or case set, the bullet is the only object a shot
            // creates, so it is the newest in the list.
            GameObject* round = engine.Objects().back();
            ASSERT_EQ(round->Name(), "Round");
            Vector3 r = round->transform()->EulerAngles();
            // The small allowance is for float rounding; at zero spread it is all that is left, so
            // the bullet must face the way the fire point does.
            EXPECT_LE(std::fabs(DeltaAngle(e.x, r.x)), spread + 1e-3f);
            EXPECT_LE(std::fabs(DeltaAngle(e.y, r.y)), spread + 1e-3f);
            engine.Step(1.0 / 60);
        }
    }
}

// The hands and an audio source are both present, so the missing trigger and sound come from the
// empty gun and not from a missing part.
TEST_F(GunTest, EmptyPlayerGunWithNoReserveDoesNothingAtAll) {
    PlayerController* player = MakePlayer(true);
    Gun* gun = MakeGun("Thompson", 1, player->cam.Get());
    gun->gameObject()->AddComponent<AudioSource>();
    gun->currentAmmoInMag = 0;
    gun->totalBulletsLeft = 0;
    gun->Shoot();
    EXPECT_EQ(Rounds(), 0);
    EXPECT_FALSE(player->handAnim->GetBool("Reload"));
    EXPECT_EQ(engine.Get<Audio>().Recorder()->TotalPlays(), 0u);
    EXPECT_FALSE(gun->reloading);
}

TEST_F(GunTest, PlayerGunReloadsThroughTheHands) {
    PlayerController* player = MakePlayer(true);
    Gun* gun = MakeGun("Thompson", 1, player->cam.Get());
    // One cartridge makes the shot itself empty the magazine, and the same Shoot call then starts
    // the reload.
    gun->currentAmmoInMag = 1;
    gun->totalBulletsLeft = 7;
    gun->Shoot();
    EXPECT_TRUE(gun->reloading);
    EXPECT_TRUE(player->handAnim->GetBool("Reload"));
    StepFrames(engine, 120);
    EXPECT_EQ(gun->currentAmmoInMag, 0);  // only the hands' Reload event refills it
    // Called directly in place of the hands' event. The magazine wants 30 but the reserve holds 7,
    // so all 7 move over.
    gun->ReloadAmmo();
    EXPECT_EQ(gun->currentAmmoInMag, 7);
    EXPECT_EQ(gun->totalBulletsLeft, 0);
    EXPECT_FALSE(gun->reloading);
}

TEST_F(GunTest, ReloadAmmoRulesOfTheNamedGuns) {
    struct Case {
        const char* name;
        bool player;
        int mag, reserve;
        int wantMag, wantReserve;
    };
    // In the second row the magazine lacks 30 - 10 = 20, so the reserve drops from 100 to 80.
    const Case cases[] = {
        {"Thompson", true, 0, 7, 7, 0},  // a short reserve empties into the magazine
        {"Thompson", true, 10, 100, 30, 80},
        {"M1911", true, 3, 50, 30, 50},  // the pistol's reserve is endless
        {"Rifle", false, 0, 0, 30, 0},   // other guns refill without a reserve
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* holder = c.player ? MakePlayer(false)->transform() : nullptr;
        Gun* gun = MakeGun(c.name, 1, holder);
        gun->currentAmmoInMag = c.mag;
        gun->totalBulletsLeft = c.reserve;
        gun->ReloadAmmo();
        EXPECT_EQ(gun->currentAmmoInMag, c.wantMag);
        EXPECT_EQ(gun->totalBulletsLeft, c.wantReserve);
    }
    // Creation fills the reserve of the Garand and the pistol only.
    EXPECT_EQ(MakeGun("M1 Garand")->totalBulletsLeft, 180);
    EXPECT_EQ(MakeGun("M1911")->totalBulletsLeft, 180);
    EXPECT_EQ(MakeGun("Thompson")->totalBulletsLeft, 0);
}

TEST_F(GunTest, PlayerGunWithoutHandsReloadsThroughTheOneSecondRoutine) {
    PlayerController* player = MakePlayer(false);
    Gun* gun = MakeGun("Thompson", 1, player->cam.Get());
    gun->ammoPerMag = 30;
    gun->currentAmmoInMag = 1;
    gun->totalBulletsLeft = 40;
    gun->Shoot();
    EXPECT_TRUE(gun->reloading);
    // One frame more than a second, so the wait is over whichever way the last frame rounds. The
    // refill takes 30 of the 40 in reserve.
    StepFrames(engine, 61);
    EXPECT_FALSE(gun->reloading);
    EXPECT_EQ(gun->currentAmmoInMag, 30);
    EXPECT_EQ(gun->totalBulletsLeft, 10);  // the player's reserve rules
}

// A magazine of one makes every shot start a reload. The middle round runs at time scale zero, so
// its reload can finish only if the wait ignores the time scale.
TEST_F(GunTest, TroopGunReloadsEndlesslyInRealTimeEvenWhilePaused) {
    GameObject* troop = engine.CreateObject("Troop");
    troop->AddComponent<AI>();
    Gun* gun = MakeGun("Rifle", 1, troop->transform());
    gun->ammoPerMag = 1;
    gun->currentAmmoInMag = 1;
    for (int round = 0; round < 3; ++round) {
        gun->Shoot();
        EXPECT_EQ(gun->currentAmmoInMag, 0);
        EXPECT_TRUE(gun->reloading);
        engine.SetTimeScale(round == 1 ? 0.0f : 1.0f);
        StepFrames(engine, 61);
        EXPECT_FALSE(gun->reloading);
        EXPECT_EQ(gun->currentAmmoInMag, 1);
        // The firing interval runs on game time, which stood still in the paused round. A second
        // at normal scale has to pass before the next Shoot can fire.
        engine.SetTimeScale(1);
        StepFrames(engine, 61);  // the rate of fire allows the next shot
    }
    EXPECT_EQ(gun->totalBulletsLeft, 0);
}

// The holder is kept between shots, and found again when the way up to it changes: a nearer
// holder added or removed, the gun or an object above it moved under another parent.
TEST_F(GunTest, TheHolderFollowsTheHierarchyAndItsComponents) {
    GameObject* troop = engine.CreateObject("Troop");
    GunOwner* far = troop->AddComponent<AI>();
    GameObject* arm = engine.CreateObject("Arm", troop->transform());
    Gun* gun = MakeGun("Rifle", 1, arm->transform());
    EXPECT_EQ(gun->Owner(), far);
    // Asked twice on purpose: the second answer comes from the kept holder and must agree with the
    // first.
    EXPECT_EQ(gun->Owner(), far);
    AI* nearAI = arm->AddComponent<AI>();
    GunOwner* nearer = nearAI;
    EXPECT_EQ(gun->Owner(), nearer);
    // Only the component goes, the arm stays. The step completes the destruction, after which the
    // search must pass the arm and reach the troop again.
    engine.Destroy(nearAI);
    engine.Step(1.0 / 60);
    EXPECT_EQ(gun->Owner(), far);

    GameObject* stand = engine.CreateObject("Stand");
    gun->transform()->SetParent(stand->transform());
    EXPECT_EQ(gun->Owner(), nullptr);
    // Having no holder is a result too, and must stay the same when asked again.
    EXPECT_EQ(gun->Owner(), nullptr);
    GunOwner* player = MakePlayer(false);
    // The stand moves, not the gun, so the gun has to notice a change higher up than its own
    // parent.
    stand->transform()->SetParent(static_cast<PlayerController*>(player)->transform());
    EXPECT_EQ(gun->Owner(), player);
    arm->transform()->SetParent(stand->transform());  // beside the gun: no change
    EXPECT_EQ(gun->Owner(), player);
    gun->transform()->SetParent(arm->transform());  // now under the arm, on its way to the player
    EXPECT_EQ(gun->Owner(), player);
    gun->transform()->SetParent(troop->transform());
    EXPECT_EQ(gun->Owner(), far);
}

// The first call fires, then the 0.1 s interval never passes because game time stands still: 120
// calls use one cartridge.
TEST_F(GunTest, FrozenClockAllowsAtMostOneMoreVolley) {
    Gun* gun = MakeGun("Rifle");
    gun->shotsPerMinute = 600;
    engine.Step(1.0 / 60);
    engine.SetTimeScale(0);
    for (int f = 0; f < 120; ++f) {
        gun->Shoot();
        engine.Step(1.0 / 60);
    }
    EXPECT_EQ(gun->currentAmmoInMag, 29);
}

TEST_F(GunTest, TroopGunAimsOneUnitAboveItsTarget) {
    GameObject* troop = engine.CreateObject("Troop");
    auto* ai = troop->AddComponent<AI>();
    GameObject* enemy = engine.CreateObject("Enemy");
    enemy->transform()->SetPosition({0, 0, 10});
    ai->attackTarget = enemy->transform();
    Gun* gun = MakeGun("Rifle", 1, troop->transform());
    gun->Shoot();
    Vector3 f = gun->aimPoint->Forward();
    // The aim point is at the origin and aims at (0, 1, 10), a vector of length sqrt(1 + 100).
    // Shoot turns it within the call, so no step is needed.
    EXPECT_NEAR(f.y, 1.0f / std::sqrt(101.0f), 1e-4);
    EXPECT_NEAR(f.z, 10.0f / std::sqrt(101.0f), 1e-4);
}

// The recorder keeps every play in order, so each case checks the next index and the last one
// checks that the count stays at three.
TEST_F(GunTest, ShotSoundCases) {
    NullAudioBackend* recorder = engine.Get<Audio>().Recorder();
    std::string error;
    auto clip = Assets::Get<AudioClip>("sounds/shot.wav", &error);
    ASSERT_TRUE(clip) << error;
    // 1: the gun's own source, at a pitch from 0.8 to 1.2.
    Gun* own = MakeGun("Rifle");
    own->gameObject()->AddComponent<AudioSource>()->clip = clip;
    own->Shoot();
    ASSERT_EQ(recorder->Plays().size(), 1u);
    EXPECT_TRUE(recorder->Plays()[0].oneShot);
    EXPECT_GE(recorder->Plays()[0].pitch, 0.8f);
    EXPECT_LE(recorder->Plays()[0].pitch, 1.2f);
    // 2: a source and AIanimEvents above the gun: the events of the nearest source's object.
    GameObject* model = engine.CreateObject("Model");
    // This source has no clip of its own, so the sound can only come from the events component
    // beside it.
    model->AddComponent<AudioSource>();
    model->AddComponent<AIanimEvents>()->fire = clip;
    Gun* held = MakeGun("Rifle", 1, model->transform());
    held->Shoot();
    ASSERT_EQ(recorder->Plays().size(), 2u);
    EXPECT_EQ(recorder->Plays()[1].source, "Model");
    // 3: a troop with the source on its model below it.
    GameObject* troop = engine.CreateObject("Troop");
    troop->AddComponent<AI>();
    // The body is beside the gun, not above it, so its source is reached by going up to the troop
    // and down again.
    GameObject* body = engine.CreateObject("Body", troop->transform());
    body->AddComponent<AudioSource>();
    body->AddComponent<AIanimEvents>()->fire = clip;
    Gun* troopGun = MakeGun("Rifle", 1, troop->transform());
    troopGun->Shoot();
    ASSERT_EQ(recorder->Plays().size(), 3u);
    EXPECT_EQ(recorder->Plays()[2].source, "Body");
    // 4: silent.
    MakeGun("Rifle")->Shoot();
    EXPECT_EQ(recorder->Plays().size(), 3u);
}

// The reserve is kept between 0 and 180: 170 + 50 stops at 180, and 180 - 500 stops at 0. Removing
// an object that is not in the list leaves the list alone, and destroying the first entry moves
// the second to the front.
TEST_F(GunTest, AddAmmoClampsAndTheListOperationsAreSafe) {
    Gun* gun = MakeGun("Rifle");
    gun->totalBulletsLeft = 170;
    gun->AddAmmo(50);
    EXPECT_EQ(gun->totalBulletsLeft, 180);
    gun->AddAmmo(-500);
    EXPECT_EQ(gun->totalBulletsLeft, 0);
    gun->DestroyFirstInList();  // empty: nothing
    GameObject* a = engine.CreateObject("CaseA");
    GameObject* b = engine.CreateObject("CaseB");
    gun->AddToList(a);
    gun->AddToList(b);
    gun->RemoveFromList(engine.CreateObject("Other"));
    gun->DestroyFirstInList();
    EXPECT_TRUE(a->DestroyPending());
    ASSERT_EQ(gun->shellsSpawned.size(), 1u);
    EXPECT_EQ(gun->shellsSpawned[0].Get(), b);
}

TEST_F(GunTest, MuzzleFlashAndSpentCase) {
    Gun* gun = MakeGun("M1 Garand");
    GameObject* eject = engine.CreateObject("Eject", gun->transform());
    gun->shellEjectionPoint = eject->transform();
    gun->shell = test::TemplateFromText(R"({ "objects": [ { "id": 1, "name": "Case", "scale": [2, 2, 2] } ] })");
    gun->muzzleFlash = test::Marker("Flash");
    // The case's authored scale is 2 and the gun's is 3, so a local scale of one shows the reset
    // and not an inherited or kept value.
    gun->transform()->SetLocalScale({3, 3, 3});
    gun->Shoot();
    GameObject* flash = nullptr;
    GameObject* shellCase = nullptr;
    for (GameObject* g : engine.Objects()) {
        if (g->Name() == "Flash") flash = g;
        if (g->Name() == "Case") shellCase = g;
    }
    ASSERT_TRUE(flash && shellCase);
    EXPECT_EQ(flash->transform()->Parent(), gun->firePoints[0].Get());
    // The case hangs under the gun itself, not under the ejection point, while the flash hangs
    // under the fire point.
    EXPECT_EQ(shellCase->transform()->Parent(), gun->transform());
    EXPECT_EQ(shellCase->transform()->LocalScale(), Vector3::One());  // reset for the Garand
}

}  // namespace
}  // namespace bh
