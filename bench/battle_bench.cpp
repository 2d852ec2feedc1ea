// One 60 Hz frame of a battle: game logic (troops' combat steps, routines, guns, animation and
// its events), physics (bullets in flight, troop capsules) and navigation together, with no
// drawing. Two lines of the sample riflemen face each other 24 m apart along a front that grows
// with the troop count, so every troop has enemies in range whatever the count; they close in,
// search for targets once a second and fire, with bullets in flight all the time. Troops are
// given health enough not to die, so the count stays as asked.
//
//   build/bh_bench --benchmark_filter=BM_Battle
// Instructions of 60 steady frames:
//   BH_BATTLE_FRAMES=60 valgrind --tool=callgrind --toggle-collect='bh::(anonymous namespace)::BattleFrame*'
//       build/bh_bench --benchmark_filter=BM_Battle/200/
//
// Counters: per_troop (the frame's cost over the troop count, seconds), bullets (in flight in an
// average frame), falls (none: nobody's health runs out).
// Where the frame's time goes: BH_BATTLE_PHASES=1 adds a counter for each part of the frame, in
// seconds per troop like per_troop (see PhaseSplit below). It reads a clock at the end of every
// phase, so it is off unless asked for and the goals are judged on runs without it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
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
#include "platform/scene/scene_file.h"
#include "troops/ai.h"
#include "troops/battlefield.h"

namespace bh {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kSpacing = 3;  // metres between neighbours in a line
constexpr float kGap = 24;     // metres between the two fronts
constexpr int kRowsPerSide = 2;

std::filesystem::path BenchCache() {
    return std::filesystem::temp_directory_path() / ("bh_battle_bench_" + std::to_string(getpid()));
}

TemplateRef Load(const std::string& path) {
    std::string error;
    TemplateRef t;
    t.stored = LoadTemplate(path, &error);
    if (!t.stored) Log::Error(error);
    return t;
}

int CountNamed(Engine& engine, const char* name) {
    int n = 0;
    for (GameObject* g : engine.Objects()) n += g->Name() == name ? 1 : 0;
    return n;
}

// The battlefield for `troops` troops: a floor as wide as the front, two lines of riflemen.
std::unique_ptr<Engine> Battle(int troops) {
    ProcessState::ResetAll();
    auto engine = std::make_unique<Engine>(17);
    Navigation& nav = engine->Get<Navigation>();
    nav.SetCacheFolder(BenchCache().string());
    const int perRow = (troops / 2 + kRowsPerSide - 1) / kRowsPerSide;
    const float width = static_cast<float>(perRow) * kSpacing + 20;
    GameObject* ground = engine->CreateObject("Ground");
    ground->SetTag("LevelPart");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {width, 1, kGap + 60};
    nav.Bake();

    const TemplateRef ally = Load("templates/troops/allied_rifleman.json");
    const TemplateRef enemy = Load("templates/troops/enemy_rifleman.json");
    for (int i = 0; i < troops; ++i) {
        const bool allied = i % 2 == 0;
        const int k = i / 2;
        const float x = (static_cast<float>(k % perRow) - static_cast<float>(perRow) * 0.5f) * kSpacing;
        const float depth = kGap * 0.5f + static_cast<float>(k / perRow) * kSpacing;
        Vector3 at{x, 0, allied ? -depth : depth};
        GameObject* g = engine->Spawn(allied ? ally : enemy, at, Quaternion::Euler(0, allied ? 0 : 180, 0));
        if (!g) continue;
        auto* ai = g->GetComponent<AI>();
        ai->maxHealth = 1e9f;
        ai->health = 1e9f;
    }
    return engine;
}

// One timed frame, kept out of line so a profiler can count the steady frames alone (see above).
[[gnu::noinline]] void BattleFrame(Engine& engine) { engine.Step(kFrame); }

// The timed frames' time by part of the frame: a clock read after the last handler of each
// phase. "physics" includes the start steps that run just before it, "frame" the components'
// frame steps, "routines" the routines and timed calls, "end_of_frame" the destructions, and
// "compaction" what follows the last phase (closing the engine's lists after destructions).
class PhaseSplit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::array<const char*, 9> kNames = {"input",      "physics", "frame",        "routines",  "animation",
                                                          "navigation", "render",  "end_of_frame", "compaction"};

