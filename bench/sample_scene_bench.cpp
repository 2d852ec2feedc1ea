// The sample scenes drawn offscreen at 1280 x 720 (Mesa's software rasteriser here, so the
// figures are the CPU's): the range and the skirmish two seconds in, one frame per iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#if __has_include("platform/app/standard_services.h")
#include "platform/app/standard_services.h"
#endif
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/gl/screenshot.h"
#include "platform/scene/scene_manager.h"

namespace bh {
namespace {

void DrawSample(benchmark::State& state, const char* scene) {
    Log::SetEcho(false);
    std::string error;
    auto shooter = Screenshotter::Create(&error);
    if (!shooter) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine engine;
    engine.SetScreenSize(1280, 720);
#if __has_include("platform/app/standard_services.h")
    AddStandardServices(engine);
#else
    engine.Get<Input>();
#endif
    if (!engine.Get<SceneManager>().LoadSceneNow(scene)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    shooter->Draw(engine, &pixels, &w, &h);  // uploads meshes and textures once
    for (auto _ : state) {
        shooter->Draw(engine, &pixels, &w, &h);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["drawCalls"] = shooter->LastFrame().drawCalls;
    state.counters["triangles"] = shooter->LastFrame().triangles;
}

void BM_DrawRange(benchmark::State& state) { DrawSample(state, "Range"); }
void BM_DrawSkirmish(benchmark::State& state) { DrawSample(state, "Skirmish"); }
BENCHMARK(BM_DrawRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSkirmish)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bh
