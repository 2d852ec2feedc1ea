// The GUI's frame: passes over every component, a HUD-like set of controls per drawing component
// (formatted text, buttons, a layout area with a row), with and without touch events. Reports
// the heap allocations per frame in the steady state, which should be 0.
#include <benchmark/benchmark.h>

#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/gui/text_format.h"
#include "platform/input/input.h"

namespace bh {
namespace {

class GuiBenchHud : public Component {
    BH_COMPONENT(GuiBenchHud, Component)
public:
    float value = 480;
    bool on = false;
    std::string text;
    void OnGui() override {
        int w = engine().ScreenWidth(), h = engine().ScreenHeight();
        GUI::SetDepth(1);
        GUI::SetColor({1, 1, 1, 0.8f});
        TextFormat::Format(text, "Time remaining: {0:F1}", {value});
        Vector2 size = GUI::Skin().box.CalcSize(text);
        GUI::Box({static_cast<float>(w / 2) - 0.5f * size.x, 0, size.x, size.y}, text);
        GUI::Box({static_cast<float>(w / 2 - h / 40), static_cast<float>(h / 2 - h / 40), static_cast<float>(h / 20),
                  static_cast<float>(h / 20)},
                 "", "Crosshair");
        if (GUI::Button({1704, 864, 192, 192}, "", "Aim")) on = !on;
        on = GUI::Toggle({10, 10, 200, 30}, on, "Toogle buttons");
        value = GUI::HorizontalSlider({720, 386, 480, 135}, value, 140, 960);
        GuiLayout::BeginArea({480, 270, 960, 617});
        GuiLayout::Button("", "Continue", GuiLayout::Height(141));
        GuiLayout::Space(54);
        GuiLayout::BeginHorizontal();
        for (int i = 0; i < 3; ++i) GuiLayout::Button("", "Low", GuiLayout::Height(108));
        GuiLayout::EndHorizontal();
        GuiLayout::EndArea();
    }
};
BH_REGISTER_AS(GuiBenchHud, "GuiBenchHud")
void GuiBenchHud::Reflect(TypeBuilder<GuiBenchHud>&) {}

class GuiBenchIdle : public Component {
    BH_COMPONENT(GuiBenchIdle, Component)
};
BH_REGISTER_AS(GuiBenchIdle, "GuiBenchIdle")
void GuiBenchIdle::Reflect(TypeBuilder<GuiBenchIdle>&) {}

// range(0): drawing components; range(1): touch events a frame. 1000 components without a GUI
// of their own stand beside them, as troops and bullets do in a level.
void BM_GuiFrame(benchmark::State& state) {
    Log::SetEcho(false);
    auto engine = std::make_unique<Engine>(1);
    Input& input = AddStandardServices(*engine).input;
    for (int i = 0; i < 1000; ++i) engine->CreateObject("troop")->AddComponent<GuiBenchIdle>();
    for (int i = 0; i < state.range(0); ++i) engine->CreateObject("hud")->AddComponent<GuiBenchHud>();
    const int events = static_cast<int>(state.range(1));
    auto feed = [&](int frame) {
        for (int e = 0; e < events; ++e) {
            TouchPhase phase = frame % 2 == 0 ? TouchPhase::Began : TouchPhase::Ended;
            input.Feed({0, e, phase, {1800.0f, 1080.0f - 900.0f}});
        }
    };
    for (int f = 0; f < 10; ++f) {  // warm up: every buffer at its steady size
        feed(f);
        engine->Step(1.0 / 60);
    }
    uint64_t before = bench::Allocations();
    int frame = 10;
    for (auto _ : state) {
        feed(frame++);
        bench::CountAllocations(true);
        engine->Step(1.0 / 60);
        bench::CountAllocations(false);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["passes"] = engine->Get<GuiSystem>().PassesLastFrame();
    state.counters["commands"] = static_cast<double>(engine->Get<GuiSystem>().DrawList().size());
}
BENCHMARK(BM_GuiFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({10, 2})
    ->Args({50, 4})
    ->Unit(benchmark::kMicrosecond);

// Measuring a HUD text, as the countdown does every pass.
void BM_MeasureText(benchmark::State& state) {
    GuiStyle s;
    s.fontSize = 54;
    for (auto _ : state) benchmark::DoNotOptimize(s.CalcSize("Time remaining: 29.9"));
}
BENCHMARK(BM_MeasureText);

}  // namespace
}  // namespace bh
