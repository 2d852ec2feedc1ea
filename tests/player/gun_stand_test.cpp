// The firing range's gun stands hold their gun's trigger for `onSeconds`, then let go for
// `offSeconds`, and the gun fires exactly at its rate meanwhile: the machine gun (600 a minute,
// 50 rounds) has fired 30 volleys after its first three seconds.
#include <gtest/gtest.h>

#include "combat/gun.h"
#include "platform/app/standard_services.h"
#include "platform/scene/scene_manager.h"
#include "player/gun_stand.h"
#include "support/support.h"

namespace bh {
namespace {

class GunStandTest : public test::QuietLogTest {};

TEST_F(GunStandTest, TheRangeMachineGunFiresAtItsRateWhileItsStandHoldsTheTrigger) {
    Engine engine;
    AddStandardServices(engine);
    SceneRegistry::Load();
    ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow("Range"));
    Gun* mg = nullptr;
    std::vector<GunStand*> stands;
    engine.FindAll(stands);
    for (GunStand* s : stands)
        if (s->gun && s->gun->gameObject()->Name() == "Range MG") mg = s->gun.Get();
    ASSERT_TRUE(mg);
    ASSERT_EQ(mg->currentAmmoInMag, 50);
    test::StepFrames(engine, 180);  // three seconds held
    EXPECT_EQ(mg->currentAmmoInMag, 20);
    test::StepFrames(engine, 60);  // the stand's second off: no more shots
    EXPECT_EQ(mg->currentAmmoInMag, 20);
}

}  // namespace
}  // namespace bh
