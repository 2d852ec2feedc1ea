// The player on foot through its real template: touches in, movement, look, the HUD's draw list
// and the hands' parameters out.
#include "player/player_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/prefs/bool_prefs.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "player/hand_anim_events.h"
#include "player_test_util.h"

namespace bh {
namespace {

using test::PlayerTest;

void ExpectRect(const GuiDrawCommand* c, Rect want, const char* what) {
    ASSERT_TRUE(c) << what << " not drawn";
    EXPECT_FLOAT_EQ(c->rect.x, want.x) << what;
    EXPECT_FLOAT_EQ(c->rect.y, want.y) << what;
    EXPECT_FLOAT_EQ(c->rect.width, want.width) << what;
    EXPECT_FLOAT_EQ(c->rect.height, want.height) << what;
}

struct HudCase {
    int w, h;
    Rect aim, crouch, attack, crosshair, gunButton, dropDown, ammo;
    int fontSize;
    Rect firstEntry;
};

class HudLayout : public PlayerTest, public ::testing::WithParamInterface<HudCase> {};

TEST_P(HudLayout, RectanglesFollowTheScreenSizeToThePixel) {
    const HudCase& c = GetParam();
    SpawnPlayer(c.w, c.h);
    Step();
    EXPECT_EQ(player->aimRect, c.aim);
    EXPECT_EQ(player->crouchRect, c.crouch);
    EXPECT_EQ(player->attackRect, c.attack);
    EXPECT_FLOAT_EQ(player->analogueSize, static_cast<float>(c.h / 5));
    EXPECT_FLOAT_EQ(player->miniAnalogueSize, static_cast<float>(c.h / 5) * 0.75f);
    ExpectRect(Drawn("Aim"), c.aim, "aim");
    ExpectRect(Drawn("Stand"), c.crouch, "crouch");  // the body stands
    ExpectRect(Drawn("Fire"), c.attack, "fire");
    ExpectRect(Drawn("Crosshair"), c.crosshair, "crosshair");
    ExpectRect(Drawn("M1 Garand"), c.gunButton, "gun button");
    ExpectRect(Drawn("Drop Down"), c.dropDown, "drop down");
    const GuiDrawCommand* ammo = nullptr;
    for (const GuiDrawCommand& d : engine.Get<GuiSystem>().DrawList())
        if (d.text == "8 / 80") ammo = &d;
    ExpectRect(ammo, c.ammo, "ammunition");
    EXPECT_EQ(ammo->textLayout.fontSize, c.fontSize);

    player->showGuns = true;
    Step();
    EXPECT_FALSE(Drawn("Fire"));  // the fire button hides while the list is open
    EXPECT_FALSE(Drawn("Drop Down"));
    ExpectRect(Drawn("M1 Garand"), c.firstEntry, "first entry");
    Rect second = c.firstEntry;
    second.y += second.height;
    ExpectRect(Drawn("M1911"), second, "second entry");
    EXPECT_FALSE(Drawn("Thompson"));  // not owned
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLayout,
                         ::testing::Values(HudCase{1920,
                                                   1080,
                                                   {1704, 864, 192, 192},
                                                   {1473.6f, 864, 192, 192},
                                                   {1704, 633.6f, 192, 192},
                                                   {933, 513, 54, 54},
                                                   {1536, 120, 384, 108},
                                                   {1701, 240, 54, 43},
                                                   {1536, 0, 384, 108},
                                                   45,
                                                   {1536, 120, 384, 108}},
                                           HudCase{1280,
                                                   720,
                                                   {1136, 576, 128, 128},
                                                   {982.4f, 576, 128, 128},
                                                   {1136, 422.4f, 128, 128},
                                                   {622, 342, 36, 36},
                                                   {1024, 80, 256, 72},
                                                   {1134, 160, 36, 28},
                                                   {1024, 0, 256, 72},
                                                   30,
                                                   {1024, 80, 256, 72}}));

TEST_F(PlayerTest, StickIsPlacedUnderTheThumbAndReleasedOffScreen) {
    SpawnPlayer();
    Began(1, 300, 300);
    EXPECT_FLOAT_EQ(player->xMovePosTemp, 300);
    EXPECT_FLOAT_EQ(player->yMovePosTemp, 780);  // GUI y
    EXPECT_FLOAT_EQ(player->xMovePos, -400);     // the knob waits for the next frame
    Moved(1, 310, 330);
    EXPECT_FLOAT_EQ(player->xMovePos, 310);
    EXPECT_FLOAT_EQ(player->yMovePos, 750);
    const GuiDrawCommand* base = Drawn("AnalogBackground");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->rect, Rect(300 - 108, 780 - 108, 216, 216));
    EXPECT_EQ(Drawn("AnalogStick")->rect, Rect(310 - 81, 750 - 81, 162, 162));
    Ended(1, 310, 330);
    EXPECT_FLOAT_EQ(player->xMovePosTemp, -500);
    EXPECT_FLOAT_EQ(player->forwardSpeed, 0);
}

// Deflection per axis on a 1280 x 800 screen: the knob's half travel is 80 pixels.
TEST_F(PlayerTest, StickDeflectionHasADeadZoneOnEachAxisAndASquareKnob) {
    SpawnPlayer(1280, 800);
    struct Row {
        float dx, dy, side, forward;
    } rows[] = {
        {16, 0, 0, 0},               // exactly 0.2: nothing
        {17, 0, 17.0f / 80 * 8, 0},  // just outside: proportional, not rescaled
        {0, -16, 0, 0},
        {0, 40, 0, 4},
        {-40, -60, -4, -6},
        {200, 200, 8, 8},  // pinned in the corner: both axes at full speed
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.dx << ", " << r.dy);
        Began(1, 300, 300);
        Moved(1, 300 + r.dx, 300 + r.dy);
        EXPECT_FLOAT_EQ(player->sideSpeed, r.side);
        EXPECT_FLOAT_EQ(player->forwardSpeed, r.forward);
        Ended(1, 300 + r.dx, 300 + r.dy);
    }
}

