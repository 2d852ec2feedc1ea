// What the look puts in the frame packet, without a graphics context: meshes of their own in
// batches (shared ones instanced together), terrain layers, the Sky's atmosphere, shadow softness.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/frame_builder.h"
#include "platform/render/light.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/render/sky.h"
#include "platform/terrain/terrain.h"

namespace bh {
namespace {

TEST(LookPacketTest, OwnMeshesBatchByMeshAndTheSkyFillsTheAtmosphere) {
    Log::SetEcho(false);
    Engine engine;
    engine.CreateObject("Camera")->AddComponent<Camera>();
    GameObject* sun = engine.CreateObject("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(90, 0, 0));  // straight down
    sun->AddComponent<Light>();
    auto quad = std::make_shared<Mesh>("quad", std::vector<Mesh::Vertex>(3), std::vector<uint32_t>{0, 1, 2});
    auto other = std::make_shared<Mesh>("other", std::vector<Mesh::Vertex>(3), std::vector<uint32_t>{0, 2, 1});
    auto paint = std::make_shared<Material>("Paint");
    for (const auto& m : {quad, quad, other}) {
        auto* r = engine.CreateObject("Part")->AddComponent<MeshRenderer>();
        r->SetMesh(m);
        r->SetSharedMaterial(AssetRef<Material>(paint));
    }
    engine.CreateObject("Box")->AddComponent<MeshRenderer>()->SetSharedMaterial(AssetRef<Material>(paint));
    GameObject* ground = engine.CreateObject("Ground");
    ground->SetActive(false);
    auto* terrain = ground->AddComponent<Terrain>();
    terrain->resolution = 9;
    terrain->layers = {AssetRef<Texture>(Texture::Create("a", 1, 1, {1, 2, 3, 255})),
                       AssetRef<Texture>(Texture::Create("b", 1, 1, {4, 5, 6, 255}))};
    ground->SetActive(true);

    FrameBuilder builder;
    FramePacket p;
    builder.Build(engine, 64, 48, p);
    EXPECT_FALSE(p.atmosphere.sky) << "no Sky yet";
    ASSERT_EQ(p.batches.size(), 4u);  // the box, the shared quad (twice), the other mesh, the terrain
    int quads = 0, layered = 0;
    for (const DrawBatch& b : p.batches) {
        if (b.customMesh.get() == quad.get()) quads += static_cast<int>(b.count);
        // The terrain's layers arrive baked into one colour map.
        if (b.texture && b.texture->Name() == "terrain colour") {
            ++layered;
            EXPECT_EQ(b.layerCount, 0);
            EXPECT_EQ(b.customMesh->TriangleCount(), 8u * 8u * 2u);
        }
    }
    EXPECT_EQ(quads, 2) << "one instanced batch for the two renderers of one mesh";
    EXPECT_EQ(layered, 1);
    // Layers on a material of its own are drawn live, blended in the shader.
    auto live = std::make_shared<Material>("Live");
    live->SetLayers({AssetRef<Texture>(Texture::Create("a", 1, 1, {1, 2, 3, 255})),
                     AssetRef<Texture>(Texture::Create("b", 1, 1, {4, 5, 6, 255}))});
    auto* blended = engine.CreateObject("Blended")->AddComponent<MeshRenderer>();
    blended->SetMesh(other);
    blended->SetSharedMaterial(AssetRef<Material>(live));
    builder.Build(engine, 64, 48, p);
    bool found = false;
    for (const DrawBatch& b : p.batches)
        if (b.layerCount == 2) found = b.layers[1]->Name() == "b";
    EXPECT_TRUE(found);

    auto* sky = engine.CreateObject("Sky")->AddComponent<Sky>();
    sky->fogDensity = 0.01f;
    sky->sunSize = 4;
    Quality::SetLevel(2, true);
    builder.Build(engine, 64, 48, p);
    EXPECT_TRUE(p.atmosphere.sky);
    EXPECT_NEAR(p.atmosphere.toSun.y, 1, 1e-5f) << "towards the sun: against the light";
    EXPECT_NEAR(p.atmosphere.sunCos, std::cos(2 * kDeg2Rad), 1e-6f);
    EXPECT_FLOAT_EQ(p.atmosphere.fogDensity, 0.01f);
    EXPECT_EQ(p.clearColor, sky->horizon);
    EXPECT_EQ(p.quality.shadowSoftness, Quality::Current().shadowSoftness);
    Quality::SetLevel(0, true);
    builder.Build(engine, 64, 48, p);
    EXPECT_EQ(p.quality.shadowSoftness, Quality::Current().shadowSoftness);
    sky->gameObject()->SetActive(false);
    builder.Build(engine, 64, 48, p);
    EXPECT_FALSE(p.atmosphere.sky);
}

// Terrain comes in patches (its mesh's parts): the packet leaves out those out of view and gives
// each run of patches the shadows it needs: none where no caster's shadow can fall, hard-edged
// far from the camera, as the quality level draws them near it.
TEST(LookPacketTest, TerrainPatchesOutOfViewAreLeftOutAndEachGetsTheShadowsItNeeds) {
    Log::SetEcho(false);
    Quality::SetLevel(0, true);
    Engine engine;
    GameObject* cam = engine.CreateObject("Camera");
    cam->transform()->SetPosition({0, 2, -55});
    cam->transform()->SetRotation(Quaternion::Euler(10, 0, 0));
    cam->AddComponent<Camera>();
    GameObject* sun = engine.CreateObject("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(90, 0, 0));  // straight down
    sun->AddComponent<Light>();
    GameObject* ground = engine.CreateObject("Ground");
    ground->SetActive(false);
    auto* terrain = ground->AddComponent<Terrain>();
    terrain->size = {120, 4, 120};
    terrain->resolution = 61;  // 2 m cells: 12 m patches of 6 x 6 cells, 10 x 10 of them
    ground->SetActive(true);
    for (Vector3 at : {Vector3{5, 0.5f, -45}, Vector3{5, 0.5f, 6}}) {
        GameObject* box = engine.CreateObject("Box");
        box->transform()->SetPosition(at);
        box->AddComponent<MeshRenderer>();
    }

    FrameBuilder builder;
    FramePacket p;
    builder.Build(engine, 64, 48, p);
    const Mesh* mesh = nullptr;
    std::vector<const DrawBatch*> runs;
    for (const DrawBatch& b : p.batches)
        if (b.customMesh && !b.customMesh->Parts().empty()) {
            mesh = b.customMesh.get();
            runs.push_back(&b);
        }
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->Parts().size(), 100u);
    // The run that draws the patch under a point, or null when it is left out.
    auto runAt = [&](float x, float z) -> const DrawBatch* {
        for (const Mesh::Part& part : mesh->Parts()) {
            Vector3 lo = part.bounds.Min(), hi = part.bounds.Max();
            if (x < lo.x || x > hi.x || z < lo.z || z > hi.z) continue;
            for (const DrawBatch* r : runs)
                if (part.firstIndex >= r->firstIndex && part.firstIndex < r->firstIndex + r->indexCount) return r;
            return nullptr;
        }
        return nullptr;
    };
    ASSERT_TRUE(runAt(5, -45));
    EXPECT_EQ(runAt(5, -45)->shadows, DrawBatch::Shadows::AsQuality) << "under the near box";
    ASSERT_TRUE(runAt(5, 6));
    EXPECT_EQ(runAt(5, 6)->shadows, DrawBatch::Shadows::Hard) << "under the far box";
    ASSERT_TRUE(runAt(40, 30));
    EXPECT_EQ(runAt(40, 30)->shadows, DrawBatch::Shadows::None) << "no caster near";
    EXPECT_FALSE(runAt(-55, -50)) << "beside the camera, out of view";
    size_t drawn = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        drawn += runs[i]->indexCount;
        EXPECT_EQ(runs[i]->count, 1u);
        if (i == 0) continue;
        EXPECT_FALSE(runs[i]->shadows == runs[i - 1]->shadows &&
                     runs[i - 1]->firstIndex + runs[i - 1]->indexCount == runs[i]->firstIndex)
            << "neighbouring patches alike are drawn together";
    }
    EXPECT_LT(drawn, mesh->Indices().size());
    EXPECT_GT(drawn, mesh->Indices().size() / 3);

    // Without shadows no patch takes any.
    Quality::SetLevel(2, true);  // "Low"
    builder.Build(engine, 64, 48, p);
    for (const DrawBatch& b : p.batches) {
        if (b.indexCount > 0) {
            EXPECT_EQ(b.shadows, DrawBatch::Shadows::None);
        }
    }
    Quality::SetLevel(0, true);
}

}  // namespace
}  // namespace bh
