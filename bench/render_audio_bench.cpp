// The per-frame work of the render data and the audio service: choosing level-of-detail levels,
// collecting the draw list, building the frame packet, advancing playing voices.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/frame_builder.h"
#include "platform/render/light.h"
#include "platform/render/lod_group.h"
#include "platform/render/material.h"
#include "platform/render/render_world.h"

namespace bh {
namespace {

// N models of three levels each, spread along a line in front of the camera so that every
// level is in use; items are groups chosen.
void BM_UpdateLods(benchmark::State& state) {
    Log::SetEcho(false);
    const int groups = static_cast<int>(state.range(0));
    auto engine = std::make_unique<Engine>(1);
    engine->CreateObject("Camera")->AddComponent<Camera>();
    for (int i = 0; i < groups; ++i) {
        GameObject* model = engine->CreateObject("Model");
        model->transform()->SetPosition({static_cast<float>(i % 7), 0, 1.0f + static_cast<float>(i % 50)});
        std::vector<LOD> levels(3);
        const float heights[] = {0.6f, 0.3f, 0.1f};
        for (int l = 0; l < 3; ++l) {
            GameObject* part = engine->CreateObject("Part", model->transform());
            levels[static_cast<size_t>(l)].screenRelativeTransitionHeight = heights[l];
            levels[static_cast<size_t>(l)].renderers = {part->AddComponent<MeshRenderer>()};
        }
        model->AddComponent<LODGroup>()->SetLevels(levels);
    }
    RenderWorld& world = engine->Get<RenderWorld>();
    for (auto _ : state) world.UpdateLods();
    state.SetItemsProcessed(static_cast<int64_t>(groups) * state.iterations());
}
BENCHMARK(BM_UpdateLods)->Arg(100)->Arg(1000);

// The draw list of N visible renderers in a buffer reused from frame to frame.
void BM_CollectVisible(benchmark::State& state) {
    Log::SetEcho(false);
    const int renderers = static_cast<int>(state.range(0));
    auto engine = std::make_unique<Engine>(1);
    for (int i = 0; i < renderers; ++i) {
        GameObject* g = engine->CreateObject("Crate");
        g->transform()->SetPosition({static_cast<float>(i), 0, 5});
        g->AddComponent<MeshRenderer>();
    }
    RenderWorld& world = engine->Get<RenderWorld>();
    std::vector<DrawItem> items;
    world.CollectVisible(items);
    for (auto _ : state) {
        world.CollectVisible(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(renderers) * state.iterations());
}
BENCHMARK(BM_CollectVisible)->Arg(1000)->Arg(10000);

// The frame packet of N visible renderers over three meshes and twelve materials, lit with
// shadows: sorting into batches, matrices, the view and the shadow fit. A packet reused from
// frame to frame; items are renderers.
void BM_BuildFramePacket(benchmark::State& state) {
    Log::SetEcho(false);
    const int renderers = static_cast<int>(state.range(0));
    auto engine = std::make_unique<Engine>(1);
    engine->SetScreenSize(1280, 720);
    GameObject* cam = engine->CreateObject("Camera");
    cam->transform()->SetPosition({0, 12, -30});
    cam->transform()->SetRotation(Quaternion::Euler(25, 0, 0));
    cam->AddComponent<Camera>();
    engine->CreateObject("Sun")->AddComponent<Light>();
    std::vector<std::shared_ptr<Material>> materials;
    for (int i = 0; i < 12; ++i) materials.push_back(std::make_shared<Material>("m" + std::to_string(i)));
    const PrimitiveMesh meshes[] = {PrimitiveMesh::Box, PrimitiveMesh::Capsule, PrimitiveMesh::Sphere};
    for (int i = 0; i < renderers; ++i) {
        GameObject* g = engine->CreateObject("Thing");
        g->transform()->SetPosition({static_cast<float>(i % 40) - 20, 0.5f, static_cast<float>(i / 40)});
        auto* r = g->AddComponent<MeshRenderer>();
        r->mesh = meshes[i % 3];
        r->SetSharedMaterial(AssetRef<Material>(materials[static_cast<size_t>(i) % materials.size()]));
    }
    FrameBuilder builder;
    FramePacket packet;
    builder.Build(*engine, 1280, 720, packet);
    for (auto _ : state) {
        builder.Build(*engine, 1280, 720, packet);
        benchmark::DoNotOptimize(packet.instances.data());
    }
    state.counters["batches"] = static_cast<double>(packet.batches.size());
    state.SetItemsProcessed(static_cast<int64_t>(renderers) * state.iterations());
}
BENCHMARK(BM_BuildFramePacket)->Arg(1000)->Arg(10000);

// N looping sources playing at once, advanced one frame; items are voices advanced.
void BM_AudioAdvance(benchmark::State& state) {
    Log::SetEcho(false);
    const int sources = static_cast<int>(state.range(0));
    auto engine = std::make_unique<Engine>(1);
    AssetRef<AudioClip> clip(AudioClip::Create("loop", 1000, 1, std::vector<int16_t>(1000, 0)));
    for (int i = 0; i < sources; ++i) {
        auto* s = engine->CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = true;
        s->pitch = 0.8f + 0.01f * static_cast<float>(i % 40);
        s->Play();
    }
    Audio& audio = engine->Get<Audio>();
    for (auto _ : state) audio.Advance(1.0f / 60);
    state.SetItemsProcessed(static_cast<int64_t>(sources) * state.iterations());
}
BENCHMARK(BM_AudioAdvance)->Arg(32)->Arg(256);

}  // namespace
}  // namespace bh