TEST_F(PlayerTest, StickMovesThePlayerInItsOwnFrameWithAConstantFall) {
    SpawnPlayer();
    player->xAngle = 90;  // facing +x
    Step();
    Vector3 start = player->transform()->Position();
    Began(1, 300, 300);
    Moved(1, 300, 408);  // full forward: 8 units a second
    Step(59);
    Vector3 moved = player->transform()->Position() - start;
    EXPECT_NEAR(moved.x, 8, 0.3f);  // about one second at 8 units a second, along +x
    EXPECT_NEAR(moved.z, 0, 0.01f);
    EXPECT_NEAR(player->motion.y, -8.4f, 1e-4f);
    EXPECT_NEAR(Hands()->GetFloat("Speed"), 8, 1e-3f);
    Ended(1, 300, 408);
    Step();
    EXPECT_FLOAT_EQ(player->motion.x, 0);
    EXPECT_NEAR(player->motion.y, -8.4f, 1e-4f);  // still falling onto the floor with no touch
    EXPECT_TRUE(player->gameObject()->GetComponent<CharacterMover>()->IsGrounded());
}

TEST_F(PlayerTest, TouchesOnTheCentreLineNeitherLookNorMove) {
    SpawnPlayer();
    Began(1, 960, 300);
    Moved(1, 960, 400);
    EXPECT_FLOAT_EQ(player->xAngle, 0);
    EXPECT_FLOAT_EQ(player->xMovePosTemp, -400);  // never placed
    EXPECT_FLOAT_EQ(player->forwardSpeed, 0);
}

