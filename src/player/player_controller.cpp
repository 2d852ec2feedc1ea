/*
 * Turns touches into walking, looking, crouching, aiming and firing, and draws the HUD over the
 * result. OnFrame applies speed, held fire, touches, movement and view angles in that order, while
 * OnGui draws the buttons and tests the frame's touch events against their rectangles once per
 * frame. The two halves meet in shared state: the touch tests set crouched, aiming and shooting,
 * and OnFrame acts on them. A gun change is split as well: the weapon list stores an index and
 * triggers the hands, and SetGun later reads that index. OnCreate must run before the rest, since
 * it computes the rectangles and sizes used throughout.
 */
#include "player/player_controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "combat/gun.h"
#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/bool_prefs.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_manager.h"
#include "player/hand_anim_events.h"
#include "player/stick.h"

namespace bh {

namespace {

constexpr const char* kGunsToUse = "GunsToUse";
constexpr float kFall = -8.4f;      // constant fall, units per second
constexpr float kFovSpeed = 40;     // degrees of field of view per second
constexpr float kStickIdle = -500;  // stick positions after a release (off-screen)
const AnimParam kSpeedParam{"Speed"};
const AnimParam kCrouchedParam{"Crouched"};
const AnimParam kAimingParam{"Aiming"};
const AnimParam kFiringMachineParam{"FiringMachine"};
const AnimParam kFiringParam{"Firing"};
const AnimParam kChangeWeaponParam{"ChangeWeapon"};

// The names are compared exactly with the gun object's name, so renaming such an object turns it
// into a gun whose shots come from the firing clip.
bool IsAutomatic(const std::string& name) { return name == "Thompson" || name == "Jap Machine"; }

bool InsideRect(const Rect& r, Vector2 p) { return r.Contains(p); }

}  // namespace

BH_REGISTER(PlayerController)
void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    t.Field("healthMat", &PlayerController::healthMat);
    t.Field("HpPercent", &PlayerController::HpPercent);
    t.Field("alphaCutoff", &PlayerController::alphaCutoff);
    t.Field("cam", &PlayerController::cam);
    t.Field("bodyAnim", &PlayerController::bodyAnim);
    t.Field("handAnim", &PlayerController::handAnim);
    t.Field("moveSpeed", &PlayerController::moveSpeed);
    t.Field("startMoveSpeed", &PlayerController::startMoveSpeed);
    t.Field("upDownRange", &PlayerController::upDownRange);
    t.Field("leftClamp", &PlayerController::leftClamp);
    t.Field("rightClamp", &PlayerController::rightClamp);
    t.Field("crouched", &PlayerController::crouched);
    t.Field("aiming", &PlayerController::aiming);
    t.Field("firstPointAim", &PlayerController::firstPointAim);
    t.Field("secondPointAim", &PlayerController::secondPointAim);
    t.Field("firstPointMove", &PlayerController::firstPointMove);
    t.Field("secondPointMove", &PlayerController::secondPointMove);
    t.Field("xAngle", &PlayerController::xAngle);
    t.Field("yAngle", &PlayerController::yAngle);
    t.Field("xAngTemp", &PlayerController::xAngTemp);
    t.Field("yAngTemp", &PlayerController::yAngTemp);
    t.Field("skin", &PlayerController::skin);
    t.Field("xMovePos", &PlayerController::xMovePos);
    t.Field("yMovePos", &PlayerController::yMovePos);
    t.Field("xMovePosTemp", &PlayerController::xMovePosTemp);
    t.Field("yMovePosTemp", &PlayerController::yMovePosTemp);
    t.Field("analogueSize", &PlayerController::analogueSize);
    t.Field("miniAnalogueSize", &PlayerController::miniAnalogueSize);
    t.Field("forwardSpeed", &PlayerController::forwardSpeed);
    t.Field("sideSpeed", &PlayerController::sideSpeed);
    t.Field("motion", &PlayerController::motion);
    t.Field("shooting", &PlayerController::shooting);
    t.Field("aimSensitivity", &PlayerController::aimSensitivity);
    t.Field("attackRect", &PlayerController::attackRect);
    t.Field("aimRect", &PlayerController::aimRect);
    t.Field("crouchRect", &PlayerController::crouchRect);
    t.Field("currentGun", &PlayerController::currentGun);
    t.Field("xMovPercent", &PlayerController::xMovPercent);
    t.Field("yMovePercent", &PlayerController::yMovePercent);
    t.Field("finished", &PlayerController::finished);
    t.Field("possibleGuns", &PlayerController::possibleGuns);
    t.Field("gunsToUse", &PlayerController::gunsToUse);
    t.Field("gunSkin", &PlayerController::gunSkin);
    t.Field("showGuns", &PlayerController::showGuns);
    // Chosen by the weapon list only, never by scene data.
    t.Private("weaponToActivate", &PlayerController::weaponToActivate);
    t.Field("injury", &PlayerController::injury);
    t.Field("injuryOpac", &PlayerController::injuryOpac);
    t.Private("lookTouchId", &PlayerController::lookTouchId);
    t.Private("fireTouchId", &PlayerController::fireTouchId);
    t.Method("TakeDamage", &PlayerController::TakeDamage);
    t.Method("Die", &PlayerController::Die);
    t.Method("ChangeCamFOV", &PlayerController::ChangeCamFOV);
    t.Method("SetGun", &PlayerController::SetGun);
    t.Method("RemoveGun", &PlayerController::RemoveGun);
    t.Method("Shoot", &PlayerController::Shoot);
    t.Method("Reload", &PlayerController::Reload);
    t.Method("AdjustLengthHP", &PlayerController::AdjustLengthHP);
    t.Method("Respawn", &PlayerController::Respawn);
    t.Method("DeathRotate", &PlayerController::DeathRotate);
    t.Method("SetRotationStart", &PlayerController::SetRotationStart);
    t.Method("RotateFirst", &PlayerController::RotateFirst);
    t.Method("RotateSecond", &PlayerController::RotateSecond);
    t.Method("RotateThird", &PlayerController::RotateThird);
    t.Method("EndShit", &PlayerController::EndShit);
}

