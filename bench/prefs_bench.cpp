// What the GUI passes cost the preferences store: reading a key ("Muted", every pass) and
// rewriting an unchanged value ("Sensitivity", every pass while paused), on the SQLite store
// through the game's facade. A changed write is measured for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace {

// A store file in a fresh temporary folder, open as the current store for one benchmark.
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bh-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        bh::Prefs::Open(dir_ / "prefs.sqlite");
    }
    ~BenchStore() {
        bh::Prefs::Close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

void BM_PrefsReadCachedInt(benchmark::State& state) {
    BenchStore store;
    bh::Prefs::SetInt("Muted", 1);
    for (auto _ : state) benchmark::DoNotOptimize(bh::Prefs::GetInt("Muted"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsReadCachedInt);

void BM_PrefsReadCachedText(benchmark::State& state) {
    BenchStore store;
    bh::Prefs::SetString("LevelType", "Normal Level");
    for (auto _ : state) benchmark::DoNotOptimize(bh::Prefs::GetString("LevelType"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsReadCachedText);

void BM_PrefsWriteUnchangedFloat(benchmark::State& state) {
    BenchStore store;
    bh::Prefs::SetFloat("Sensitivity", 480.0f);
    for (auto _ : state) benchmark::DoNotOptimize(bh::Prefs::SetFloat("Sensitivity", 480.0f));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsWriteUnchangedFloat);

// Each iteration commits a transaction to the file (a slider being dragged).
void BM_PrefsWriteChangedFloat(benchmark::State& state) {
    BenchStore store;
    float value = 140.0f;
    for (auto _ : state) {
        value = value < 960.0f ? value + 1.0f : 140.0f;
        benchmark::DoNotOptimize(bh::Prefs::SetFloat("Sensitivity", value));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsWriteChangedFloat);

}  // namespace