TEST_F(PlayerTest, LookDragTurnsAndTiltsFromItsOrigin) {
    SpawnPlayer();
    Began(1, 1200, 500);
    Moved(1, 1200 + 192, 500 - 108);  // a tenth of the width right, a tenth of the height down
    EXPECT_FLOAT_EQ(player->xAngle, 24);
    EXPECT_FLOAT_EQ(player->yAngle, 12);
    Step();
    Quaternion heading = player->transform()->Rotation();
    EXPECT_NEAR(heading.EulerAngles().y, 24, 1e-3f);
    EXPECT_NEAR(player->cam->LocalEulerAngles().x, 12, 1e-3f);
    Moved(1, 1200, 500 - 1000);  // far down: the pitch stops at 60
    EXPECT_FLOAT_EQ(player->yAngle, 60);
    Moved(1, 1200, 500);  // recomputed from the drag's origin: back to level at once
    EXPECT_FLOAT_EQ(player->yAngle, 0);
    Ended(1, 1200, 500);
    EXPECT_EQ(player->firstPointAim, Vector3{});
}

TEST_F(PlayerTest, YawLimitsOnlyWhenBothClampsArePositiveAndYawAccumulatesOtherwise) {
    SpawnPlayer();
    player->leftClamp = 30;
    player->rightClamp = 150;
    Step();
    EXPECT_FLOAT_EQ(player->xAngle, 30);
    player->leftClamp = 0;
    Began(1, 961, 500);
    Moved(1, 1919, 500);
    Ended(1, 1919, 500);
    Began(2, 961, 500);
    Moved(2, 1919, 500);
    EXPECT_NEAR(player->xAngle, 30 + 2 * 958 * 240.0f / 1920, 1e-3f);  // past 150, and past 360 would go on
}

// A second right-half finger takes the drag over; the first one lifting changes nothing.
TEST_F(PlayerTest, LookFollowsTheFingerThatBeganItAndAnUnrelatedLiftNeverJumps) {
    SpawnPlayer();
    Began(1, 1200, 500);
    Moved(1, 1296, 500);
    EXPECT_FLOAT_EQ(player->xAngle, 12);
    Began(2, 1600, 600);  // re-bases onto itself
    EXPECT_EQ(player->LookTouchId(), 2);
    Moved(1, 1800, 500);  // the old finger no longer turns the view
    EXPECT_FLOAT_EQ(player->xAngle, 12);
    Ended(1, 1800, 500);
    EXPECT_FLOAT_EQ(player->xAngle, 12);
    Moved(2, 1696, 600);
    EXPECT_FLOAT_EQ(player->xAngle, 24);  // from finger 2's own origin, no jump
    Ended(2, 1696, 600);
    EXPECT_EQ(player->LookTouchId(), -1);
}

TEST_F(PlayerTest, FireStartsPerGunKindAndOnlyTheFireFingerStopsIt) {
    SpawnPlayer();
    Step();
    const Vector2 fire = Centre(player->attackRect);
    // Semi-automatic: through the hands' firing clip.
    Began(1, fire.x, fire.y);
    EXPECT_TRUE(Hands()->GetBool("Firing"));
    EXPECT_FALSE(player->shooting);
    EXPECT_EQ(player->FireTouchId(), 1);
    Began(2, 1200, 400);
    Ended(2, 1200, 400);  // a look finger lifting does not stop fire
    EXPECT_TRUE(Hands()->GetBool("Firing"));
    Ended(1, fire.x, fire.y);
    EXPECT_FALSE(Hands()->GetBool("Firing"));

    // Automatic: every frame through `shooting`, limited by the gun's rate.
    Gun* thompson = Hold("Thompson");
    Step();
    Began(3, fire.x, fire.y);
    EXPECT_TRUE(player->shooting);
    EXPECT_TRUE(Hands()->GetBool("FiringMachine"));
    Step(59);
    // 700 a minute, held for a second: several volleys, limited by the gun, not one a frame.
    EXPECT_GE(30 - thompson->currentAmmoInMag, 9);
    EXPECT_LE(30 - thompson->currentAmmoInMag, 13);
    Began(4, 1500, 300);
    Ended(4, 1500, 300);
    EXPECT_TRUE(player->shooting);
    Touch(3, TouchPhase::Cancelled, fire.x, fire.y);  // a cancelled fire finger stops fire too
    Step();
    EXPECT_FALSE(player->shooting);
    EXPECT_FALSE(Hands()->GetBool("FiringMachine"));

    // With the weapon list open the fire button neither shows nor fires.
    player->showGuns = true;
    Began(5, fire.x, fire.y);
    EXPECT_FALSE(player->shooting);
    EXPECT_FALSE(Hands()->GetBool("FiringMachine"));
}