void PlayerController::OnCreate() {
    injuryOpac = 0;
    health = maxHealth;
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    analogueSize = static_cast<float>(H / 5);
    miniAnalogueSize = analogueSize * 0.75f;
    // A square in the bottom-right corner; its y is measured in W-based steps too.
    aimRect = Rect(static_cast<float>(W - W / 10 - W / 80), static_cast<float>(H - W / 10 - W / 80),
                   static_cast<float>(W / 10), static_cast<float>(W / 10));
    // The factor 1.2 leaves a gap of a fifth of a button. On a 1920 by 1080 screen the aim button
    // is 192 wide at (1704, 864), which puts crouch at x 1473.6 on its left and fire at y 633.6
    // above it.
    crouchRect = Rect(aimRect.x - 1.2f * aimRect.width, aimRect.y, aimRect.width, aimRect.height);
    attackRect = Rect(aimRect.x, aimRect.y - 1.2f * aimRect.height, aimRect.width, aimRect.height);
    // OnFrame overwrites moveSpeed every frame, so the scene's value has to be saved before the
    // first one.
    startMoveSpeed = moveSpeed;
    // Has to come last: the key touches are placed from the rectangles and the stick size computed
    // above.
    BindKeys();
}

void PlayerController::BindKeys() {
    // Desktop play: keys press the HUD's buttons where a thumb would, and the stick keys hold a
    // thumb on the left half.
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    // Rectangles count y downwards from the top and touches upwards from the bottom, so the
    // centre's y is flipped. With H 1080, a button 192 high at y 633.6 has its centre 729.6 from
    // the top, which becomes a touch at 350.4.
    auto centre = [H](Rect r) { return Vector2{r.x + r.width / 2, static_cast<float>(H) - (r.y + r.height / 2)}; };
    Input& input = engine().Get<Input>();
    input.SetKeyTouch("Space", centre(attackRect));
    input.SetKeyTouch("MouseRight", centre(aimRect));
    input.SetKeyTouch("C", centre(crouchRect));
    // This is the same rectangle DrawWeaponHud gives the "Drop Down" button. The two must be
    // changed together, or the key will press beside the button.
    input.SetKeyTouch("Q", centre(Rect(static_cast<float>(W - W / 10 - H / 40), static_cast<float>(H / 9 + H / 9),
                                       static_cast<float>(H / 20), static_cast<float>(H / 25))));
    // The point lies at an eighth of the width, on the left half, so TouchPass handles the keys
    // through the same stick branch as a real thumb.
    input.SetKeyStick({static_cast<float>(W / 8), static_cast<float>(H / 4)}, analogueSize * 0.5f);
}

