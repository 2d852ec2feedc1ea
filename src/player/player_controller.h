#pragma once
// The player on foot. The touch screen is the only input: the left half is a floating analogue
// stick placed where the thumb lands, the right half a look surface (drag to turn and tilt), and
// three fixed buttons in the bottom-right corner fire, aim and crouch. The player moves through
// the character mover on its own object, turns its object for heading and the camera (`cam`)
// for pitch, and drives the hands' walking animation. Its GUI pass is the HUD: the stick, the
// crosshair, the buttons, the ammunition count and the weapon list.
//
// Screen quantities: W and H are the screen's whole pixels; W/10 and the like are integer
// divisions. Touches come from the bottom-left corner, GUI rectangles from the top-left.
//
// Fingers are followed by touch id: only the finger that began the current look drag turns the
// view and only its end ends the drag (another right-half finger landing takes the drag over),
// and only the end of the finger that pressed fire stops fire. So lifting an unrelated finger
// never makes the view jump and never stops fire.
#include <string>
#include <vector>

#include "combat/entity.h"
#include "combat/gun_owner.h"
#include "platform/animation/animator.h"
#include "platform/gui/gui_style.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace bh {

class Gun;
class HandAnimEvents;

// The level's victory screen, as the player's victory sequence starts it (the level's FadeGUI).
class VictoryScreen {
public:
    virtual ~VictoryScreen() = default;
    // Fades the victory picture in, as a routine run by `runner`.
    virtual void StartVictory(Component& runner) = 0;
};

class PlayerController : public Entity, public GunOwner {
    BH_COMPONENT(PlayerController, Entity)
public:
    AssetRef<Material> healthMat;  // the health bar's cut-out material
    float HpPercent = 0;           // health / maxHealth at the last bar update
    float alphaCutoff = 0.0001f;   // the cut-off last written to healthMat
    Ref<Transform> cam;            // the first-person camera; its local rotation carries the pitch
    Ref<Animator> bodyAnim;        // the body model; may be absent
    Ref<Animator> handAnim;        // the first-person hands; may be absent (a level without hands)
    float moveSpeed = 8;           // top stick speed this frame, units per second
    float startMoveSpeed = 0;      // standing top speed, copied from moveSpeed at creation
    float upDownRange = 60;        // pitch limit both ways, degrees
    float leftClamp = 0;           // lowest yaw, degrees; limits apply only when both clamps > 0
    float rightClamp = 0;          // highest yaw, degrees
    bool crouched = false;
    bool aiming = false;
    Vector3 firstPointAim;    // touch position where the current look drag began (z = 0)
    Vector3 secondPointAim;   // latest position of the look drag
    Vector3 firstPointMove;   // touch position where the stick touch began
    Vector3 secondPointMove;  // latest position of the stick touch
    float xAngle = 0;         // yaw of the player, degrees; accumulates past 360
    float yAngle = 0;         // pitch of the camera, degrees, positive looks down
    float xAngTemp = 0;       // yaw when the current look drag began
    float yAngTemp = 0;       // pitch when the current look drag began
    AssetRef<GuiSkin> skin;   // stick, crosshair and button styles
    float xMovePos = -400;    // stick knob centre, GUI pixels
    float yMovePos = -400;
    float xMovePosTemp = -400;  // stick base centre, GUI pixels; the stick works while this > 0
    float yMovePosTemp = -400;
    float analogueSize = 0;              // stick base diameter, pixels (H/5)
    float miniAnalogueSize = 0;          // stick knob diameter, pixels
    float forwardSpeed = 0;              // units per second from the stick
    float sideSpeed = 0;                 // units per second from the stick, right positive
    Vector3 motion;                      // world velocity applied this frame, units per second
    RoutineHandle co;                    // the running field-of-view change
    RoutineHandle co3;                   // the running injury flash
    bool shooting = false;               // automatic fire held: the current gun is fired every frame
    float aimSensitivity = 240;          // degrees of yaw per drag across the whole screen width
    Rect attackRect;                     // fire button, GUI pixels
    Rect aimRect;                        // aim button
    Rect crouchRect;                     // crouch button
    Ref<Gun> currentGun;                 // the gun in hand
    float xMovPercent = 0;               // stick deflection right, -1..1
    float yMovePercent = 0;              // stick deflection forward, -1..1
    bool finished = false;               // the victory sequence has begun: input and HUD stop
    std::vector<Ref<Gun>> possibleGuns;  // every gun the player can carry, in a fixed order
    std::vector<bool> gunsToUse;         // owned entries of possibleGuns (same index); may be shorter
    AssetRef<GuiSkin> gunSkin;           // weapon HUD styles: one per gun name, "Drop Down", box
    bool showGuns = false;               // the weapon list is open
    int weaponToActivate = 0;            // index in possibleGuns of the gun being switched to
    AssetRef<Texture> injury;            // full-screen injury overlay
    float injuryOpac = 0;                // its opacity, 0..1