TEST_F(PlayerTest, OneTapTogglesAimAndCrouchOnceWhateverTheNumberOfPasses) {
    SpawnPlayer();
    Step();
    Gun* garand = player->currentGun.Get();
    const Vector2 aim = Centre(player->aimRect);
    Touch(1, TouchPhase::Began, aim.x, aim.y);  // down and up within one frame
    Touch(1, TouchPhase::Ended, aim.x, aim.y);
    Step();
    EXPECT_EQ(engine.Get<GuiSystem>().PassesLastFrame(), 4);
    EXPECT_TRUE(player->aiming);
    EXPECT_TRUE(Hands()->GetBool("Aiming"));
    EXPECT_FLOAT_EQ(garand->bulletSpread, 0.25f);
    Step();
    EXPECT_FLOAT_EQ(player->moveSpeed, 4);

    // A tap held over several frames is still one toggle.
    const Vector2 crouch = Centre(player->crouchRect);
    Began(2, crouch.x, crouch.y);
    Step(5);
    Ended(2, crouch.x, crouch.y);
    EXPECT_TRUE(player->crouched);
    EXPECT_TRUE(Hands()->GetBool("Crouched"));           // set by the touch test
    EXPECT_TRUE(player->bodyAnim->GetBool("Crouched"));  // set by the drawn button's click
    Step(30);
    EXPECT_EQ(Drawn("Crouch")->rect, player->crouchRect);  // the button shows the crouched body
    EXPECT_FLOAT_EQ(player->moveSpeed, 4);                 // halved once for both
    EXPECT_LT(player->cam->LocalPosition().y, 1.2f);       // the body's crouch lowers the view

    Tap(3, Centre(player->aimRect));
    EXPECT_FALSE(player->aiming);
    EXPECT_FLOAT_EQ(garand->bulletSpread, 1);
    Tap(4, crouch);
    EXPECT_FALSE(player->crouched);
    EXPECT_FALSE(player->bodyAnim->GetBool("Crouched"));
    EXPECT_FLOAT_EQ(player->moveSpeed, 8);
}

TEST_F(PlayerTest, AimingZoomsThroughTheHandsClip) {
    SpawnPlayer();
    Step();
    Camera* camera = player->cam->gameObject()->GetComponent<Camera>();
    Tap(1, Centre(player->aimRect));
    Step(40);  // the aim clip asks for 40 degrees at 40 degrees a second
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
    Tap(2, Centre(player->aimRect));
    Step(40);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
}

TEST_F(PlayerTest, WeaponListRefusesAChoiceWhileReloadingAndSwitchesThroughTheChangeClip) {
    SpawnPlayer();
    Step();
    Gun* garand = player->currentGun.Get();
    Tap(1, Centre(Drawn("Drop Down")->rect));
    ASSERT_TRUE(player->showGuns);
    garand->reloading = true;
    Rect pistol = Drawn("M1911")->rect;
    Tap(2, Centre(pistol));
    EXPECT_TRUE(player->showGuns);  // refused, and the list stays open
    EXPECT_EQ(player->weaponToActivate, 0);
    garand->reloading = false;
    Tap(3, Centre(Drawn("M1 Garand")->rect));  // the gun in hand: only closes the list
    EXPECT_FALSE(player->showGuns);
    EXPECT_FALSE(Hands()->GetBool("ChangeWeapon"));

    Tap(4, Centre(Drawn("M1 Garand")->rect));  // the current-gun button opens it again
    ASSERT_TRUE(player->showGuns);
    Tap(5, Centre(pistol));
    EXPECT_FALSE(player->showGuns);
    EXPECT_EQ(player->weaponToActivate, 1);
    Step(60);  // the change clip raises RemoveGun and SetGun; the hands dress 0.25 s later
    Gun* m1911 = GunNamed("M1911");
    EXPECT_EQ(player->currentGun.Get(), m1911);
    EXPECT_TRUE(m1911->gameObject()->ActiveSelf());
    EXPECT_FALSE(garand->gameObject()->ActiveSelf());
    auto* hands = Hands()->gameObject()->GetComponent<HandAnimEvents>();
    EXPECT_TRUE(hands->rightHand->ActiveSelf());
    EXPECT_FALSE(hands->leftHand->ActiveSelf());
    EXPECT_EQ(Hands()->Controller(), hands->m1Other[1].Get());
}