void PlayerController::OnDestroyed() {
    // The input system is looked up with a null check because the player may be destroyed when
    // there is none left to clear.
    if (Input* input = engine().Find<Input>()) input->ClearKeyTouches();
}

void PlayerController::OnStart() {
    AdjustLengthHP();
    // One key for every level: entry i always means entry i of possibleGuns.
    std::vector<bool> stored = BoolPrefs::GetBoolArray(kGunsToUse);
    // An empty array counts as nothing stored, and the scene's own set becomes the starting one. A
    // stored set replaces the scene's as a whole, whatever its length, which is why the weapon
    // list checks its index against gunsToUse.
    if (stored.empty()) BoolPrefs::SetBoolArray(kGunsToUse, gunsToUse);
    else gunsToUse = std::move(stored);
}

void PlayerController::OnFrame() {
    if (dead) return;
    // Derived from startMoveSpeed so that the halving cannot build up from frame to frame.
    // Crouching and aiming together halve only once: 8 becomes 4, not 2. It must precede the touch
    // pass, which scales the stick by moveSpeed.
    moveSpeed = crouched || aiming ? startMoveSpeed * 0.5f : startMoveSpeed;
    if (shooting)
        if (Gun* g = currentGun.Get()) g->Shoot();
    if (finished) return;

    // While the game is paused the touches belong to the pause menu: its slider and buttons
    // straddle the screen's halves and must neither turn the view nor walk.
    if (engine().TimeScale() > 0) TouchPass();

    // The velocity is rebuilt from scratch each frame, so the fall never accelerates. The rotation
    // read here is still the previous frame's heading; the new one is set further down.
    motion = transform()->Rotation() * Vector3{sideSpeed, kFall, forwardSpeed};
    if (auto* mover = gameObject()->GetComponent<CharacterMover>(); mover && mover->Enabled())
        mover->Move(motion * engine().DeltaTime());
    // The vertical part is left out, since otherwise the constant fall would make a player
    // standing still read as moving at 8.4.
    if (Animator* hands = handAnim.Get())
        hands->SetFloat(kSpeedParam, std::sqrt(motion.x * motion.x + motion.z * motion.z));

    // A clamp of 0 means no limit, so a range that reaches down to 0 or below cannot be expressed.
    // With clamps 60 and 120, a yaw of 130 becomes 120.
    if (leftClamp > 0 && rightClamp > 0) {
        if (xAngle < leftClamp) xAngle = leftClamp;
        else if (xAngle > rightClamp) xAngle = rightClamp;
    }
    Quaternion heading = Quaternion::Euler(0, xAngle, 0);
    // Under a parent the heading is local, so a parent that turns carries the player round with
    // it.
    if (transform()->HasParent()) transform()->SetLocalRotation(heading);
    else transform()->SetRotation(heading);
    // The drag keeps counting from its starting angle, not from the clamped one. With a limit of
    // 60, a drag from 50 that asks for 75 shows 60, and the view leaves 60 only once the finger
    // has come back by more than 15 degrees' worth.
    yAngle = std::clamp(yAngle, -upDownRange, upDownRange);
    // Rewrites the camera's whole local rotation, roll included. The early returns for a dead or
    // finished player keep this line from undoing the death roll and the victory poses.
    if (Transform* c = cam.Get()) c->SetLocalRotation(Quaternion::Euler(yAngle, 0, 0));
}

