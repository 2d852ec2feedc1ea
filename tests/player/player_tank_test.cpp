// The player's tank through its real template: the stick drives and steers the hull, the look
// drag turns the turret and tilts the gun camera, the fire button holds the cannon, and death
// brings up the level's death menu at once, whose "Continue" respawns the tank.
#include "player/player_tank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "frontend/pause.h"
#include "main/runner.h"
#include "mission/fade_gui.h"
#include "mission/objective.h"
#include "platform/app/sdl/sdl_input.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"
#include "player_test_util.h"
#include "troops/ai.h"
#include "troops/movement.h"
#include "troops/tank_turret.h"

namespace bh {
namespace {

class TankTest : public test::PlayerTest {
protected:
    // A floor, then the tank template at the origin facing +z.
    PlayerTank* SpawnTank(int width = 1920, int height = 1080) {
        engine.SetScreenSize(width, height);
        AddStandardServices(engine);
        GameObject* floor = engine.CreateObject("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->transform()->SetLocalScale({200, 1, 200});
        floor->AddComponent<BoxCollider>();
        GameObject* t = engine.Spawn(test::LoadStored("templates/player/tank.json"), {0, 0.05f, 0});
        EXPECT_TRUE(t);
        tank = t ? t->GetComponent<PlayerTank>() : nullptr;
        EXPECT_TRUE(tank);
        return tank;
    }
    // The stick's half travel in pixels.
    float Reach() const { return tank->analogueSize * 0.5f; }
    // Puts the stick base at (300, 300) and holds the knob at deflection (dx, dy) of its reach.
    void Hold(float dx, float dy) {
        Began(1, 300, 300);
        Moved(1, 300 + dx * Reach(), 300 + dy * Reach());
    }
    int VisibleRenderers() {
        std::vector<Renderer*> all;
        tank->gameObject()->GetComponentsInChildren<Renderer>(all, true);
        int on = 0;
        for (Renderer* r : all) on += r->Enabled() ? 1 : 0;
        return on;
    }

    PlayerTank* tank = nullptr;
};

TEST_F(TankTest, CreationSetsTheFireButtonAndStickSizesAt1920x1080) {
    SpawnTank();
    Step();
    // (W - W/40 - W/8, H - W/8, W/8, W/8): 1920 - 48 - 240, 1080 - 240.
    EXPECT_EQ(tank->attackRect, Rect(1632, 840, 240, 240));
    EXPECT_FLOAT_EQ(tank->analogueSize, 216);
    EXPECT_FLOAT_EQ(tank->miniAnalogueSize, 162);
    EXPECT_EQ(tank->health, tank->maxHealth);
    ASSERT_TRUE(Drawn("Fire"));
    EXPECT_EQ(Drawn("Fire")->rect, Rect(1632, 840, 240, 240));
    EXPECT_NEAR(tank->healthMat->GetFloat("_Cutoff"), 0.001f, 1e-6f);  // full
}

TEST_F(TankTest, FullRightTurnsTheHullAFixedStepEveryFrameWhateverTheFrameRate) {
    SpawnTank();
    const float step = tank->moveSpeed * 0.125f;
    Hold(1, 0);  // the knob is pinned right from this frame on
    const float start = tank->xAngleTank;
    Step(10);  // the thumb stays down without moving: still a step each frame
    EXPECT_NEAR(tank->xAngleTank - start, 10 * step, 1e-4f);
    EXPECT_FLOAT_EQ(tank->forwardSpeed, 0);
    EXPECT_NEAR(tank->transform()->LocalEulerAngles().y, tank->xAngleTank, 1e-3f);

    // At 120 frames a second, one second turns twice as far as at 60.
    const float before = tank->xAngleTank;
    for (int i = 0; i < 120; ++i) engine.Step(test::kFrame / 2);
    const float at120 = tank->xAngleTank - before;
    const float mid = tank->xAngleTank;
    Step(60);
    EXPECT_NEAR(at120, 2 * (tank->xAngleTank - mid), 1e-2f);
}

TEST_F(TankTest, StickDeflectionDrivesAndSteersOutsideTheDeadZone) {
    SpawnTank(1280, 800);  // half travel 80 pixels: 16 pixels is exactly 0.2
    const float s = tank->moveSpeed;
    struct Row {
        float dx, dy;         // pixels
        float turn, forward;  // degrees a frame, units a second
    } rows[] = {
        {16, 0, 0, 0},
        {0, 16, 0, 0},
        {-16, -16, 0, 0},
        {40, 0, 0.5f * s * 0.125f, 0},
        {0, -40, 0, -0.5f * s},
        {200, 200, s * 0.125f, s},  // pinned in a corner: full speed and full turn at once
        {-200, -200, -s * 0.125f, -s},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.dx << ", " << r.dy);
        Began(1, 300, 300);
        Moved(1, 300 + r.dx, 300 + r.dy);
        const float before = tank->xAngleTank;
        Step();
        EXPECT_NEAR(tank->xAngleTank - before, r.turn, 1e-4f);
        EXPECT_FLOAT_EQ(tank->forwardSpeed, r.forward);
        Ended(1, 300 + r.dx, 300 + r.dy);
        EXPECT_FLOAT_EQ(tank->forwardSpeed, 0);
    }
}

TEST_F(TankTest, DrivingMovesAlongTheHullWithAConstantFall) {
    SpawnTank();
    tank->xAngleTank = 90;  // facing +x
    Step(30);               // settle on the floor
    const Vector3 start = tank->transform()->Position();
    Hold(0, 1);
    Step(59);
    const Vector3 moved = tank->transform()->Position() - start;
    EXPECT_NEAR(moved.x, tank->moveSpeed, 0.4f);  // about a second at full speed along +x
    EXPECT_NEAR(moved.z, 0, 0.05f);
    EXPECT_NEAR(tank->motion.y, -8.4f, 1e-3f);
    EXPECT_TRUE(tank->gameObject()->GetComponent<CharacterMover>()->IsGrounded());
}

TEST_F(TankTest, LookDragTurnsTheTurretRelativeToTheHullAndPitchesWithinTheRange) {
    SpawnTank();
    Transform* cam = tank->cam.Get();
    ASSERT_TRUE(cam);
    Began(2, 1000, 100);
    Moved(2, 1000 + 1920 * 0.25f, 100);  // a quarter of the width: a quarter of aimSensitivity
    EXPECT_NEAR(tank->xAngleTurret, 60, 1e-3f);
    EXPECT_NEAR(cam->LocalEulerAngles().y, 60, 1e-3f);
    Moved(2, 1000 + 1920 * 0.25f, 100 + 1080 * 0.05f);  // up a twentieth: lifts by 6 degrees
    EXPECT_NEAR(tank->yAngle, -6, 1e-3f);
    Moved(2, 1000 + 1920 * 0.25f, 1070);  // far up: held at the limit
    EXPECT_FLOAT_EQ(tank->yAngle, -tank->upDownRange);
    EXPECT_NEAR(cam->LocalEulerAngles().x, 360 - tank->upDownRange, 1e-3f);
    Ended(2, 1480, 1070);

    // The turret keeps its yaw relative to the hull while the hull turns.
    Hold(1, 0);
    Step(5);
    EXPECT_GT(tank->xAngleTank, 0);
    EXPECT_NEAR(cam->LocalEulerAngles().y, 60, 1e-3f);
    EXPECT_NEAR(cam->EulerAngles().y, tank->xAngleTank + 60, 1e-2f);
}

TEST_F(TankTest, AFingerOnTheFireButtonFiresAndAlsoStartsALookDrag) {
    SpawnTank();
    Step();
    Gun* gun = tank->currentGun.Get();
    ASSERT_TRUE(gun);
    const int mag = gun->currentAmmoInMag;
    const Vector2 fire = Centre(tank->attackRect);
    Began(3, fire.x, fire.y);
    EXPECT_TRUE(tank->shooting);
    EXPECT_FLOAT_EQ(tank->firstPointAim.x, fire.x);  // the look drag began there too
    Moved(3, fire.x - 192, fire.y);
    EXPECT_NEAR(tank->xAngleTurret, -24, 1e-3f);
    Step(5);
    EXPECT_EQ(gun->currentAmmoInMag, mag - 1);  // the cannon's own rate limits it to one shell
    // Lifting another finger anywhere on the right half stops the fire.
    Began(4, 1200, 700);
    Ended(4, 1200, 700);
    EXPECT_FALSE(tank->shooting);
}

TEST_F(TankTest, AShellBlowsUpWhereItHitsAndTheBlastHurtsTheEnemiesNearIt) {
    SpawnTank();
    auto target = [&](const char* name, Vector3 at, const char* tag = "Enemy") {
        GameObject* g = engine.CreateObject(name);
        g->SetTag(tag);
        g->transform()->SetPosition(at);
        g->AddComponent<BoxCollider>()->size = {1, 4, 1};
        auto* e = g->AddComponent<Entity>();
        e->maxHealth = e->health = 100;
        return e;
    };
    Entity* hit = target("Hit", {0, 2, 16});
    Entity* near = target("Near", {2.5f, 2, 16.5f});
    Entity* far = target("Far", {9, 2, 16});
    Entity* friend_ = target("Friend", {-2.5f, 2, 16.5f}, "Ally");  // the tank's side
    Step(2);
    tank->Shoot();
    for (int i = 0; i < 60 && hit->health == 100; ++i) Step();
    Step(2);
    EXPECT_EQ(test::CountNamed(engine, "Tank Blast"), 1);
    test::StepSeconds(engine, 0.3);
    EXPECT_FLOAT_EQ(hit->health, 100 - 12 - 6) << "the shell, then its blast";
    EXPECT_FLOAT_EQ(near->health, 100 - 6) << "the blast's splash";
    EXPECT_FLOAT_EQ(far->health, 100);
    EXPECT_FLOAT_EQ(friend_->health, 100);
    EXPECT_EQ(tank->health, tank->maxHealth);
    test::StepSeconds(engine, 0.5);
    EXPECT_EQ(test::CountNamed(engine, "Tank Blast"), 0);
}

TEST_F(TankTest, ACancelledStickTouchStopsTheTank) {
    SpawnTank();
    Step(30);
    Hold(0, 1);
    EXPECT_FLOAT_EQ(tank->forwardSpeed, tank->moveSpeed);
    Touch(1, TouchPhase::Cancelled, 300, 300 + Reach());
    Step();
    EXPECT_FLOAT_EQ(tank->forwardSpeed, 0);
    EXPECT_FLOAT_EQ(tank->xMovePosTemp, -500);
    const Vector3 at = tank->transform()->Position();
    Step(30);
    EXPECT_NEAR((tank->transform()->Position() - at).z, 0, 1e-3f);
}

TEST_F(TankTest, WhilePausedTheFingersNeitherSteerNorTurnNorFire) {
    SpawnTank();
    Step();
    engine.SetTimeScale(0);
    Began(1, 300, 300);
    Moved(1, 300 + 3 * Reach(), 300);
    Step(5);
    EXPECT_FLOAT_EQ(tank->xAngleTank, 0);
    Began(2, 1200, 500);
    Moved(2, 1600, 900);
    EXPECT_FLOAT_EQ(tank->xAngleTurret, 0);
    EXPECT_FLOAT_EQ(tank->yAngle, 0);
    const Vector2 fire = Centre(tank->attackRect);
    Began(3, fire.x, fire.y);
    EXPECT_FALSE(tank->shooting);
    engine.SetTimeScale(1);
}

// The real pause menu: it hands the stored sensitivity to the tank, and its button freezes the
// game so the fingers on its menu neither turn the turret nor steer.
TEST_F(TankTest, ThePauseMenuSetsTheSensitivityAndItsFingersMoveNothing) {
    Prefs::SetFloat("Sensitivity", 480);
    SpawnTank();
    auto* pause = engine.CreateObject("Pause")->AddComponent<Pause>();
    Step(2);
    EXPECT_FLOAT_EQ(tank->aimSensitivity, 480);
    test::Tap(engine, 960, 54, 5);  // the pause button, top centre
    ASSERT_TRUE(pause->Paused());
    EXPECT_EQ(engine.TimeScale(), 0.0f);
    Began(1, 300, 300);
    Moved(1, 300 + 2 * Reach(), 300);
    Began(2, 1200, 500);
    Moved(2, 1500, 700);
    Step(3);
    EXPECT_FLOAT_EQ(tank->xAngleTank, 0);
    EXPECT_FLOAT_EQ(tank->xAngleTurret, 0);
    Ended(1, 300 + 2 * Reach(), 300);
    Ended(2, 1500, 700);
    test::Tap(engine, 960, 54, 6);
    EXPECT_FALSE(pause->Paused());
    Began(2, 1200, 500);
    Moved(2, 1200 + 192, 500);
    EXPECT_NEAR(tank->xAngleTurret, 48, 1e-3f);  // 192 of 1920 at 480
}

TEST_F(TankTest, WithMoveSpeedZeroNoStickIsDrawnNothingDrivesAndTheTurretTurns) {
    SpawnTank();
    tank->moveSpeed = 0;
    Step(30);
    const Vector3 at = tank->transform()->Position();
    Hold(1, 1);
    Step(10);
    EXPECT_FALSE(Drawn("AnalogBackground"));
    EXPECT_FALSE(Drawn("AnalogStick"));
    EXPECT_TRUE(Drawn("Fire"));
    EXPECT_FLOAT_EQ(tank->xAngleTank, 0);
    EXPECT_NEAR((tank->transform()->Position() - at).z, 0, 1e-3f);
    Began(2, 1000, 500);
    Moved(2, 1192, 500);
    EXPECT_NEAR(tank->xAngleTurret, 24, 1e-3f);
}

// Desktop play: the keys hold a thumb on the stick and press the fire button.
TEST_F(TankTest, KeysDriveSteerAndFireTheTank) {
    SdlInputTranslator translator{AddStandardServices(engine).input};
    translator.SetWindowSize(1920, 1080, 1920, 1080);
    SpawnTank();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            translator.Update();
            Step();
        }
    };
    auto key = [&](Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        translator.Handle(e);
    };
    frames(2);
    key(SDL_KEYDOWN, SDLK_w);
    frames(31);
    EXPECT_FLOAT_EQ(tank->forwardSpeed, tank->moveSpeed);
    key(SDL_KEYDOWN, SDLK_d);
    const float before = tank->xAngleTank;
    frames(10);
    EXPECT_GT(tank->xAngleTank, before);
    key(SDL_KEYUP, SDLK_d);
    key(SDL_KEYUP, SDLK_w);
    frames(2);
    EXPECT_FLOAT_EQ(tank->forwardSpeed, 0);
    key(SDL_KEYDOWN, SDLK_SPACE);
    frames(1);
    EXPECT_TRUE(tank->shooting);
    key(SDL_KEYUP, SDLK_SPACE);
    frames(1);
    EXPECT_FALSE(tank->shooting);
}

