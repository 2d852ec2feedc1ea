// Navigation's hot path: the crowd moving every agent each frame (troops re-planning once a
// second), and the bake of a level against its load from the cache.
//   BH_BATTLE_FRAMES=120 valgrind --tool=callgrind --toggle-collect='bh::Engine::Step*'
//       build/bh_bench --benchmark_filter=BM_NavAgentsWalking/1000/
// (instructions of 30 warm-up and 120 timed frames)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace bh {
namespace {

std::filesystem::path BenchCache() {
    return std::filesystem::temp_directory_path() / ("bh_nav_bench_" + std::to_string(getpid()));
}

// A 100 x 100 m floor with 40 crates and a few walls, placed by the seeded random source.
void BuildField(Engine& engine) {
    GameObject* ground = engine.CreateObject("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
    Random& r = engine.random();
    for (int i = 0; i < 48; ++i) {
        GameObject* g = engine.CreateObject(i < 40 ? "Crate" : "Wall");
        Vector3 size = i < 40 ? Vector3{2, 2, 2} : Vector3{r.Range(6.0f, 14.0f), 3, 0.5f};
        g->transform()->SetPosition({r.Range(-45.0f, 45.0f), size.y * 0.5f, r.Range(-45.0f, 45.0f)});
        g->transform()->SetEulerAngles({0, r.Range(0.0f, 180.0f), 0});
        g->AddComponent<BoxCollider>()->size = size;
    }
}

Vector3 RandomSpot(Random& r) { return {r.Range(-48.0f, 48.0f), 0, r.Range(-48.0f, 48.0f)}; }

// One frame (engine.Step) of N walking agents; a sixtieth of them get a new destination each
// frame, as troops re-planning once a second. Items are agent updates.
void BM_NavAgentsWalking(benchmark::State& state) {
    Log::SetEcho(false);
    const int count = static_cast<int>(state.range(0));
    auto engine = std::make_unique<Engine>(7);
    Navigation& nav = engine->Get<Navigation>();
    nav.SetCacheFolder(BenchCache().string());
    BuildField(*engine);
    nav.Bake();
    Random& r = engine->random();
    std::vector<NavAgent*> agents;
    for (int i = 0; i < count; ++i) {
        GameObject* g = engine->CreateObject("Troop");
        Vector3 spot;
        nav.SamplePosition(RandomSpot(r), 4, &spot);
        g->transform()->SetPosition(spot);
        NavAgent* a = g->AddComponent<NavAgent>();
        a->SetDestination(RandomSpot(r));
        agents.push_back(a);
    }
    // Let the crowd settle into walking before timing.
    for (int i = 0; i < 30; ++i) engine->Step(1.0 / 60);
    size_t frame = 0;
    for (auto _ : state) {
        for (size_t i = frame % 60; i < agents.size(); i += 60) agents[i]->SetDestination(RandomSpot(r));
        engine->Step(1.0 / 60);
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    state.counters["polygons"] = nav.PolygonCount();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(BenchCache(), ec);
}
// BH_BATTLE_FRAMES=N times exactly N frames, as BM_Battle does (for instruction counts).
const auto* const kWalking = [] {
    auto* b = benchmark::RegisterBenchmark("BM_NavAgentsWalking", BM_NavAgentsWalking)->Arg(100)->Arg(1000);
    b->Unit(benchmark::kMillisecond);
    if (const char* frames = std::getenv("BH_BATTLE_FRAMES"); frames && std::atoi(frames) > 0)
        b->Iterations(std::atoi(frames));
    return b;
}();

// Baking the field from scratch, and loading the same mesh from the cache.
void BM_NavBake(benchmark::State& state) {
    Log::SetEcho(false);
    const bool cached = state.range(0) != 0;
    auto engine = std::make_unique<Engine>(7);
    Navigation& nav = engine->Get<Navigation>();
    nav.SetCacheFolder(BenchCache().string());
    BuildField(*engine);
    nav.Bake();
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            std::error_code ec;
            std::filesystem::remove(nav.LastCacheFile(), ec);
            state.ResumeTiming();
        }
        nav.Bake();
    }
    state.SetLabel(cached ? "from cache" : "baked");
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(BenchCache(), ec);
}
BENCHMARK(BM_NavBake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bh