// The position passed must be negative. It both moves the drawn stick out of sight and switches it
// off, because TouchPass follows a thumb only while xMovePosTemp is above 0.
void PlayerController::ResetStick(float offscreen) {
    forwardSpeed = sideSpeed = 0;
    xMovePos = yMovePos = xMovePosTemp = yMovePosTemp = offscreen;
}

void PlayerController::TouchPass() {
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    const float half = static_cast<float>(W / 2);
    const std::vector<Touch>& touches = engine().Get<Input>().Touches();
    for (const Touch& t : touches) {
        const float x = t.position.x, y = t.position.y;
        // A touch exactly on the middle line belongs to neither half, so it neither turns the view
        // nor moves the stick.
        const bool right = x > half, left = x < half;
        if (t.phase == TouchPhase::Began && right) {
            // A look drag starts, or another finger takes the drag over from where it lands.
            firstPointAim = {x, y, 0};
            // The angles at the start of the drag are kept so that each move is measured from
            // there. Without them, a new finger would make the view jump.
            xAngTemp = xAngle;
            yAngTemp = yAngle;
            lookTouchId = t.id;
        } else if (t.phase == TouchPhase::Moved && right) {
            if (t.id == lookTouchId) {
                secondPointAim = {x, y, 0};
                // With a sensitivity of 240 on a screen 1920 wide, dragging 480 pixels to the
                // right turns the player 480 * 240 / 1920 = 60 degrees.
                xAngle = xAngTemp + (x - firstPointAim.x) * aimSensitivity / static_cast<float>(W);
                // Pitch runs at half the rate and with the sign reversed, as touch y grows upwards
                // while positive pitch looks down. On a height of 1080, dragging up 270 pixels
                // gives 270 * -120 / 1080 = -30 degrees, a look upwards.
                yAngle = yAngTemp + (y - firstPointAim.y) * (aimSensitivity * -0.5f) / static_cast<float>(H);
            }
        } else if (t.phase == TouchPhase::Began && left) {
            stick::Land(*this, x, y, static_cast<float>(H));
        } else if (left && xMovePosTemp > 0) {
            // No phase is tested for this branch, so a resting thumb also refreshes the speeds,
            // and a change of crouch or aim takes effect without the thumb moving.
            stick::Follow(*this, x, y);
            sideSpeed = stick::PastDeadZone(xMovPercent) * moveSpeed;
            forwardSpeed = stick::PastDeadZone(yMovePercent) * moveSpeed;
        }

        // Separate from the chain above because a lifting thumb passes through the follow branch
        // first; the speeds set there have to be zeroed afterwards.
        if (t.phase == TouchPhase::Ended && left) {
            ResetStick(kStickIdle);
        } else if (t.phase == TouchPhase::Ended && right && t.id == lookTouchId) {
            firstPointAim = secondPointAim = Vector3{};
        }
        // The drag belongs to its finger until that finger is gone, wherever it lifts.
        if ((t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) && t.id == lookTouchId) lookTouchId = -1;
    }
    // Catches a stick thumb that never ended on the left half, such as one that was cancelled or
    // slid across to the right. Without this the player would walk on with the last speeds.
    if (touches.empty() || (touches.size() == 1 && touches[0].position.x > half)) ResetStick(kStickIdle);
}

void PlayerController::ChangeCamFOV(float boi) {
    Camera* c = Camera::Main();
    // Exact comparison works because ChangeCamView finishes by assigning the target itself, not a
    // sum of steps.
    if (!c || c->fieldOfView == boi) return;
    StopRoutine(co);
    co = StartRoutine(ChangeCamView(boi));
}