class TankDeathTest : public TankTest {
protected:
    void SetUp() override {
        TankTest::SetUp();
        SceneRegistry::Load();
        SpawnTank();
        Step();
        fade = tank->gameObject()->GetComponentInChildren<FadeGUI>();
        ASSERT_TRUE(fade);
        test::StepSeconds(engine, 0.7);  // past the level's fade-in
    }
    int Wrecks() { return test::CountNamed(engine, "Tank Wreck"); }
    FadeGUI* fade = nullptr;
};

TEST_F(TankDeathTest, DeathShowsTheMenuAtOnceAndContinueBringsTheTankBackFull) {
    EXPECT_EQ(fade->pT.Get(), tank);
    tank->maxHealth = tank->health = 10;
    const int drawn = VisibleRenderers();
    ASSERT_GT(drawn, 0);
    tank->shooting = true;
    tank->TakeDamage(4);
    EXPECT_FALSE(tank->dead);
    EXPECT_NEAR(tank->healthMat->GetFloat("_Cutoff"), 0.4f, 1e-5f);
    tank->TakeDamage(7);
    EXPECT_TRUE(tank->dead);
    EXPECT_EQ(tank->health, 0.0f);
    EXPECT_FALSE(tank->shooting);
    EXPECT_TRUE(tank->gameObject()->CompareTag("Untagged"));
    EXPECT_EQ(VisibleRenderers(), 0);
    EXPECT_FLOAT_EQ(tank->healthMat->GetFloat("_Cutoff"), 1);
    Step();
    EXPECT_EQ(Wrecks(), 1);
    EXPECT_TRUE(Drawn("Continue")) << "the death menu waits for nothing";
    EXPECT_LT(Fade::alphaVal, 1.0f);

    // Each hit on the dead tank dies again: one more wreck.
    tank->TakeDamage(1);
    Step();
    EXPECT_EQ(Wrecks(), 2);

    test::StepSeconds(engine, 0.6);
    EXPECT_EQ(Fade::alphaVal, 1.0f);
    const Vector3 at = tank->transform()->Position();
    const GuiDrawCommand* cont = Drawn("Continue");
    ASSERT_TRUE(cont);
    test::Tap(engine, cont->rect.x + cont->rect.width / 2, cont->rect.y + cont->rect.height / 2, 9);
    EXPECT_FALSE(tank->dead);
    EXPECT_EQ(tank->health, 12.5f);
    EXPECT_FLOAT_EQ(tank->HpPercent, 1.25f);
    EXPECT_NEAR(tank->healthMat->GetFloat("_Cutoff"), 0.001f, 1e-6f);  // the bar is full
    EXPECT_TRUE(tank->gameObject()->CompareTag("Ally"));
    EXPECT_EQ(VisibleRenderers(), drawn);
    EXPECT_TRUE(Log::Contains("Fuck"));
    EXPECT_EQ(fade->Lives(), 2);
    EXPECT_NEAR((tank->transform()->Position() - at).x, 0, 1e-3f);  // back where it was destroyed
    test::StepSeconds(engine, 0.6);
    EXPECT_EQ(Fade::alphaVal, 0.0f);
    EXPECT_FALSE(Drawn("Continue"));
    EXPECT_FALSE(tank->shooting);
}

