// 1,000 animators with typical components (a packed pair of per-animation
// updaters, transitions, timed events and a renderer that queues a draw)
// run for 600 frames, beside a baseline from the same run: the same work
// written as a plain loop over plain structs. Reported per frame; "allocs"
// counts operator new after the first frame and must stay 0.
// Needs a display (the game loop opens a window): run under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/material.h"

namespace {

using qel::Animator;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;
using wux::math::Vector3;

// ANIMATORS and FRAMES size both runs alike; STEP is only the baseline's frame time, the 1/60 s it
// adds to each plain struct's clock per frame.
constexpr int ANIMATORS = 1000;
constexpr int FRAMES = 600;
constexpr double STEP = 1.0 / 60.0;

bench::FixedLoop& loop() { return bench::fixedLoop(); }

// The render updaters queue a drawing each frame and no drawing pass consumes them here, so the
// queues are emptied after both task lists; otherwise they would grow by 1,000 entries a frame for
// 600 frames.
void clearQueues(wux::system::Scene& s) {
  s.opaqueScreenMeshes.clear();
  s.alphaScreenMeshes.clear();
  s.opaqueFrontMeshes.clear();
  s.opaqueMiddleLitMeshes.clear();
  s.opaqueMiddleUnlitMeshes.clear();
  s.alphaMeshes.clear();
}

// The renderer: queues one prebuilt drawing per frame.
struct MeshRenderer {
  // drawn counts the runs of the queued callable; nothing in this file runs it, so it stays 0.
  wux::video::Material material;
  wux::system::DrawCallable draw;
  int64_t drawn = 0;
};
// Queues the renderer's material and prebuilt callable through the animator's scene each time it
// runs, and returns 1 whatever state it is given.
int32_t render(MeshRenderer* r, int32_t, Animator* a, Context*) {
  a->scene->draw(&r->material, r->draw, 0);
  return 1;
}
// Registers three animations whose lengths, 1.0, 0.8 and 0.5 s, are the baseline's LENGTHS in the
// same order (stand, walk, attack). The renderer is owned by the curried updater through the
// shared_ptr. The draw lambda holds only the raw pointer, so the renderer does not own itself and
// lives as long as that updater.
UpdaterFactory meshRenderer() {
  return [](Animator* a) -> Updater {
    a->timer.add("stand", 1.0);
    a->timer.add("walk", 0.8);
    a->timer.add("attack", 0.5);
    auto r = std::make_shared<MeshRenderer>();
    MeshRenderer* raw = r.get();
    r->draw = [raw]() { ++raw->drawn; };
    return wux::base::curry(&render, r);
  };
}

// Moves the animator up the y axis by speed times the frame's dt; at 2.0 and dt 1/60 that is about
// 0.033 per frame, as in the baseline's 2.0 * STEP.
int32_t move(float speed, int32_t s, Animator* a, Context* c) {
  a->position.y += float(double(speed) * c->dt);
  return s + 1;
}
// Sets velocity.x from the time within the current animation, as the baseline's sin(t) does for
// walk.
int32_t turn(int32_t s, Animator* a, Context* c) {
  a->velocity.x = float(std::sin(c->position.time));
  return s + 1;
}
bool after(double t, int32_t*, Animator* a, Context* c) { return c->position.time >= t; }

// ms_per_frame divides wall time by all frames run: 1.2 s over one iteration of 600 frames gives
// 1.2 * 1000 / 600 = 2 ms.
void report(benchmark::State& state, std::chrono::duration<double> elapsed, size_t allocs,
            int64_t spawns) {
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
  state.counters["spawns"] = double(spawns);
}

// Shared by the factory and every spawner it makes, so the count outlives each spawner and is
// readable after the run.
struct Spawned {
  int64_t count = 0;
};

// Each spawner only counts and returns nullptr, so attack events fire without adding animators and
// the scene keeps 1,000.
void runAnimators(benchmark::State& state) {
  wux::system::Scene scene(loop());
  auto spawned = std::make_shared<Spawned>();
  auto countSpawn = Animator::SpawnerFactory([spawned](Animator*) -> Animator::Spawner {
    return [spawned](Animator::Starter*) -> Animator* {
      ++spawned->count;
      return nullptr;
    };
  });
  // Placed 40 per row: animator 41 enters at (1 − 20, 1 − 12) = (−19, −11), and 1,000 fill rows 0
  // to 24. Move runs in walk and attack, turn only in walk; stand → walk → attack → stand cycle.
  for (int i = 0; i < ANIMATORS; ++i) {
    Animator* a = Animator::create(
        scene, nullptr, "stand", meshRenderer(),
        qel::updaters(
            {qel::updaterSource({"walk", "attack"}, qel::pass(wux::base::curry(&move, 2.0f))),
             qel::updaterSource({"walk"}, qel::pass(wux::base::curry(&turn)))}),
        qel::transitions(
            {qel::TransitionSource{{"stand"}, {0, "walk"}, wux::base::curry(&after, 0.5)},
             qel::TransitionSource{{"walk"}, {0, "attack"}, wux::base::curry(&after, 0.6)},
             qel::TransitionSource{{"attack"}, {0, "stand"}, wux::base::curry(&after, 0.4)}}),
        qel::events(
            {qel::EventSource{"attack", 5.0, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, countSpawn}}));
    a->enter(Vector3(float(i % 40) - 20.0f, float(i / 40) - 12.0f, 0.0f));
  }
  // Frame 0 is left out of the allocation count, so lazy first-frame growth does not count against
  // the must-be-0 rule.
  size_t allocsAfterWarmUp = 0;
  std::chrono::duration<double> elapsed{0.0};
  // With Iterations(1) the body runs once; both task lists run each frame, then the queues are
  // cleared inside the timed part.
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      scene.tasks.execute();
      scene.secondTasks.execute();
      clearQueues(scene);
      if (f > 0) allocsAfterWarmUp += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  benchmark::DoNotOptimize(spawned->count);
  report(state, elapsed, allocsAfterWarmUp, spawned->count);
}

// Baseline: the same per-frame work on plain structs, without bound
// callables or task lists.
struct Plain {
  Vector3 position, velocity;
  int32_t index = 0;
  double time = 0.0;
  int32_t fired = 0;
};

// Per struct per frame: the clock advances by STEP; move and turn apply by the index the frame
// began with; the attack spawns once when its time reaches (5.0 − 1.0) / 30.0 s; reaching SWITCH
// moves to the next index and resets time and fired. Stand, for one, switches after about 30
// frames (30 / 60 = 0.5 s).
void runPlainLoop(benchmark::State& state) {
  static const double LENGTHS[] = {1.0, 0.8, 0.5};
  static const double SWITCH[] = {0.5, 0.6, 0.4};
  std::vector<Plain> plain(ANIMATORS);
  std::vector<Plain*> queue;
  queue.reserve(ANIMATORS);
  int64_t drawn = 0, spawns = 0;
  size_t allocsAfterWarmUp = 0;
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      for (auto& p : plain) {
        double t = p.time + STEP;
        int32_t index = p.index;
        if (index != 0) p.position.y += float(2.0 * STEP);
        if (index == 1) p.velocity.x = float(std::sin(t));
        if (index == 2 && p.fired == 0 && p.time >= (5.0 - 1.0) / 30.0) {
          ++spawns;
          p.fired = 1;
        }
        if (t >= SWITCH[index]) {
          index = (index + 1) % 3;
          t = 0.0;
          p.fired = 0;
        }
        // Wraps the clock by the animation's length when it runs past that length without a
        // switch.
        if (index == p.index && t >= LENGTHS[index]) t = std::fmod(t, LENGTHS[index]);
        p.index = index;
        p.time = t;
        // reserve(ANIMATORS) and clear(), which keeps the vector's capacity, let this queue run
        // without allocating after the first frame.
        queue.push_back(&p);
      }
      // Summing the queued indices into drawn, which goes to DoNotOptimize, keeps the draw pass
      // from being optimised away.
      for (Plain* p : queue) drawn += p->index;
      queue.clear();
      if (f > 0) allocsAfterWarmUp += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  benchmark::DoNotOptimize(drawn);
  report(state, elapsed, allocsAfterWarmUp, spawns);
}

}  // namespace

// Both runs are in one binary and each runs its 600 frames exactly once.
BENCHMARK(runPlainLoop)
    ->Name("baseline/plain_loop_1000x600")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runAnimators)->Name("animators_1000x600")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