Routine PlayerController::ChangeCamView(float breh) {
    for (;;) {
        // The main camera is looked up again after every wait, since it may have changed or gone
        // in the meantime; with none, the change simply ends.
        Camera* c = Camera::Main();
        if (!c) co_return;
        if (c->fieldOfView == breh) {
            c->fieldOfView = breh;
            co_return;
        }
        const float step = kFovSpeed * engine().DeltaTime();
        const float gap = breh - c->fieldOfView;
        // The last step lands exactly on the target; otherwise the value could swing around it and
        // the routine would never end. From 60 to 40 with frames of 0.02 s, each step is 0.8
        // degrees and the change takes 25 steps, or half a second.
        if (std::fabs(gap) <= step) c->fieldOfView = breh;
        else c->fieldOfView += gap > 0 ? step : -step;
        co_await NextFrame{};
    }
}

void PlayerController::AdjustLengthHP() {
    HpPercent = health / maxHealth;
    alphaCutoff = 1 - HpPercent;
    // Must stand before the clamp, because std::clamp hands a NaN back unchanged.
    if (std::isnan(alphaCutoff)) alphaCutoff = 1;  // maxHealth 0 with no health: an empty bar
    // Health 30 of 120 gives a cut-off of 0.75. Health above the maximum, such as 125 of 100,
    // gives -0.25 and is raised to 0.001, while HpPercent keeps its 1.25.
    alphaCutoff = std::clamp(alphaCutoff, 0.001f, 1.0f);
    if (Material* m = healthMat.Get()) m->SetFloat(Material::kCutoff, alphaCutoff);
}

void PlayerController::Shoot() {
    if (Gun* g = currentGun.Get()) g->Shoot();
}

void PlayerController::Reload() {
    if (Gun* g = currentGun.Get()) g->ReloadAmmo();
}

void PlayerController::RemoveGun() {
    if (Gun* g = currentGun.Get()) g->gameObject()->SetActive(false);
}

// Does not hide the gun it replaces, so RemoveGun has to run first, while currentGun still refers
// to the old one.
void PlayerController::SetGun() {
    if (weaponToActivate < 0 || static_cast<size_t>(weaponToActivate) >= possibleGuns.size()) return;
    // Assigned before the null check, so an entry whose gun is gone leaves the player with no gun
    // in hand, not with the previous one.
    currentGun = possibleGuns[static_cast<size_t>(weaponToActivate)];
    Gun* g = currentGun.Get();
    if (!g) return;
    g->gameObject()->SetActive(true);
    ApplyHandSet(g);
}

void PlayerController::ApplyHandSet(Gun* gun) {
    HandAnimEvents* hands = gameObject()->GetComponentInChildren<HandAnimEvents>(true);
    if (!hands) return;
    // The object's name alone decides, here for the hand model and in DrawWeaponHud for the
    // endless reserve, so renaming that gun affects both.
    const bool pistol = gun->gameObject()->Name() == "M1911";
    if (GameObject* r = hands->rightHand.Get()) r->SetActive(pistol);
    if (GameObject* l = hands->leftHand.Get()) l->SetActive(!pistol);
}

// ---------------------------------------------------------------- the HUD