    explicit PhaseSplit(Engine& engine) {
        constexpr std::array<FramePhase, 8> kEnds = {FramePhase::Input,     FramePhase::Physics,    FramePhase::Frame,
                                                     FramePhase::Routines,  FramePhase::Animation,  FramePhase::Navigation,
                                                     FramePhase::Gui,       FramePhase::EndOfFrame};
        for (size_t i = 0; i < kEnds.size(); ++i)
            engine.AddPhaseHandler(kEnds[i], INT_MAX, [this, i] { Mark(i); });
    }
    void Begin() {
        timing_ = true;
        last_ = Clock::now();
    }
    void End() {
        Mark(kNames.size() - 1);
        timing_ = false;
    }
    void Report(benchmark::State& state, int troops) const {
        for (size_t i = 0; i < kNames.size(); ++i)
            state.counters[std::string("t_") + kNames[i]] =
                benchmark::Counter(total_[i] / (static_cast<double>(state.iterations()) * troops) * 1e-9,
                                   benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1000);
    }

private:
    void Mark(size_t i) {
        if (!timing_) return;  // the warm-up and the bullet count after the timing
        Clock::time_point now = Clock::now();
        total_[i] += std::chrono::duration<double, std::nano>(now - last_).count();
        last_ = now;
    }
    bool timing_ = false;
    Clock::time_point last_;
    std::array<double, kNames.size()> total_{};
};

void BM_Battle(benchmark::State& state) {
    Log::SetEcho(false);
    const int troops = static_cast<int>(state.range(0));
    auto engine = Battle(troops);
    std::unique_ptr<PhaseSplit> split;
    if (const char* phases = std::getenv("BH_BATTLE_PHASES"); phases && std::atoi(phases) > 0)
        split = std::make_unique<PhaseSplit>(*engine);
    // Let the lines find their targets, close in and settle into firing.
    for (int i = 0; i < 6 * 60; ++i) engine->Step(kFrame);
    if (split) {
        for (auto _ : state) {
            split->Begin();
            BattleFrame(*engine);
            split->End();
        }
        split->Report(state, troops);
    } else {
        for (auto _ : state) BattleFrame(*engine);
    }
    // Seconds of frame per troop (shown with an SI prefix: 2.1u is 2.1 microseconds).
    state.counters["per_troop"] = benchmark::Counter(static_cast<double>(state.iterations()) * troops,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::OneK::kIs1000);
    // After the timing: how many bullets fly in an average frame (over five seconds).
    int bullets = 0;
    for (int i = 0; i < 300; ++i) {
        engine->Step(kFrame);
        bullets += CountNamed(*engine, "Bullet");
    }
    state.counters["bullets"] = bullets / 300.0;
    state.counters["falls"] = engine->Get<Battlefield>().tally.falls;
    engine.reset();
    ProcessState::ResetAll();
    std::error_code ec;
    std::filesystem::remove_all(BenchCache(), ec);
}
// BH_BATTLE_FRAMES=N times exactly N frames (for instruction counts, which then compare run to run).
const auto* const kBattle = [] {
    auto* b = benchmark::RegisterBenchmark("BM_Battle", BM_Battle)->Arg(50)->Arg(200)->Arg(1000);
    b->Unit(benchmark::kMillisecond);
    if (const char* frames = std::getenv("BH_BATTLE_FRAMES"); frames && std::atoi(frames) > 0)
        b->Iterations(std::atoi(frames));
    else b->MinTime(3);
    return b;
}();

}  // namespace
}  // namespace bh
