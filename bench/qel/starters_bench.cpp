// 200 owners each spawning a smoke ring of eight pooled puffs and a hit
// effect every frame, while each puff and effect lives 0.2 s, for 600 frames,
// beside a baseline from the same run: the same spawning and expiry written
// as a plain loop over a preallocated array. Reported per frame; "allocs"
// counts operator new after the first second (the pools' warm-up) and must
// stay 0. Needs a display (the game loop opens a window): run under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "qel/starters/effects.h"
#include "qel/starters/messagequeue.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace {

using qel::Animator;
using wux::math::Vector3;

constexpr int OWNERS = 200;
constexpr int FRAMES = 600;
constexpr int WARM_UP = 60;
constexpr double STEP = 1.0 / 60.0;
constexpr double LIFE = 0.2;

bench::FixedLoop& loop() { return bench::fixedLoop(); }

Animator::UpdaterFactory effectTable() {
  return [](Animator* a) -> Animator::Updater {
    a->timer.add("stand", LIFE);
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
}

Animator* puff(wux::system::Scene* scene) {
  return Animator::create(*scene, nullptr, "stand", effectTable(), qel::terminator("stand"));
}

Animator* billboard(qel::SkinnedBillboardSource*, wux::system::Scene* scene) { return puff(scene); }

void report(benchmark::State& state, std::chrono::duration<double> elapsed, size_t allocs,
            int64_t live) {
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
  state.counters["live_at_end"] = double(live);
}

void runStarters(benchmark::State& state) {
  wux::system::Scene scene(loop());
  std::vector<Animator*> owners;
  std::vector<Animator::Spawner> rings;
  std::vector<Animator::CollisionHandler> hits;
  const auto ring = qel::circle(0.5f, 8, qel::smoke(&puff, std::nullopt));
  const auto viewer = qel::createCollisionEffectViewer(qel::hit1Effect(&billboard), &billboard);
  for (int i = 0; i < OWNERS; ++i) {
    Animator* o = puff(&scene);
    o->position = Vector3(float(i % 20), float(i / 20), 0.0f);
    owners.push_back(o);
    rings.push_back(ring(o));
    hits.push_back(viewer(o));
  }
  Animator::CollisionContext hit;
  hit.result = qel::CollisionResult::hit;
  hit.direction = Vector3(0.0f, 1.0f, 0.0f);
  size_t allocs = 0;
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      for (int i = 0; i < OWNERS; ++i) {
        Animator::Starter s;
        s.position = owners[size_t(i)]->position;
        rings[size_t(i)](&s);
        hit.contact = s.position;
        hits[size_t(i)](owners[size_t(i)], hit);
      }
      scene.tasks.execute();
      scene.secondTasks.execute();
      if (f >= WARM_UP) allocs += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  report(state, elapsed, allocs, scene.tasks.length());
}

// Baseline: the same spawns and expiries on plain records in one array.
struct Plain {
  Vector3 position;
  double time = 0.0;
  bool live = false;
};

void runPlainLoop(benchmark::State& state) {
  const int perFrame = OWNERS * 9;
  const int lifeFrames = int(LIFE / STEP) + 2;
  std::vector<Plain> pool(size_t(perFrame) * size_t(lifeFrames));
  size_t next = 0;
  int64_t live = 0;
  size_t allocs = 0;
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      for (int i = 0; i < perFrame; ++i) {
        Plain& p = pool[next];
        next = (next + 1) % pool.size();
        p.position = Vector3(float(i % 20), float(i / 20), 0.0f);
        p.time = 0.0;
        p.live = true;
      }
      live = 0;
      for (Plain& p : pool) {
        if (!p.live) continue;
        p.time += STEP;
        if (p.time >= LIFE) p.live = false;
        live += p.live;
      }
      if (f >= WARM_UP) allocs += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  report(state, elapsed, allocs, live);
}

}  // namespace

BENCHMARK(runPlainLoop)
    ->Name("baseline/plain_pool_200x9x600")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runStarters)->Name("starters_200x9x600")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