void PlayerController::OnGui() {
    Color color = GUI::GetColor();
    color.a = 1;
    GUI::SetColor(color);
    GUI::SetDepth(1);
    if (dead || finished) return;
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    const auto w = static_cast<float>(W), h = static_cast<float>(H);

    // Drawn first so that the stick and buttons lie on top of it. The alpha is put back to 1
    // afterwards, or the rest of the HUD would fade along with the injury.
    if (injuryOpac > 0) {
        color.a = injuryOpac;
        GUI::SetColor(color);
        GUI::DrawTexture(Rect(0, 0, w, h), injury);
        color.a = 1;
        GUI::SetColor(color);
    }
    GUI::SetSkin(skin);
    if (moveSpeed > 0) {
        // Both boxes are centred on their points. After a release the centre is at -500, so a base
        // 216 wide spans -608 to -392 and stays out of view.
        GUI::Box(
            Rect(xMovePosTemp - analogueSize * 0.5f, yMovePosTemp - analogueSize * 0.5f, analogueSize, analogueSize),
            {}, "AnalogBackground");
        GUI::Box(Rect(xMovePos - miniAnalogueSize * 0.5f, yMovePos - miniAnalogueSize * 0.5f, miniAnalogueSize,
                      miniAnalogueSize),
                 {}, "AnalogStick");
    }
    GUI::Box(Rect(static_cast<float>(W / 2 - H / 40), static_cast<float>(H / 2 - H / 40), static_cast<float>(H / 20),
                  static_cast<float>(H / 20)),
             {}, "Crosshair");
    // Firing follows the fire finger (the touch tests below); the button only shows and holds it.
    if (!showGuns) GUI::Button(attackRect, {}, "Fire");
    if (Animator* body = bodyAnim.Get()) {
        // One tap toggles crouching once, in the touch tests; the button's click then puts the
        // body's pose in step with it.
        if (GUI::Button(crouchRect, {}, body->GetBool(kCrouchedParam) ? "Crouch" : "Stand"))
            body->SetBool(kCrouchedParam, crouched);
    }
    // Without hands, aiming is a plain camera zoom, and "Level 3" is the only scene that draws the
    // button in that case.
    if (handAnim || ActiveSceneName(engine()) == "Level 3")
        GUI::Button(aimRect, {}, "Aim");  // the toggle is the touch test's, once per tap
    // The GUI can be processed several times in a frame. Testing the same events in each pass
    // would toggle crouching and aiming back again, so only the first pass does it, and none while
    // the game is paused.
    if (GUI::IsFirstPassOfFrame() && engine().TimeScale() > 0) HudTouchTests();

    GUI::SetSkin(gunSkin);
    if (!handAnim) return;
    DrawWeaponHud();
}

void PlayerController::HudTouchTests() {
    // The frame's touch events in order, rather than the touch list: a tap that lands and lifts
    // within one frame shows in the list only as ended, and would press nothing.
    const std::vector<TouchEvent>& events = engine().Get<Input>().FrameEvents();
    const Rect attack = GUI::ToTouchRect(attackRect), crouch = GUI::ToTouchRect(crouchRect),
               aim = GUI::ToTouchRect(aimRect);
    for (const TouchEvent& t : events) {
        if (t.phase == TouchPhase::Began) {
            // Fire is refused while the weapon list is open because the two overlap. On a 1920 by
            // 1080 screen the list covers y 120 to 660 and the fire button begins at 633.6, so a
            // tap on a low entry could otherwise shoot.
            if (InsideRect(attack, t.position) && !showGuns) FireStart(t.id);
            if (InsideRect(crouch, t.position)) {
                crouched = !crouched;
                if (Animator* hands = handAnim.Get()) hands->SetBool(kCrouchedParam, crouched);
            }
            if (InsideRect(aim, t.position)) AimToggle();
        } else if ((t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) && t.id == fireTouchId) {
            // Only the fire finger stops fire, wherever it lifts; a cancelled fire finger too,
            // since no other finger could stop it any more.
            FireStop();
        }
    }
}

// With hands, only their pose and the gun's spread change here, and the zoom is left to the hands'
// clips. Without hands the camera is zoomed directly, taking half a second for the 20 degrees
// between 60 and 40.
void PlayerController::AimToggle() {
    aiming = !aiming;
    if (Animator* hands = handAnim.Get()) {
        hands->SetBool(kAimingParam, aiming);
        if (Gun* g = currentGun.Get()) g->bulletSpread = aiming ? 0.25f : 1.0f;
    } else {
        ChangeCamFOV(aiming ? 40.0f : 60.0f);
    }
}

void PlayerController::FireStart(int touchId) {
    // Recorded before anything can return early, so FireStop answers to the newest finger on the
    // button even when there is no gun in hand.
    fireTouchId = touchId;
    Animator* hands = handAnim.Get();
    // With no hands there is no clip to raise the shots, so every gun is fired from OnFrame for as
    // long as the finger holds.
    if (!hands) {
        shooting = true;
        return;
    }
    Gun* g = currentGun.Get();
    if (!g) return;
    if (IsAutomatic(g->gameObject()->Name())) {
        hands->SetBool(kFiringMachineParam, true);
        shooting = true;
    } else {
        hands->SetBool(kFiringParam, true);  // the firing clip raises the shots
    }
}

