// What physics costs a level: one fixed step (with its sync, write-back and events) while a
// thousand small continuous bullets fly through a level of a few hundred boxes; ray casts
// against that level; one character-mover move.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace bh;

constexpr float kArena = 100;  // boxes and bullets stay within +-kArena in x and z

// A ground slab and `boxes` static boxes of assorted sizes and headings.
void BuildLevel(Engine& engine, int boxes, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-kArena, kArena), size(0.3f, 6), yaw(0, 360);
    GameObject* ground = engine.CreateObject("ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {2 * kArena + 20, 1, 2 * kArena + 20};
    for (int i = 0; i < boxes; ++i) {
        GameObject* g = engine.CreateObject("box");
        float h = size(rng);
        g->transform()->SetPosition({pos(rng), h / 2, pos(rng)});
        g->transform()->SetRotation(Quaternion::Euler(0, yaw(rng), 0));
        g->AddComponent<BoxCollider>()->size = {size(rng), h, size(rng) * 0.2f};  // walls, some thin
    }
}

struct Shot {
    Rigidbody* body;
    Vector3 from, velocity;
};

void Launch(std::vector<Shot>& shots) {
    for (Shot& s : shots) {
        s.body->transform()->SetPosition(s.from);
        s.body->SetVelocity(s.velocity);
    }
}

void BM_PhysicsStep1000Bullets(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    std::mt19937 rng(7);
    BuildLevel(engine, static_cast<int>(state.range(0)), rng);
    std::uniform_real_distribution<float> pos(-kArena * 0.5f, kArena * 0.5f), height(0.5f, 2.5f), turn(0, 360);
    std::vector<Shot> shots;
    for (int i = 0; i < 1000; ++i) {
        GameObject* g = engine.CreateObject("bullet");
        auto* rb = g->AddComponent<Rigidbody>();
        rb->mass = 0.1f;
        rb->continuous = true;
        g->AddComponent<SphereCollider>()->radius = 0.05f;
        Vector3 dir = Quaternion::Euler(0, turn(rng), 0) * Vector3::Forward();
        shots.push_back({rb, {pos(rng), height(rng), pos(rng)}, dir * 300});
    }
    PhysicsWorld& world = engine.Get<PhysicsWorld>();
    Launch(shots);
    world.StepOnce();
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 20 == 0) {
            // Fire them all again before they stop in walls or leave the level.
            state.PauseTiming();
            Launch(shots);
            world.SyncTransforms();
            state.ResumeTiming();
        }
        world.StepOnce();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bodies"] = static_cast<double>(world.BodyCount());
}
BENCHMARK(BM_PhysicsStep1000Bullets)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    std::mt19937 rng(11);
    BuildLevel(engine, static_cast<int>(state.range(0)), rng);
    std::uniform_real_distribution<float> pos(-kArena, kArena), height(0.2f, 3), turn(0, 360), tilt(-20, 20);
    struct Ray {
        Vector3 origin, dir;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 1024; ++i)
        rays.push_back(
            {{pos(rng), height(rng), pos(rng)}, Quaternion::Euler(tilt(rng), turn(rng), 0) * Vector3::Forward()});
    Physics::SyncTransforms();
    size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Ray& r = rays[i++ & 1023];
        hits += Physics::Raycast(r.origin, r.dir, &hit, 200, kAllLayers);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast)->Arg(300);

void BM_MoverMove(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    std::mt19937 rng(5);
    BuildLevel(engine, 300, rng);
    GameObject* player = engine.CreateObject("player");
    player->transform()->SetPosition({0, 0.05f, 0});
    auto* mover = player->AddComponent<CharacterMover>();
    Physics::SyncTransforms();
    int n = 0;
    for (auto _ : state) {
        // Walk a circle with the constant fall, turning into whatever stands in the way.
        Vector3 dir = Quaternion::Euler(0, static_cast<float>(n++ % 360), 0) * Vector3::Forward();
        benchmark::DoNotOptimize(mover->Move((dir * 4 + Vector3{0, -8.4f, 0}) * (1.0f / 60)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoverMove);

}  // namespace
