#include "player/player_tank.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "combat/gun.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "player/fade.h"
#include "player/stick.h"

namespace bh {

namespace {
constexpr float kFall = -8.4f;       // constant fall in the hull's own down direction, units per second
constexpr float kTurnStep = 0.125f;  // degrees of hull yaw per frame per unit of moveSpeed at full deflection
constexpr float kStickIdle = -500;   // stick positions after a release (off-screen)
}  // namespace

BH_REGISTER(PlayerTank)
void PlayerTank::Reflect(TypeBuilder<PlayerTank>& t) {
    t.Field("healthMat", &PlayerTank::healthMat);
    t.Field("HpPercent", &PlayerTank::HpPercent);
    t.Private("alphaCutoff", &PlayerTank::alphaCutoff);
    t.Field("moveSpeed", &PlayerTank::moveSpeed);
    t.Field("upDownRange", &PlayerTank::upDownRange);
    t.Private("firstPointAim", &PlayerTank::firstPointAim);
    t.Private("secondPointAim", &PlayerTank::secondPointAim);
    t.Private("firstPointMove", &PlayerTank::firstPointMove);
    t.Private("secondPointMove", &PlayerTank::secondPointMove);
    t.Field("xAngleTank", &PlayerTank::xAngleTank);
    t.Field("xAngleTurret", &PlayerTank::xAngleTurret);
    t.Field("yAngle", &PlayerTank::yAngle);
    t.Private("xAngTemp", &PlayerTank::xAngTemp);
    t.Private("yAngTemp", &PlayerTank::yAngTemp);
    t.Field("skin", &PlayerTank::skin);
    t.Private("xMovePos", &PlayerTank::xMovePos);
    t.Private("yMovePos", &PlayerTank::yMovePos);
    t.Private("xMovePosTemp", &PlayerTank::xMovePosTemp);
    t.Private("yMovePosTemp", &PlayerTank::yMovePosTemp);
    t.Private("analogueSize", &PlayerTank::analogueSize);
    t.Private("miniAnalogueSize", &PlayerTank::miniAnalogueSize);
    t.Private("forwardSpeed", &PlayerTank::forwardSpeed);
    t.Private("motion", &PlayerTank::motion);
    t.Private("attackRect", &PlayerTank::attackRect);
    t.Private("shooting", &PlayerTank::shooting);
    t.Field("currentGun", &PlayerTank::currentGun);
    t.Field("aimSensitivity", &PlayerTank::aimSensitivity);
    t.Field("cam", &PlayerTank::cam);
    t.Private("xMovPercent", &PlayerTank::xMovPercent);
    t.Private("yMovePercent", &PlayerTank::yMovePercent);
    t.Method("TakeDamage", &PlayerTank::TakeDamage);
    t.Method("Die", &PlayerTank::Die);
    t.Method("Respawn", &PlayerTank::Respawn);
    t.Method("AdjustLengthHP", &PlayerTank::AdjustLengthHP);
    t.Method("Shoot", &PlayerTank::Shoot);
}

void PlayerTank::OnCreate() {
    health = maxHealth;
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    // A square in the bottom-right corner; its y is measured in W-based steps too.
    attackRect = Rect(static_cast<float>(W - W / 40 - W / 8), static_cast<float>(H - W / 8), static_cast<float>(W / 8),
                      static_cast<float>(W / 8));
    analogueSize = static_cast<float>(H / 5);
    miniAnalogueSize = analogueSize * 0.75f;
    AdjustLengthHP();
    BindKeys();
}

void PlayerTank::BindKeys() {
    // Desktop play: the fire key presses the fire button where a thumb would, and the stick keys
    // hold a thumb on the left half.
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    Input* input = engine().Find<Input>();
    if (!input) return;
    input->SetKeyTouch(
        "Space", {attackRect.x + attackRect.width / 2, static_cast<float>(H) - (attackRect.y + attackRect.height / 2)});
    input->SetKeyStick({static_cast<float>(W / 8), static_cast<float>(H / 4)}, analogueSize * 0.5f);
}

void PlayerTank::OnDestroyed() {
    if (Input* input = engine().Find<Input>()) input->ClearKeyTouches();
}

void PlayerTank::OnFrame() {
    if (dead) return;
    if (shooting) Shoot();

    // While paused the fingers belong to the pause menu: no steering, driving or turret turning.
    if (engine().TimeScale() > 0) TouchPass();

    motion = transform()->Rotation() * Vector3{0, kFall, forwardSpeed};
    if (auto* mover = gameObject()->GetComponent<CharacterMover>(); mover && mover->Enabled())
        mover->Move(motion * engine().DeltaTime());
    transform()->SetLocalRotation(Quaternion::Euler(0, xAngleTank, 0));
    yAngle = std::clamp(yAngle, -upDownRange, upDownRange);
    if (Transform* c = cam.Get()) c->SetLocalRotation(Quaternion::Euler(yAngle, xAngleTurret, 0));
}

void PlayerTank::ResetStick() {
    forwardSpeed = 0;
    xMovePos = yMovePos = xMovePosTemp = yMovePosTemp = kStickIdle;
}

void PlayerTank::TouchPass() {
    Input* input = engine().Find<Input>();
    if (!input) return;
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    const float half = static_cast<float>(W / 2);
    bool leftTouch = false;
    for (const Touch& t : input->Touches()) {
        const float x = t.position.x, y = t.position.y;
        const bool right = x > half, left = x < half;
        if (left) leftTouch = true;
        if (t.phase == TouchPhase::Began && right) {
            // A look drag starts, or another finger takes it over from where it lands.
            firstPointAim = {x, y, 0};
            xAngTemp = xAngleTurret;
            yAngTemp = yAngle;
        } else if (t.phase == TouchPhase::Moved && right) {
            secondPointAim = {x, y, 0};
            xAngleTurret = xAngTemp + (x - firstPointAim.x) * aimSensitivity / static_cast<float>(W);
            yAngle = yAngTemp + (y - firstPointAim.y) * (aimSensitivity * -0.5f) / static_cast<float>(H);
        } else if (t.phase == TouchPhase::Began && left) {
            stick::Land(*this, x, y, static_cast<float>(H));
        } else if (left && xMovePosTemp > 0) {
            stick::Follow(*this, x, y);
            // A fixed step each frame the thumb is down, moving or not.
            xAngleTank += stick::PastDeadZone(xMovPercent) * moveSpeed * kTurnStep;
            forwardSpeed = stick::PastDeadZone(yMovePercent) * moveSpeed;
        }
        // A cancelled stick touch (a system gesture, a notification) ends the stick as a lift
        // does, so the tank never drives on with no finger down.
        if ((t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) && left) ResetStick();
    }
    // No thumb on the left half: the stick is idle.
    if (!leftTouch) ResetStick();
}

// ---------------------------------------------------------------- the GUI pass

void PlayerTank::OnGui() {
    GUI::SetDepth(1);
    GUI::SetSkin(skin);
    if (moveSpeed > 0) {
        GUI::Box(
            Rect(xMovePosTemp - analogueSize * 0.5f, yMovePosTemp - analogueSize * 0.5f, analogueSize, analogueSize),
            {}, "AnalogBackground");
        GUI::Box(Rect(xMovePos - miniAnalogueSize * 0.5f, yMovePos - miniAnalogueSize * 0.5f, miniAnalogueSize,
                      miniAnalogueSize),
                 {}, "AnalogStick");
    }
    GUI::Button(attackRect, {}, "Fire");  // firing follows the touch tests; the click does nothing
    if (GUI::IsFirstPassOfFrame()) FireTouchTests();
}

void PlayerTank::FireTouchTests() {
    Input* input = engine().Find<Input>();
    if (!input) return;
    // The frame's touch events in order: a tap that lands and lifts within one frame still
    // presses the button.
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    const Rect fire = GUI::ToTouchRect(attackRect);
    const Rect rightHalf(static_cast<float>(W / 2), 0, static_cast<float>(W / 2), static_cast<float>(H));
    const bool paused = engine().TimeScale() <= 0;
    for (const TouchEvent& t : input->FrameEvents()) {
        // A finger landing on the pause menu presses no fire; a lift still stops it.
        if (t.phase == TouchPhase::Began && !paused && fire.Contains(t.position)) shooting = true;
        if (t.phase == TouchPhase::Ended && rightHalf.Contains(t.position)) shooting = false;
    }
}

// ---------------------------------------------------------------- damage, death and respawn

void PlayerTank::TakeDamage(float dmg) {
    health -= dmg;
    if (health <= 0) {
        health = 0;
        Die();
    }
    AdjustLengthHP();
}

void PlayerTank::Die() {
    dead = true;
    // A fire held at death must not go on by itself after "Continue".
    shooting = false;
    gameObject()->SetTag("Untagged");
    if (deathPrefab) engine().Spawn(deathPrefab, transform()->Position(), transform()->Rotation());
    SetRenderers(false);
    StartRoutine(Fade::FadeAudio(0, 0.5f));
    StartRoutine(Fade::FadeScreen(1, 0.5f));
}

void PlayerTank::Respawn() {
    Log::Info("Fuck");
    StartRoutine(Fade::FadeScreen(0, 0.5f));
    StartRoutine(Fade::FadeAudio(1, 0.5f));
    health = maxHealth + maxHealth * 0.25f;
    SetRenderers(true);
    gameObject()->SetTag("Ally");
    dead = false;
    AdjustLengthHP();
}

void PlayerTank::SetRenderers(bool on) {
    std::vector<Renderer*> renderers;
    gameObject()->GetComponentsInChildren<Renderer>(renderers, true);
    for (Renderer* r : renderers) r->SetEnabled(on);
}

void PlayerTank::AdjustLengthHP() {
    HpPercent = health / maxHealth;
    alphaCutoff = 1 - HpPercent;
    if (std::isnan(alphaCutoff)) alphaCutoff = 1;  // maxHealth 0 with no health: an empty bar
    alphaCutoff = std::clamp(alphaCutoff, 0.001f, 1.0f);
    if (Material* m = healthMat.Get()) m->SetFloat(Material::kCutoff, alphaCutoff);
}

void PlayerTank::Shoot() {
    if (Gun* g = currentGun.Get()) g->Shoot();
}

}  // namespace bh
