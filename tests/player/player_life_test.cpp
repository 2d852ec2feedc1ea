// The player's life through the real template: hits and the injury flash, the death with the
// body clip's camera roll and the fade, the respawn, and the victory chain raised by the body's
// "Win" clip.
#include <gtest/gtest.h>

#include <cmath>

#include "ads/ads_initialiser.h"
#include "ads/ads_shower.h"
#include "mission/fade_gui.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"
#include "player_test_util.h"

namespace bh {
namespace {

class PlayerLifeTest : public test::PlayerTest {
protected:
    void SetUp() override {
        test::PlayerTest::SetUp();
        SceneRegistry::Load();
        SpawnPlayer();
        Step();
    }
    float Pitch() { return player->cam->LocalEulerAngles().x; }
};

TEST_F(PlayerLifeTest, AKillingHitRollsTheCameraFadesOutAndRespawnComesBackAt125Percent) {
    player->maxHealth = 10;
    player->health = 10;
    Gun* gun = player->currentGun.Get();
    ASSERT_TRUE(gun);
    gun->currentAmmoInMag = 1;
    // Fire held when the hit comes: it must not go on after the respawn.
    player->shooting = true;
    player->cam->SetLocalEulerAngles({330, 0, 0});  // looking up
    Fade::alphaVal = 0;
    player->TakeDamage(10);
    EXPECT_EQ(player->health, 0.0f);
    EXPECT_TRUE(player->dead);
    EXPECT_FALSE(player->shooting);

    // The body's death clip raises the roll early; it goes the short way to (0, 0, -80).
    bool wentDown = false;
    for (int i = 0; i < 45; ++i) {
        Step();
        float p = Pitch();
        wentDown |= p > 1 && p < 320;
    }
    EXPECT_FALSE(wentDown) << "the roll went the long way round";
    Vector3 e = player->cam->LocalEulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.z, 280, 1e-3);  // -80 read back

    // Hits while dead: no second death, health stays 0, the overlay flashes again.
    player->TakeDamage(5);
    EXPECT_EQ(player->health, 0.0f);
    Step(6);
    EXPECT_EQ(player->injuryOpac, 1.0f);

    test::StepSeconds(engine, 3 - 51 * test::kFrame - 0.02);
    EXPECT_EQ(Fade::alphaVal, 0.0f);  // not yet 3 s after the killing hit
    test::StepSeconds(engine, 0.6);
    EXPECT_EQ(Fade::alphaVal, 1.0f);

    player->Respawn();
    EXPECT_FALSE(player->dead);
    EXPECT_EQ(player->health, 12.5f);
    EXPECT_EQ(gun->currentAmmoInMag, gun->ammoPerMag);
    EXPECT_NEAR(player->healthMat->GetFloat("_Cutoff"), 0.001f, 1e-6f);
    test::StepSeconds(engine, 0.6);
    EXPECT_EQ(Fade::alphaVal, 0.0f);
    EXPECT_FALSE(player->shooting);
}

TEST_F(PlayerLifeTest, HitsInARowKeepTheOverlayUpAndItFadesAfterTheLast) {
    player->TakeDamage(1);
    Step(6);
    EXPECT_EQ(player->injuryOpac, 1.0f);
    for (int i = 0; i < 5; ++i) {
        Step(6);
        player->TakeDamage(1);
        EXPECT_GT(player->injuryOpac, 0.9f);
    }
    test::StepSeconds(engine, 1.1);
    EXPECT_EQ(player->injuryOpac, 0.0f);
}

TEST_F(PlayerLifeTest, TheWinClipRunsTheVictoryCameraAdAndLevelSelect) {
    engine.CreateObject("Ads")->AddComponent<AdsInitialiser>();
    engine.CreateObject("Ad Shower")->AddComponent<AdsShower>();
    auto* fade = player->gameObject()->GetComponentInChildren<FadeGUI>();  // the template's own
    ASSERT_TRUE(fade);
    Ref<FadeGUI> gui = fade;
    Step();
    player->shooting = true;
    player->bodyAnim->SetTrigger("Win");
    Step(2);
    EXPECT_TRUE(player->finished);
    EXPECT_FALSE(player->shooting);
    // The clip: RotateFirst at 1 s, RotateSecond at 2.5 s, RotateThird at 4 s, EndShit at 5.8 s.
    test::StepSeconds(engine, 1.55);
    Vector3 first = player->cam->LocalEulerAngles();
    EXPECT_NEAR(first.y, 104.776f, 1e-3);
    test::StepSeconds(engine, 3.3);  // past RotateThird's 0.75 s
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->VictoryOpacity(), 1.0f);
    Vector3 last = player->cam->LocalEulerAngles();
    EXPECT_NEAR(last.x, 360 - 27.872f, 1e-3);
    EXPECT_NEAR(last.y, 16.57f, 1e-3);
    test::StepSeconds(engine, 1.6);  // EndShit at 5.8 s, the load 0.5 s later
    EXPECT_TRUE(Log::Contains("Showing Ad: Interstitial_Android"));
    EXPECT_FALSE(gui);
    EXPECT_EQ(engine.Get<SceneManager>().ActiveSceneName(), "LevelSelect");
}

}  // namespace
}  // namespace bh
