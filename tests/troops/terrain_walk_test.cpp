// Troops on terrain: the navigation mesh is baked from the height field and a troop's agent
// carries it over the ground's shape.
#include <gtest/gtest.h>

#include "platform/terrain/terrain.h"
#include "troop_test_util.h"

namespace bh {
namespace {

class TerrainWalkTest : public test::TroopTest {};

TEST_F(TerrainWalkTest, ATroopRunsOverARidgeToItsObjectiveWithItsAgentOn) {
    // 80 x 80 m, a 4 m ridge right across the middle: no way round it.
    auto field = std::make_shared<HeightField>(81, 81, 80, 80);
    for (int r = 0; r < field->Rows(); ++r)
        for (int c = 0; c < field->Columns(); ++c) {
            float z = field->SamplePosition(c, r).z;
            if (std::fabs(z) < 12) field->Set(c, r, 2 + 2 * std::cos(z / 12 * kPi));
        }
    GameObject* ground = engine.CreateObject("Ground");
    ground->SetTag("LevelPart");
    ground->transform()->SetPosition({0, 1, 0});
    auto* terrain = ground->AddComponent<Terrain>();
    terrain->SetHeights(field);
    engine.Get<Navigation>().Bake();
    ASSERT_TRUE(engine.Get<Navigation>().HasMesh());

    ObjectiveZone* zone = Zone({0, 1, 28}, {20, 6, 16});
    test::TroopSpec spec;
    spec.position = {0, 1, -28};
    AI* troop = Troop(spec);
    ASSERT_TRUE(AgentOn(troop));

    float highest = -100, worstOffGround = 0;
    bool reached = false;
    for (int i = 0; i < 40 * 60 && !reached; ++i) {
        engine.Step(test::kFrame);
        Vector3 p = troop->transform()->Position();
        highest = std::max(highest, p.y);
        worstOffGround = std::max(worstOffGround, std::fabs(p.y - terrain->GroundHeight(p)));
        reached = troop->standingInObjective;
    }
    EXPECT_TRUE(reached) << "it got to " << troop->transform()->Position().z;
    EXPECT_TRUE(AgentOn(troop));
    EXPECT_GT(highest, 1 + 4 - 0.5f) << "over the ridge, not through it";
    EXPECT_LT(worstOffGround, 0.35f) << "its feet stayed on the ground";
    EXPECT_EQ(troop->CurrentObjective(), zone);
}

}  // namespace
}  // namespace bh
