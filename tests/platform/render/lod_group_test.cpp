/*
 * Checks how a LODGroup chooses one level of renderers from the share of the screen height its
 * model fills, and how that choice combines with the enabled flag, the object's active state and
 * the quality bias. The fixture puts a camera and a three-level model into an engine; tests move
 * the model, step the engine and read back which renderers show. Moving the model or changing the
 * quality needs a Step before the level follows, while SetLevels and disabling the group act at
 * once. Later tests cover renderer lookup, uneven scene data, world bounds and the snapshot's
 * render summary.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/snapshot_json.h"
#include "platform/render/camera.h"
#include "platform/render/lod_group.h"
#include "platform/render/quality.h"
#include "platform/render/render_world.h"

#include <nlohmann/json.hpp>

namespace bh {
namespace {

// Level 0 of this table leaves heights unbiased; level 1 doubles them.
const char* kTestQuality = R"({ "levels": [
    { "name": "Plain", "lodBias": 1 }, { "name": "Double", "lodBias": 2 }, { "name": "Half", "lodBias": 0.5 } ] })";

// A camera at the origin looking along +z, and a model with three levels, each one unit box
// renderer on a child of the group's object.
class LodTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        std::string error;
        ASSERT_TRUE(Quality::LoadText(kTestQuality, "quality.json", &error)) << error;
        engine.SetScreenSize(800, 600);
        camera = engine.CreateObject("Camera")->AddComponent<Camera>();
        model = engine.CreateObject("Model");
        for (int i = 0; i < 3; ++i) {
            GameObject* g = engine.CreateObject("Level" + std::to_string(i), model->transform());
            r[i] = g->AddComponent<MeshRenderer>();
        }
        group = model->AddComponent<LODGroup>();
        // The renderers must exist by now, because Levels copies their pointers out of r.
        group->SetLevels(Levels({0.6f, 0.3f, 0.1f}));
    }
    // The quality table is shared by the whole process, so the test table and the level a test
    // chose must not reach the next test.
    void TearDown() override { Quality::Load(); }

    // Level i gets renderer r[i], so at most three heights can be given.
    std::vector<LOD> Levels(std::vector<float> heights) {
        std::vector<LOD> levels(heights.size());
        for (size_t i = 0; i < heights.size(); ++i) {
            levels[i].screenRelativeTransitionHeight = heights[i];
            levels[i].renderers = {r[i]};
        }
        return levels;
    }
    // Puts the model where a unit box is `relativeHeight` of the screen tall.
    void PlaceAtRelativeHeight(float relativeHeight) {
        // At distance d, a view with a half angle of 30 degrees is 2 * d * tan(30) tall, and this
        // solves for d. For 0.45 that is 1 / (2 * 0.577 * 0.45), about 1.92 units. The height must
        // be above zero, and the camera must keep a 60 degree field of view.
        float distance = 1.0f / (2.0f * std::tan(30 * kDeg2Rad) * relativeHeight);
        model->transform()->SetPosition({0, 0, distance});
    }
    // One digit for each renderer in level order, so "010" means that only level 1 shows.
    std::string Shown() {
        std::string s;
        for (auto* x : r) s += x->IsVisible() ? '1' : '0';
        return s;
    }

    Engine engine;
    Camera* camera = nullptr;
    GameObject* model = nullptr;
    MeshRenderer* r[3] = {};
    LODGroup* group = nullptr;
};

// The rows sit just above and exactly on each threshold, so a change from "greater" to "greater or
// equal" fails here.
TEST_F(LodTest, LevelIsTheFirstWhoseTransitionHeightIsBelow) {
    const struct {
        float height;
        int level;
    } rows[] = {
        {1.0f, 0},   {0.6001f, 0}, {0.6f, 1},  // equal is not below: the next level
        {0.4f, 1},   {0.3001f, 1}, {0.3f, 2},
        {0.2f, 2},   {0.1001f, 2}, {0.1f, -1},  // beyond the last level nothing is shown
        {0.01f, -1}, {0.0f, -1},   {INFINITY, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.height);
        EXPECT_EQ(group->LevelForHeight(row.height), row.level);
    }
}

TEST_F(LodTest, RenderPhaseShowsOnlyTheCurrentLevel) {
    const struct {
        float height;
        int level;
        const char* shown;
    } rows[] = {{0.9f, 0, "100"}, {0.45f, 1, "010"}, {0.2f, 2, "001"}, {0.05f, -1, "000"}, {0.9f, 0, "100"}};
    // The last row repeats the first: a group that has hidden everything must bring level 0 back
    // when the model comes near again.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.height);
        PlaceAtRelativeHeight(row.height);
        engine.Step(1.0 / 60);
        EXPECT_EQ(group->CurrentLevel(), row.level);
        EXPECT_EQ(Shown(), row.shown);
        for (auto* x : r) EXPECT_TRUE(x->Enabled());  // the enabled flag belongs to game code
    }
    // The list handed to drawing must agree with IsVisible. The last row left level 0 current, so
    // it holds r[0] alone.
    std::vector<DrawItem> items;
    engine.Get<RenderWorld>().CollectVisible(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].renderer, r[0]);
}

TEST_F(LodTest, QualityBiasScalesTheHeight) {
    PlaceAtRelativeHeight(0.45f);
    const struct {
        int quality;
        int level;
    } rows[] = {{0, 1}, {1, 0}, {2, 2}};  // 0.45 x 1, x 2 = 0.9, x 0.5 = 0.225
    // The model stays where it is, so only the bias moves the level. 0.9 is above 0.6 and gives
    // level 0; 0.225 lies between 0.1 and 0.3 and gives level 2.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.quality);
        Quality::SetLevel(row.quality, true);
        engine.Step(1.0 / 60);
        EXPECT_EQ(group->CurrentLevel(), row.level);
    }
}

TEST_F(LodTest, GameCodeEnabledFlagAndLodCullingStayApart) {
    PlaceAtRelativeHeight(0.9f);
    r[0]->SetEnabled(false);  // the tank vanishes
    engine.Step(1.0 / 60);
    EXPECT_EQ(Shown(), "000");
    // Level 0 is current at 0.9, so the group does not cull this renderer; the game's flag alone
    // hides it.
    EXPECT_FALSE(r[0]->CulledByLod());
    PlaceAtRelativeHeight(0.45f);
    engine.Step(1.0 / 60);
    EXPECT_FALSE(r[0]->Enabled());
    EXPECT_TRUE(r[0]->CulledByLod());
    // The flag is set while the group still culls this renderer. It shows once the step at 0.9 has
    // lifted the culling too, as both conditions must allow it.
    r[0]->SetEnabled(true);
    PlaceAtRelativeHeight(0.9f);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Shown(), "100");
}

// The detail setting gives the group a copy whose level 0 draws level 1's renderers, and later
// gives the authored levels back.
TEST_F(LodTest, SetLevelsReplacesAndRestores) {
    PlaceAtRelativeHeight(0.9f);
    engine.Step(1.0 / 60);
    std::vector<LOD> authored = group->GetLevels();
    ASSERT_EQ(authored.size(), 3u);
    EXPECT_FLOAT_EQ(authored[1].screenRelativeTransitionHeight, 0.3f);

    std::vector<LOD> med = authored;
    // r[1] now belongs to levels 0 and 1, and r[0] to none. A shared renderer must show while
    // either of its levels is current, so leaving level 1 out must not hide it when level 0 is
    // chosen.
    med[0].renderers = med[1].renderers;
    med[0].fadeTransitionWidth = med[1].fadeTransitionWidth;
    group->SetLevels(med);
    // Out of every level, the most detailed model draws like any renderer: the detail setting
    // switches its object off.
    EXPECT_EQ(Shown(), "110");  // chosen at once
    r[0]->gameObject()->SetActive(false);
    EXPECT_EQ(Shown(), "010");
    // Only the renderers and the fade width were copied, so level 0 still begins above 0.6.
    EXPECT_FLOAT_EQ(group->GetLevels()[0].screenRelativeTransitionHeight, 0.6f);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Shown(), "010");

    // The object must be active again first, since giving the levels back does not undo
    // SetActive(false).
    r[0]->gameObject()->SetActive(true);
    group->SetLevels(authored);
    EXPECT_EQ(Shown(), "100");
    // A renderer dropped from the levels shows again.
    group->SetLevels({authored[1], authored[2]});
    engine.Step(1.0 / 60);
    // At 0.9 the new level 0 is the old level 1, so r[1] shows. r[0] is in no level and its
    // culling is lifted; r[2] stays culled.
    EXPECT_EQ(Shown(), "110");
}

TEST_F(LodTest, DisabledGroupOrNoCamera) {
    PlaceAtRelativeHeight(0.2f);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Shown(), "001");
    group->SetEnabled(false);
    // Disabling the group lifts its culling without a step, so all three levels draw together.
    EXPECT_EQ(Shown(), "111");
    engine.Step(1.0 / 60);
    EXPECT_EQ(Shown(), "111");
    group->SetEnabled(true);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Shown(), "001");
    camera->SetEnabled(false);
    engine.Step(1.0 / 60);
    // Without a camera there is no height to measure. The group falls back to the most detailed
    // level, although the placement at 0.2 would give level 2.
    EXPECT_EQ(Shown(), "100");
    EXPECT_EQ(group->CurrentLevel(), 0);
}

TEST_F(LodTest, DestroyedRendererLeavesTheGroupWorking) {
    PlaceAtRelativeHeight(0.45f);
    engine.Destroy(r[1]->gameObject());
    // The group still lists the destroyed renderer. Two steps make it choose a level on the frame
    // after the destruction as well.
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    // The height alone decides the level. An empty level 1 stays current and no neighbour stands
    // in for it, so nothing is visible.
    EXPECT_EQ(group->CurrentLevel(), 1);
    EXPECT_FALSE(r[0]->IsVisible());
    EXPECT_FALSE(r[2]->IsVisible());
    EXPECT_EQ(engine.Get<RenderWorld>().VisibleCount(), 0u);
}

TEST_F(LodTest, SkinnedRendererIsItsOwnKindButARenderer) {
    GameObject* hands = engine.CreateObject("Hands");
    GameObject* left = engine.CreateObject("LeftHand", hands->transform());
    left->AddComponent<MeshRenderer>();
    GameObject* skin = engine.CreateObject("Skin", left->transform());
    auto* skinned = skin->AddComponent<SkinnedMeshRenderer>();
    // Skin sits below LeftHand, so switching off the parent also hides it from searches that skip
    // inactive objects. Passing true includes them.
    left->SetActive(false);
    EXPECT_EQ(hands->GetComponentInChildren<SkinnedMeshRenderer>(true), skinned);
    EXPECT_EQ(hands->GetComponentInChildren<SkinnedMeshRenderer>(), nullptr);
    std::vector<Renderer*> all;
    hands->GetComponentsInChildren<Renderer>(all, true);
    // A search by the base class finds both kinds, the plain renderer and the skinned one.
    EXPECT_EQ(all.size(), 2u);
    EXPECT_TRUE(skinned->IsSkinned());
}

TEST_F(LodTest, SceneDataListsOfDifferentLengthsAreReported) {
    // As a scene file would leave them: uneven lists, filled before the creation step.
    GameObject* h = engine.CreateObject("Bush");
    h->SetActive(false);
    auto* lod = h->AddComponent<LODGroup>();
    lod->transitionHeights = {0.5f, 0.2f};
    lod->levelRenderers = {{r[0]}};
    h->SetActive(true);  // its creation step runs now
    EXPECT_TRUE(Log::Contains(
        "LODGroup on Bush: 2 transitionHeights, 0 fadeTransitionWidths and 1 levelRenderers; each level needs one of "
        "each (missing values read as 0)"));
    // The number of levels follows levelRenderers, here one, and not the two heights. The second
    // height is left unused.
    EXPECT_EQ(lod->GetLevels().size(), 1u);
}

TEST_F(LodTest, WorldBoundsFollowPlacementAndMesh) {
    GameObject* g = engine.CreateObject("Pillar");
    auto* pillar = g->AddComponent<MeshRenderer>();
    pillar->mesh = PrimitiveMesh::Cylinder;  // 1 wide, 2 high
    g->transform()->SetPosition({5, 1, 0});
    g->transform()->SetLocalScale({2, 1, 2});
    g->transform()->SetRotation(Quaternion::Euler(0, 0, 90));  // lying along x
    // The mesh is 1 x 2 x 1 and the scale makes it 2 x 2 x 2. Turning it by 90 degrees about z
    // swaps x and y, so each side stays 2, and the centre stays at the object's position.
    Bounds b = pillar->WorldBounds();
    EXPECT_NEAR(b.center.x, 5, 1e-4f);
    EXPECT_NEAR(b.size.x, 2, 1e-4f);
    EXPECT_NEAR(b.size.y, 2, 1e-4f);
    EXPECT_NEAR(b.size.z, 2, 1e-4f);
}

TEST_F(LodTest, SnapshotSummarisesCameraAndVisibleRenderers) {
    PlaceAtRelativeHeight(0.45f);
    // The crate is in no group, so level choice never hides it. Levels 0 and 2 are culled at 0.45
    // and must not be counted.
    engine.CreateObject("Crate")->AddComponent<MeshRenderer>();
    engine.Step(1.0 / 60);
    nlohmann::json s = snapshot_json::Take(engine, "Test")["render"];
    EXPECT_EQ(s["camera"]["object"], "Camera");
    EXPECT_EQ(s["visibleRenderers"], 2);  // level 1 and the crate
    EXPECT_EQ(s["quality"]["name"], "Plain");
}

}  // namespace
}  // namespace bh
