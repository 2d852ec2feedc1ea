// The engine core's hot paths: resuming timed routines every frame (troops and turrets run one
// or more each) and finding active objects by tag (target searches, objective counts), and
// tearing a large tagged scene down.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace bh {
namespace {

class BenchHost : public Component {
    BH_COMPONENT(BenchHost, Component)
};
BH_REGISTER_AS(BenchHost, "CoreBenchHost")
void BenchHost::Reflect(TypeBuilder<BenchHost>&) {}

Routine EveryFrame(uint64_t* resumes) {
    for (;;) {
        ++*resumes;
        co_await NextFrame{};
    }
}

// One frame of N routines that each wait one frame; items are routine resumes.
void BM_RoutineResumeNextFrame(benchmark::State& state) {
    Log::SetEcho(false);
    const int routines = static_cast<int>(state.range(0));
    auto engine = std::make_unique<Engine>(1);
    uint64_t resumes = 0;
    // Ten routines a component, as a scene of troops running a few each.
    std::vector<BenchHost*> hosts;
    for (int i = 0; i < routines; ++i) {
        if (i % 10 == 0) hosts.push_back(engine->CreateObject("host")->AddComponent<BenchHost>());
        hosts.back()->StartRoutine(EveryFrame(&resumes));
    }
    engine->Step(1.0 / 60);
    resumes = 0;
    for (auto _ : state) engine->Step(1.0 / 60);
    if (resumes != static_cast<uint64_t>(routines) * state.iterations()) state.SkipWithError("routines missed a frame");
    state.SetItemsProcessed(static_cast<int64_t>(resumes));
}
BENCHMARK(BM_RoutineResumeNextFrame)->Arg(1000)->Arg(10000);

constexpr std::array<const char*, 4> kTags = {"Enemy", "Ally", "Pickup", "Untagged"};

// N objects with the tags in turn; every tenth object and the first fifth of them are inactive
// (troops switched on later), so searches skip inactive entries.
std::unique_ptr<Engine> TaggedScene(int objects) {
    auto engine = std::make_unique<Engine>(1);
    for (int i = 0; i < objects; ++i) {
        GameObject* g = engine->CreateObject("object" + std::to_string(i));
        g->SetTag(kTags[static_cast<size_t>(i) % kTags.size()]);
        if (i % 10 == 0 || i < objects / 5) g->SetActive(false);
    }
    return engine;
}

void BM_FindWithTag(benchmark::State& state) {
    Log::SetEcho(false);
    auto engine = TaggedScene(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        GameObject* g = engine->FindWithTag(kTags[i++ % kTags.size()]);
        benchmark::DoNotOptimize(g);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindWithTag)->Arg(1000)->Arg(10000);

// Items are objects returned.
void BM_FindAllWithTag(benchmark::State& state) {
    Log::SetEcho(false);
    auto engine = TaggedScene(static_cast<int>(state.range(0)));
    std::vector<GameObject*> found;
    int64_t returned = 0;
    for (auto _ : state) {
        found.clear();
        engine->FindAllWithTag("Enemy", found);
        benchmark::DoNotOptimize(found.data());
        returned += static_cast<int64_t>(found.size());
    }
    state.SetItemsProcessed(returned);
    state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK(BM_FindAllWithTag)->Arg(1000)->Arg(10000);

// Tearing down a scene whose objects share a few tags (the engine going away, as at exit);
// items are objects destroyed. Time per object stays flat from 100,000 to 1,000,000 objects.
void BM_TeardownTaggedScene(benchmark::State& state) {
    Log::SetEcho(false);
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = TaggedScene(objects);
        state.ResumeTiming();
        engine.reset();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_TeardownTaggedScene)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace bh
