// One frame of a sample scene as the headless runner runs it (every standard service, no
// drawing), in its steady state: the scene loaded and run for ten seconds first, so that its
// pools and buffers have grown to their working size.
//
//   build/bh_bench --benchmark_filter=BM_SceneFrame
//
// Counters: allocs/frame (heap allocations, malloc and operator new, per frame; the goal is 0),
// objects (live objects at the end).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "alloc_count.h"
#include "platform/app/standard_services.h"
#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene_manager.h"

namespace bh {
namespace {

constexpr double kFrame = 1.0 / 60;
const char* const kScenes[] = {"scenes/range.json", "scenes/skirmish.json", "scenes/overlays.json"};

void BM_SceneFrame(benchmark::State& state) {
    Log::SetEcho(false);
    Prefs::OpenInMemory();
    const std::string file = kScenes[state.range(0)];
    state.SetLabel(file);
    std::string full, error;
    if (!ResolveContentPath(file, &full, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        Engine engine(1);
        AddStandardServices(engine);
        if (!engine.Get<SceneManager>().LoadFileNow(full, file, file)) {
            state.SkipWithError(("cannot load " + file).c_str());
            return;
        }
        for (int i = 0; i < 600; ++i) engine.Step(kFrame);
        uint64_t allocations = 0;
        for (auto _ : state) {
            bench::AllocationScope counted;
            engine.Step(kFrame);
            allocations += counted.Count();
        }
        state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
        state.counters["objects"] = static_cast<double>(engine.Objects().size());
    }
    Prefs::OpenInMemory();
}
BENCHMARK(BM_SceneFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