TEST_F(PlayerTest, AmmunitionTexts) {
    SpawnPlayer();
    auto ammoText = [&] {
        for (const GuiDrawCommand& d : engine.Get<GuiSystem>().DrawList())
            if (d.rect.y == 0 && d.kind == GuiCommandKind::Box) return d.text;
        return std::string();
    };
    Gun* pistol = Hold("M1911");
    Step();
    pistol->currentAmmoInMag = 12;
    Step();
    EXPECT_EQ(ammoText(), "12 / \xE2\x88\x9E");
    Gun* thompson = Hold("Thompson");
    thompson->currentAmmoInMag = 5;
    thompson->totalBulletsLeft = 40;
    Step();
    EXPECT_EQ(ammoText(), "5 / 40");
    player->currentGun = nullptr;  // no gun in hand: no gun button, no count
    Step();
    EXPECT_EQ(ammoText(), "");
    EXPECT_TRUE(Drawn("Drop Down"));
}

TEST_F(PlayerTest, HealthBarCutOffFollowsHealthWithinItsLimits) {
    SpawnPlayer();
    Step();
    Material* bar = player->healthMat.Get();
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->GetFloat("_Cutoff"), 0.001f);  // full health
    struct Row {
        float damage, health, cutoff;
    } rows[] = {{25, 75, 0.25f}, {70, 5, 0.95f}, {30, 0, 1}, {-125, 125, 0.001f}};
    for (const Row& r : rows) {
        player->TakeDamage(r.damage);
        EXPECT_FLOAT_EQ(player->health, r.health);
        EXPECT_NEAR(bar->GetFloat("_Cutoff"), r.cutoff, 1e-6f);
        EXPECT_NEAR(player->alphaCutoff, r.cutoff, 1e-6f);
    }
    EXPECT_TRUE(player->dead);  // the hit that brought health to 0, even healed afterwards
}

TEST_F(PlayerTest, OwnedGunsComeFromTheStoredListOrAreStoredOnce) {
    SpawnPlayer();
    Step();
    EXPECT_EQ(BoolPrefs::GetBoolArray("GunsToUse"), (std::vector<bool>{true, true, false, false, false}));
    ASSERT_TRUE(BoolPrefs::SetBoolArray("GunsToUse", {true, false, true}));
    engine.Destroy(player->gameObject());
    Step();
    SpawnPlayer();
    Step();
    EXPECT_EQ(player->gunsToUse, (std::vector<bool>{true, false, true}));
    player->showGuns = true;
    Step();
    EXPECT_TRUE(Drawn("Thompson"));
    EXPECT_FALSE(Drawn("M1911"));
    EXPECT_FALSE(Drawn("Jap Machine"));  // beyond the stored list: not owned
}