TEST_F(TankDeathTest, EnemiesTargetTheTankWhileAllyAndLeaveItWhileDestroyed) {
    tank->maxHealth = tank->health = 10000;  // survives the fire of this test
    GameObject* rifleman = engine.Spawn(test::LoadStored("templates/troops/enemy_rifleman.json"), {0, 0, 20},
                                        Quaternion::Euler(0, 180, 0));
    GameObject* vehicle = engine.Spawn(test::LoadStored("templates/troops/enemy_vehicle.json"), {15, 0, 30},
                                       Quaternion::Euler(0, 180, 0));
    ASSERT_TRUE(rifleman && vehicle);
    // A farther "Ally" for the vehicle to turn to once the tank is gone: a mover that finds no
    // target keeps hunting the last one.
    engine.Spawn(test::Marker("Ally Post", "Ally"), {60, 0, 60});
    AI* troop = rifleman->GetComponent<AI>();
    TankTurret* turret = vehicle->GetComponentInChildren<TankTurret>();
    ASSERT_TRUE(troop && turret);
    test::StepSeconds(engine, 3);
    EXPECT_EQ(troop->attackTarget.Get(), tank->transform());
    EXPECT_EQ(turret->attackTarget.Get(), tank->transform());
    EXPECT_LT(tank->health, 10000.0f) << "the enemies' fire hurts the tank";

    tank->Die();
    test::StepSeconds(engine, 3);
    EXPECT_NE(troop->attackTarget.Get(), tank->transform());
    EXPECT_NE(turret->attackTarget.Get(), tank->transform());
    tank->Respawn();
    test::StepSeconds(engine, 3);
    EXPECT_EQ(troop->attackTarget.Get(), tank->transform());
    EXPECT_EQ(turret->attackTarget.Get(), tank->transform());
}