    // Creation: health, the stick sizes and the three button rectangles, computed once for the
    // screen size of that moment.
    void OnCreate() override;
    // Before the first frame: the health bar, and the owned guns from "GunsToUse" (the scene's
    // set is stored when nothing usable is stored yet).
    void OnStart() override;
    // Speed, automatic fire, the touch pass, movement, heading and pitch.
    void OnFrame() override;
    // The HUD.
    void OnGui() override;
    // Forgets the desktop keys' touch points.
    void OnDestroyed() override;

    // Lowers health (at 0 the player dies), flashes the injury overlay and refreshes the bar.
    // Hits on a dead player keep health at 0 and flash again; they start no second death.
    void TakeDamage(float dmg) override;
    // Starts the death (once): the "Dead" triggers, then 3 s later the sound and the picture
    // fade out, and the death menu takes over. The player object stays in the scene.
    void Die() override;
    // Back from the dead, in place: the fades back in, the "Live" triggers, 125 % health, the
    // magazine refilled, the bar full.
    void Respawn();
    // The death animation's camera roll to (0, 0, -80) over 0.5 s, each angle the short way.
    void DeathRotate();
    // The victory animation's events, in this order: input stops and the camera turns through
    // three fixed poses (0.5 s, 2/3 s, 0.75 s), the victory picture, then the ad, the fades and
    // "LevelSelect" 0.5 s after EndShit.
    void SetRotationStart();
    void RotateFirst();
    void RotateSecond();
    void RotateThird();
    void EndShit();

    // Brings the scene's first active camera to `boi` degrees of field of view at 40 degrees a
    // second. A camera already at `boi` starts nothing and leaves a running change alone.
    void ChangeCamFOV(float boi);
    // Makes possibleGuns[weaponToActivate] the current gun, shows it and the matching hand.
    void SetGun();
    // Hides the current gun.
    void RemoveGun();
    // Fires the current gun once (its own rules decide whether a volley leaves).
    void Shoot();
    // Refills the current gun's magazine.
    void Reload();
    // Writes health / maxHealth to HpPercent and 1 - that, limited to [0.001, 1], to the bar's
    // "_Cutoff".
    void AdjustLengthHP();

    // The touch that holds the look drag, and the one that pressed fire (-1: none).
    int LookTouchId() const { return lookTouchId; }
    int FireTouchId() const { return fireTouchId; }

    // As the holder of its guns: they aim along the view at what it looks at, reload through the
    // hands' clip (a level without hands: the gun's own routine) and draw on their reserve.
    void AimGun(Transform& aimPoint) override;
    void PlayGunShot(Gun&) override {}
    Animator* ReloadHands() override { return handAnim.Get(); }
    bool GunsUseReserve() const override { return true; }

private:
    Routine ChangeCamView(float breh);
    Routine Injury();
    Routine FadeScreen(float goal, float speed);  // the injury overlay's fade
    Routine DeathBoi();
    Routine DeathRotating();
    Routine RotateTo(Vector3 from, bool fromCamera, Vector3 to, float seconds);
    Routine EndShitting();
    void TouchPass();
    void ResetStick(float offscreen);
    void HudTouchTests();
    void AimToggle();
    void FireStart(int touchId);
    void FireStop();
    void DrawWeaponHud();
    void ApplyHandSet(Gun* gun);
    void BindKeys();

    int lookTouchId = -1;
    int fireTouchId = -1;
    char ammoText[32] = {};  // the ammunition count, rebuilt in place each drawing pass
};

}  // namespace bh