// A level without hands: every gun fires through `shooting`, aiming zooms the first active
// camera, the aim button shows only in "Level 3", no weapon HUD.
TEST_F(PlayerTest, WithoutHandsAimingZoomsTheSceneCamera) {
    SpawnPlayer();
    engine.Destroy(player->handAnim.Get());  // the hands' controller goes; the guns stay
    Step(2);
    ASSERT_FALSE(player->handAnim);
    EXPECT_FALSE(Drawn("Aim"));
    EXPECT_FALSE(Drawn("Drop Down"));
    Camera* camera = Camera::Main();
    Tap(1, Centre(player->aimRect));  // the touch test works whether or not the button shows
    EXPECT_TRUE(player->aiming);
    Step(13);  // 15 frames in all
    EXPECT_NEAR(camera->fieldOfView, 50, 1e-3f);
    player->ChangeCamFOV(camera->fieldOfView);  // already there: the change towards 40 runs on
    Step();
    EXPECT_NEAR(camera->fieldOfView, 50 - 40.0f / 60, 1e-3f);
    player->ChangeCamFOV(60);  // heads back from where it was
    Step(16);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
    player->ChangeCamFOV(40);
    Step(30);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);  // 60 to 40 in half a second

    Hold("M1 Garand");
    const Vector2 fire = Centre(player->attackRect);
    Began(2, fire.x, fire.y);
    EXPECT_TRUE(player->shooting);
    Ended(2, fire.x, fire.y);
    EXPECT_FALSE(player->shooting);
}

}  // namespace
}  // namespace bh

namespace bh {
namespace {

// The stick's edge cases: a thumb sliding into the right half, a second left thumb, a cancelled
// touch (not an end: the stick keeps its last speed while another touch is down).
using test::PlayerTest;

TEST_F(PlayerTest, StickThumbsOnTheEdges) {
    SpawnPlayer();
    Began(1, 300, 300);
    Moved(1, 300, 400);
    EXPECT_GT(player->forwardSpeed, 0);
    Moved(1, 1000, 400);  // slid over the centre line: frozen, then reset as the only right touch
    EXPECT_FLOAT_EQ(player->xMovePosTemp, -500);
    EXPECT_FLOAT_EQ(player->forwardSpeed, 0);
    Ended(1, 1000, 400);

    Began(2, 300, 300);
    Moved(2, 300, 400);
    Began(3, 500, 500);  // a second left thumb moves the base under it
    EXPECT_FLOAT_EQ(player->xMovePosTemp, 500);
    Moved(3, 500, 500);
    EXPECT_FLOAT_EQ(player->forwardSpeed, 0);  // the last left touch in the list wins
    Touch(3, TouchPhase::Cancelled, 500, 600);
    Step();
    EXPECT_FLOAT_EQ(player->xMovePosTemp, 500);                  // cancelled is not ended
    EXPECT_NEAR(player->forwardSpeed, 100.0f / 108 * 8, 1e-4f);  // its last position drove the knob
    Ended(2, 300, 400);
    EXPECT_FLOAT_EQ(player->xMovePosTemp, -500);
}

}  // namespace
}  // namespace bh

#include "platform/scene/scene_manager.h"

namespace bh {
namespace {

// The mover through the stick on the proving ground's ramp (20 degrees) up to its 2 m platform
// and down the 0.25 m steps on the far side.
TEST_F(PlayerTest, TheStickWalksUpTheRampAndDownTheSteps) {
    engine.SetScreenSize(1920, 1080);
    ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow("Proving Ground"));
    player = engine.FindFirst<PlayerController>();
    ASSERT_TRUE(player);
    player->transform()->SetPosition({-14, 0.05f, -9});
    Step(2);
    Began(1, 300, 300);
    float highest = 0;
    for (int f = 0; f < 150; ++f) {
        Moved(1, 300, 300 + 108);  // full forward
        highest = std::max(highest, player->transform()->Position().y);
    }
    Ended(1, 300, 408);
    Step(30);
    const Vector3 at = player->transform()->Position();
    EXPECT_NEAR(highest, 2, 0.15f);  // stood on the platform
    EXPECT_GT(at.z, 5);              // beyond the platform, past the steps
    EXPECT_LT(at.y, 0.3f);           // back down on the ground
    EXPECT_NEAR(at.x, -14, 0.3f);
}

}  // namespace
}  // namespace bh