TEST_F(TankDeathTest, DrivingIntoAnObjectiveZoneEntersItForThePlayer) {
    GameObject* zone = engine.CreateObject("Zone");
    zone->transform()->SetPosition({0, 1.5f, 12});
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 3, 6};
    auto* objective = zone->AddComponent<Objective>();
    objective->orders = {"Take the bridge.", "Hold it."};
    Step();
    Hold(0, 1);
    test::StepSeconds(engine, 2.5);
    EXPECT_TRUE(objective->showing) << "the radio message shows for the tank";
}

// The real path: the range through the headless runner with its input script.
TEST(TankRange, TheInputScriptDrivesTurnsAndFiresTheTank) {
    Log::SetEcho(false);
    test::TempDir dir;
    const std::string snapshot = (dir.path() / "tank.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(
        RunHeadless({"Tank Range", "--seconds", "8", "--input",
                     std::string(BH_TEST_DIR) + "/../content/input/tank_range.json", "--quiet", "--snapshot", snapshot},
                    out, err),
        0)
        << err.str();
    std::ifstream in(snapshot);
    nlohmann::json doc = nlohmann::json::parse(in);
    const nlohmann::json* tankObject = nullptr;
    for (const auto& o : doc["objects"]) {
        if (o["name"] == "Player Tank") tankObject = &o;
    }
    ASSERT_TRUE(tankObject);
    EXPECT_EQ((*tankObject)["tag"], "Ally");
    EXPECT_GT((*tankObject)["world"]["position"][2].get<float>(), -30 + 15) << "drove north";
    for (const auto& c : (*tankObject)["components"])
        if (c["type"] == "PlayerTank") {
            // 200 px of 1920 at the pause menu's 480 (nothing stored)
            EXPECT_NEAR(c["fields"]["xAngleTurret"].get<float>(), 50, 1e-3);
            EXPECT_LT(c["fields"]["yAngle"].get<float>(), 0);  // lifted
        }
    bool fired = false;
    for (const auto& o : doc["objects"])
        for (const auto& c : o["components"])
            if (c["type"] == "Gun" && c["fields"]["ammoPerMag"] == 6 && c["fields"]["currentAmmoInMag"].get<int>() < 6)
                fired = true;  // the tank's cannon
    EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace bh
