// Drawing costs on the offscreen context (Mesa's software rasteriser here, so the figures are
// the CPU's): a battlefield-sized scene of many renderers over a few materials, grouped into
// instanced draw calls, and the GUI's text through the font atlas.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"

namespace bh {
namespace {

class BenchHud : public Component {
    BH_COMPONENT(BenchHud, Component)
public:
    GuiStyle style;
    void OnGui() override {
        for (int i = 0; i < 20; ++i)
            GUI::Box(Rect(10, 10 + 20.0f * static_cast<float>(i), 300, 18), "Ammo 30 / 120   Health 100", style);
    }
};
BH_REGISTER(BenchHud)
void BenchHud::Reflect(TypeBuilder<BenchHud>&) {}

// range(0): renderers; range(1): materials they share; range(2): picture width (16:9). A tiny
// picture leaves the rasteriser almost nothing, so it shows the cost of preparing the frame.
void BM_DrawScene(benchmark::State& state) {
    Log::SetEcho(false);
    std::string error;
    auto shooter = Screenshotter::Create(&error);
    if (!shooter) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine engine;
    engine.SetScreenSize(static_cast<int>(state.range(2)), static_cast<int>(state.range(2) * 9 / 16));
    AddStandardServices(engine);
    GameObject* cam = engine.CreateObject("Camera");
    cam->transform()->SetPosition({0, 12, -30});
    cam->transform()->SetRotation(Quaternion::Euler(25, 0, 0));
    cam->AddComponent<Camera>();
    engine.CreateObject("Sun")->AddComponent<Light>();
    std::vector<std::shared_ptr<Material>> materials;
    for (int i = 0; i < state.range(1); ++i) {
        materials.push_back(std::make_shared<Material>("m" + std::to_string(i)));
        materials.back()->SetColor({0.2f + 0.1f * static_cast<float>(i % 8), 0.5f, 0.3f});
    }
    const PrimitiveMesh meshes[] = {PrimitiveMesh::Box, PrimitiveMesh::Capsule, PrimitiveMesh::Sphere};
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* g = engine.CreateObject("Thing");
        g->transform()->SetPosition({static_cast<float>(i % 40) - 20, 0.5f, static_cast<float>(i / 40)});
        auto* r = g->AddComponent<MeshRenderer>();
        r->mesh = meshes[i % 3];
        r->SetSharedMaterial(AssetRef<Material>(materials[static_cast<size_t>(i) % materials.size()]));
    }
    engine.CreateObject("HUD")->AddComponent<BenchHud>();
    engine.Step(1.0 / 60);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    for (auto _ : state) {
        shooter->Draw(engine, &pixels, &w, &h);  // reading back waits for the drawing to finish
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["drawCalls"] = shooter->LastFrame().drawCalls;
    state.counters["renderers"] = shooter->LastFrame().renderers;
}
BENCHMARK(BM_DrawScene)
    ->Args({300, 6, 640})
    ->Args({1200, 12, 640})
    ->Args({1200, 12, 16})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bh