void PlayerController::FireStop() {
    fireTouchId = -1;
    shooting = false;
    if (Animator* hands = handAnim.Get()) {
        // Both flags are cleared whichever one FireStart set, because the gun in hand may have
        // changed from one kind to the other while the finger was down.
        hands->SetBool(kFiringParam, false);
        hands->SetBool(kFiringMachineParam, false);
    }
}

void PlayerController::DrawWeaponHud() {
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    auto f = [](int v) { return static_cast<float>(v); };
    Gun* current = currentGun.Get();
    if (!showGuns) {
        if (current &&
            GUI::Button(Rect(f(W - W / 5), f(H / 9), f(W / 5), f(H / 10)), {}, current->gameObject()->Name()))
            showGuns = true;
        if (GUI::Button(Rect(f(W - W / 10 - H / 40), f(H / 9 + H / 9), f(H / 20), f(H / 25)), {}, "Drop Down"))
            showGuns = true;
    }
    if (current) {
        GUI::Skin().box.fontSize = H / 24;
        // A 32-bit count takes at most 11 characters, so 12 are enough here, and the separator and
        // a second count bring the total to 25 of the buffer's 32. to_chars writes no terminator,
        // so the text is passed on by its length.
        char* end = std::to_chars(ammoText, ammoText + 12, current->currentAmmoInMag).ptr;
        if (current->gameObject()->Name() == "M1911") {
            static constexpr char kEndless[] = " / \xE2\x88\x9E";  // " / ∞"
            // Copies six bytes, three for the spaces and slash and three for the UTF-8 sign,
            // leaving the terminator out.
            std::memcpy(end, kEndless, sizeof(kEndless) - 1);
            end += sizeof(kEndless) - 1;
        } else {
            std::memcpy(end, " / ", 3);
            end = std::to_chars(end + 3, ammoText + sizeof(ammoText), current->totalBulletsLeft).ptr;
        }
        GUI::Box(Rect(f(W - W / 5), 0, f(W / 5), f(H / 10)),
                 std::string_view(ammoText, static_cast<size_t>(end - ammoText)));
    }
    if (!showGuns) return;
    // The list opens where the current gun's button was. Its height of H/2 holds at most five
    // entries of H/10.
    GuiLayout::BeginArea(Rect(f(W - W / 5), f(H / 9), f(W / 5), f(H / 2)));
    for (size_t i = 0; i < possibleGuns.size(); ++i) {
        if (i >= gunsToUse.size() || !gunsToUse[i]) continue;  // beyond the stored list: not owned
        Gun* g = possibleGuns[i].Get();
        if (!g) continue;
        if (!GuiLayout::Button({}, g->gameObject()->Name(), GuiLayout::Height(f(H / 10)))) continue;
        if (current && current->reloading) continue;  // refused while reloading; the list stays open
        // Choosing the gun already in hand only closes the list.
        if (g != current) {
            // Only the request is stored here. currentGun stays as it is until SetGun reads this
            // index, so the index has to be in place before the hands are triggered.
            weaponToActivate = static_cast<int>(i);
            if (Animator* hands = handAnim.Get()) hands->SetTrigger(kChangeWeaponParam);
        }
        // The loop is not left here, so the remaining entries are still laid out in this pass and
        // EndArea is reached.
        showGuns = false;
    }
    GuiLayout::EndArea();
}

// The eye and the aim point are at different places, so the aim point is turned towards the spot
// the view ray hits, not made parallel to the view. From 0.3 units to the right of the eye, a
// target 10 units ahead needs a turn of about 1.7 degrees to the left.
void PlayerController::AimGun(Transform& aimPoint) {
    Transform* view = cam.Get();
    if (!view) return;
    RaycastHit hit;
    if (Physics::Raycast(view->Position(), view->Forward(), &hit, 200, 15))
        aimPoint.SetRotation(Quaternion::LookRotation(hit.point - aimPoint.Position(), Vector3::Up()));
    else aimPoint.SetRotation(Quaternion::LookRotation(view->Forward(), Vector3::Up()));
}

}  // namespace bh
