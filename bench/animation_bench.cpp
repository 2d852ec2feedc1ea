// Animation costs: a frame of many troop-like animators (parameter writes, transitions, a
// looping clip with events and a two-object track), and parameter writes alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace bh {
namespace {

const char* kTroop = R"({
  "parameters": [
    { "name": "Moving", "kind": "bool" }, { "name": "Crouch", "kind": "bool" },
    { "name": "Prone", "kind": "bool" }, { "name": "Fire", "kind": "trigger" },
    { "name": "Direction", "kind": "float" }, { "name": "Angle", "kind": "float" },
    { "name": "RandomStart", "kind": "int" }
  ],
  "clips": {
    "run": { "length": 0.8, "loop": true,
      "events": [ { "time": 0.2, "call": "Footstep" }, { "time": 0.6, "call": "Footstep" } ],
      "tracks": [
        { "path": "Body/Arm", "rotation": [ { "time": 0, "value": [0, 0, 0] }, { "time": 0.4, "value": [30, 0, 0] },
                                             { "time": 0.8, "value": [0, 0, 0] } ] },
        { "path": "Body", "position": [ { "time": 0, "value": [0, 0, 0] }, { "time": 0.4, "value": [0, 0.1, 0] },
                                         { "time": 0.8, "value": [0, 0, 0] } ] } ] },
    "shoot": { "length": 0.3, "events": [ { "time": 0.05, "call": "Shoot" } ] }
  },
  "states": [
    { "name": "Idle", "id": 0, "clip": { "length": 2, "loop": true } },
    { "name": "Run", "id": 1, "clip": "run" },
    { "name": "Shoot", "id": 2, "clip": "shoot" }
  ],
  "transitions": [
    { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "Moving", "is": true } ], "duration": 0.2 },
    { "from": "Run", "to": "Idle", "conditions": [ { "parameter": "Moving", "is": false } ], "duration": 0.2 },
    { "from": "Idle", "to": "Shoot", "conditions": [ { "parameter": "Fire" } ] },
    { "from": "Shoot", "to": "Idle", "exitTime": 1 }
  ]
})";

// Receives the clip events. It sits on the same object as the Animator, and each handler only
// bumps a counter, so an event's cost is nearly all in its delivery.
class BenchTroopEvents : public Component {
    BH_COMPONENT(BenchTroopEvents, Component)
public:
    int steps = 0, shots = 0;
    void Footstep() { ++steps; }
    void Shoot() { ++shots; }
};
BH_REGISTER(BenchTroopEvents)
void BenchTroopEvents::Reflect(TypeBuilder<BenchTroopEvents>& t) {
    // The registered names must match the "call" strings in the controller text: Footstep from the
    // run clip, Shoot from the shoot clip.
    t.Method("Footstep", &BenchTroopEvents::Footstep);
    t.Method("Shoot", &BenchTroopEvents::Shoot);
}

// Parses the controller text afresh on each call. A parse error is logged and the controller is
// still returned, so the result is never null.
AssetRef<AnimatorController> TroopController() {
    auto c = std::make_shared<AnimatorController>();
    DataError e;
    if (!ParseAnimatorController(kTroop, "bench.json", c.get(), &e)) Log::Error(e.Text());
    return AssetRef<AnimatorController>(c);
}

// One frame of N troops that each write their parameters every frame, as AgentAnim does, with
// a third of them running and one in ten firing every half second.
void BM_AnimationFrame(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    // Parsed once, outside the timed loop, and shared by all the animators.
    AssetRef<AnimatorController> controller = TroopController();
    std::vector<Animator*> animators;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* g = engine.CreateObject("Troop");
        // Body under the troop and Arm under Body give the run clip's two tracks the objects their
        // paths name.
        GameObject* body = engine.CreateObject("Body", g->transform());
        engine.CreateObject("Arm", body->transform());
        g->AddComponent<BenchTroopEvents>();
        Animator* a = g->AddComponent<Animator>();
        a->SetController(controller);
        animators.push_back(a);
    }
    uint64_t frame = 0;
    for (auto _ : state) {
        // Counted up before use, so the first frame is 1 and the first Fire falls on frame 30.
        ++frame;
        for (int i = 0; i < n; ++i) {
            Animator* a = animators[static_cast<size_t>(i)];
            a->SetBool("Moving", i % 3 == 0);
            a->SetBool("Crouch", false);
            a->SetBool("Prone", false);
            a->SetFloat("Direction", 0.5f);
            a->SetFloat("Angle", 12.0f);
            // Of 50 troops, 0, 10, 20, 30 and 40 get the trigger. Troops 0 and 30 also have Moving
            // set, and Run has no transition to Shoot, so the shots come from the idle ones: 10,
            // 20 and 40.
            if (i % 10 == 0 && frame % 30 == 0) a->SetTrigger("Fire");
        }
        engine.Step(1.0 / 60);
    }
    // Items are troop updates: 200 troops over 1000 frames count as 200,000.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnimationFrame)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A parameter write by name (the lookup is the cost).
void BM_ParameterWrite(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    GameObject* g = engine.CreateObject("Troop");
    Animator* a = g->AddComponent<Animator>();
    a->SetController(TroopController());
    float v = 0;
    // The engine is never stepped here, so no transition or clip work is mixed into the figure.
    for (auto _ : state) {
        a->SetFloat("Direction", v);
        v += 0.25f;
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_ParameterWrite);

// The same write through a handle, as the troops make theirs every frame.
void BM_ParameterWriteByHandle(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    GameObject* g = engine.CreateObject("Troop");
    Animator* a = g->AddComponent<Animator>();
    a->SetController(TroopController());
    // Built once before the loop, so making the handle from its name is not timed. Setup and
    // values otherwise match BM_ParameterWrite, which makes the two results directly comparable.
    const AnimParam direction{"Direction"};
    float v = 0;
    for (auto _ : state) {
        a->SetFloat(direction, v);
        v += 0.25f;
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_ParameterWriteByHandle);

}  // namespace
}  // namespace bh
