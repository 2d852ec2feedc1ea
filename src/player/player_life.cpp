// The player's life: hits with the injury flash, the death with its camera roll and fade, the
// respawn from the death menu, and the victory camera sequence that ends in "LevelSelect".
#include <algorithm>
#include <cmath>

#include "ads/ads_shower.h"
#include "combat/gun.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"
#include "player/player_controller.h"

namespace bh {

namespace {
// Local euler angles of the camera in the victory sequence and the death roll.
constexpr Vector3 kFirstPose{-15.622f, 104.776f, -1.494f};
constexpr Vector3 kNeutralPose{0, 0, 0};
constexpr Vector3 kLastPose{-27.872f, 16.57f, 0};
constexpr Vector3 kDeathRoll{0, 0, -80};

// The signed difference b - a of two angles, in -180..180.
float ShortWay(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}
}  // namespace

void PlayerController::TakeDamage(float dmg) {
    health -= dmg;
    if (health <= 0) {
        health = 0;
        Die();
    }
    StopRoutine(co3);
    co3 = StartRoutine(Injury());
    AdjustLengthHP();
}

void PlayerController::Die() {
    if (!dead) StartRoutine(DeathBoi());
}

Routine PlayerController::DeathBoi() {
    dead = true;
    // A fire held at death must not go on by itself after a respawn.
    FireStop();
    if (Animator* body = bodyAnim.Get()) body->SetTrigger("Dead");
    if (Animator* hands = handAnim.Get()) hands->SetTrigger("Dead");
    co_await WaitSeconds{3};
    StartRoutine(Fade::FadeAudio(0, 0.5f));
    StartRoutine(Fade::FadeScreen(1, 0.5f));
}

Routine PlayerController::Injury() {
    StartRoutine(FadeScreen(1, 0.1f));
    co_await WaitSeconds{0.2};
    StartRoutine(FadeScreen(0, 0.8f));
}

Routine PlayerController::FadeScreen(float goal, float speed) {
    float elapsed = 0;
    float start = injuryOpac;
    for (;;) {
        if (elapsed < speed) {
            injuryOpac = start + std::min(elapsed / speed, 1.0f) * (goal - start);
            elapsed += engine().DeltaTime();
            co_await NextFrame{};
        } else {
            injuryOpac = goal;
            co_return;
        }
    }
}

void PlayerController::DeathRotate() { StartRoutine(DeathRotating()); }

Routine PlayerController::DeathRotating() {
    Transform* view = cam.Get();
    if (!view) co_return;
    float elapsed = 0;
    Vector3 start = view->LocalEulerAngles();
    // Each angle turns the short way: a camera looking up (pitch read back as 330) rolls over
    // 30 degrees, not 330.
    Vector3 turn{ShortWay(start.x, kDeathRoll.x), ShortWay(start.y, kDeathRoll.y), ShortWay(start.z, kDeathRoll.z)};
    for (;;) {
        if (!cam) co_return;
        if (elapsed < 0.5f) {
            float t = std::clamp(2 * elapsed, 0.0f, 1.0f);
            cam->SetLocalEulerAngles(start + turn * t);
            elapsed += engine().DeltaTime();
            co_await NextFrame{};
        } else {
            cam->SetLocalEulerAngles(kDeathRoll);
            co_return;
        }
    }
}

void PlayerController::Respawn() {
    StartRoutine(Fade::FadeScreen(0, 0.5f));
    StartRoutine(Fade::FadeAudio(1, 0.5f));
    if (Animator* body = bodyAnim.Get()) body->SetTrigger("Live");
    if (Animator* hands = handAnim.Get()) hands->SetTrigger("Live");
    health = maxHealth + maxHealth * 0.25f;
    if (Gun* g = currentGun.Get()) g->ReloadAmmo();
    dead = false;
    AdjustLengthHP();
}

void PlayerController::SetRotationStart() {
    finished = true;
    FireStop();  // the victory camera never fires
    if (cam) cam->SetLocalEulerAngles({0, 0, 0});
}

Routine PlayerController::RotateTo(Vector3 from, bool fromCamera, Vector3 to, float seconds) {
    if (fromCamera && cam) from = cam->LocalEulerAngles();
    float elapsed = 0;
    for (;;) {
        if (!cam) co_return;
        if (elapsed < seconds) {
            cam->SetLocalEulerAngles(Slerp(from, to, elapsed / seconds));
            elapsed += engine().DeltaTime();
            co_await NextFrame{};
        } else {
            cam->SetLocalEulerAngles(to);
            co_return;
        }
    }
}

void PlayerController::RotateFirst() { StartRoutine(RotateTo({}, true, kFirstPose, 0.5f)); }

void PlayerController::RotateSecond() { StartRoutine(RotateTo(kFirstPose, false, kNeutralPose, 0.6666667f)); }

void PlayerController::RotateThird() {
    if (VictoryScreen* screen = engine().FindFirst<VictoryScreen>()) screen->StartVictory(*this);
    StartRoutine(RotateTo(kNeutralPose, false, kLastPose, 0.75f));
}

void PlayerController::EndShit() { StartRoutine(EndShitting()); }

Routine PlayerController::EndShitting() {
    if (AdsShower* ads = engine().FindFirst<AdsShower>()) ads->ShowAd();
    StartRoutine(Fade::FadeAudio(0, 0.5f));
    StartRoutine(Fade::FadeScreen(1, 0.5f));
    co_await WaitSeconds{0.5};
    engine().SetTimeScale(1);  // a scene load never starts paused
    engine().Get<SceneManager>().LoadScene("LevelSelect");
}

}  // namespace bh
