// The collision rule resolving 10,000 contacts between animators, entered
// the way the physics layer reports them (dispatchCollisionContainer), beside
// a baseline from the same run: the same 10,000 reports reaching an empty
// handler through the same dispatch. Every contact lands (the black list is
// cleared and the victim's life refilled before each one, in both cases),
// so the rule does all its work: damage, result, push, hit-stop, handlers
// and the floating number. A third case shows contacts the rule turns away.
// "per_contact" is the time of one contact; "allocs" counts operator new
// after warm-up and must stay 0. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/core/collisiondispatcher.h"
#include "qel/core/wiring.h"
#include "wux/physics/dispatcher.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace {

using qel::Animator;
using wux::math::Vector3;
using wux::physics::CollisionObjectContainer;

constexpr int CONTACTS = 10000;
constexpr int SIDE = 1000;  // animators on each side; pairs mix them

bench::FixedLoop& loop() { return bench::fixedLoop(); }

Animator::UpdaterFactory standTable() {
  return [](Animator* a) -> Animator::Updater {
    a->timer.add("stand", 1.0);
    return [](int32_t, Animator*, Animator::Context*) -> int32_t { return 1; };
  };
}

void countHit(int64_t* hits, Animator*, Animator::CollisionContext c) { *hits += c.result; }

struct Arena {
  explicit Arena(uint32_t victimLife) : scene(loop()), life(victimLife) {
    handler = wux::base::curry(&countHit, &hits);
    for (int i = 0; i < SIDE; ++i) {
      Animator* owner = Animator::create(scene, nullptr, "stand", standTable());
      Animator* attack = Animator::create(scene, nullptr, owner, "stand", standTable());
      attack->collision.type = qel::CollisionType::attack;
      attack->collision.handler = handler;
      attack->position = Vector3(float(i % 32), float(i / 32), 0.0f);
      owner->skills = {"drain"};
      Animator* victim = Animator::create(scene, nullptr, "stand", standTable());
      victim->group = qel::CollisionGroup::enemies;
      victim->collision.handler = handler;
      attacks.push_back(attack);
      victims.push_back(victim);
      attackContainers.push_back(attack->collisionContainer());
      victimContainers.push_back(victim->collisionContainer());
    }
    for (int i = 0; i < CONTACTS; ++i) pairs.push_back({i % SIDE, (i * 7 + i / SIDE) % SIDE});
  }

  // One pass over every contact; the resets are the same for every case.
  void pass() {
    for (const Pair& p : pairs) {
      Animator* attack = attacks[size_t(p.attack)];
      Animator* victim = victims[size_t(p.victim)];
      attack->collision.blackList.clear();
      victim->life.value = life;
      Vector3 point = victim->position;
      wux::physics::dispatchCollisionContainer(&victimContainers[size_t(p.victim)],
                                               &attackContainers[size_t(p.attack)], &point);
    }
  }

  struct Pair {
    int attack;
    int victim;
  };
  wux::system::Scene scene;
  uint32_t life;
  int64_t hits = 0;
  Animator::CollisionHandler handler;
  std::vector<Animator*> attacks;
  std::vector<Animator*> victims;
  std::vector<CollisionObjectContainer> attackContainers;
  std::vector<CollisionObjectContainer> victimContainers;
  std::vector<Pair> pairs;
};

// The numbers' tasks and drawings would pile up otherwise; running them is
// not part of the contact.
void settle(Arena& arena) {
  arena.scene.tasks.execute();
  arena.scene.opaqueScreenMeshes.clear();
}

void run(benchmark::State& state, Arena& arena) {
  for (int i = 0; i < 2; ++i) {  // warm-up: the damage viewers, their tasks and queues exist
    arena.pass();
    settle(arena);
  }
  const size_t before = bench::allocationCount();
  for (auto _ : state) {
    arena.pass();
    state.PauseTiming();
    settle(arena);
    state.ResumeTiming();
  }
  state.counters["allocs"] = double(bench::allocationCount() - before);
  state.counters["per_contact"] = benchmark::Counter(
      CONTACTS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(arena.hits);
}

void landedHits(benchmark::State& state) {
  qel::wire({});
  Arena arena(1000);
  run(state, arena);
  state.counters["hits"] = double(arena.hits);
}
BENCHMARK(landedHits)->Name("collide/landed_hits_10000")->Unit(benchmark::kMicrosecond);

void turnedAway(benchmark::State& state) {
  qel::wire({});
  Arena arena(0);  // victims at life 0: the rule returns before writing anything
  run(state, arena);
}
BENCHMARK(turnedAway)->Name("collide/victims_at_life_0_10000")->Unit(benchmark::kMicrosecond);

void ignore(qel::AnimatorCollisionContainer*, qel::AnimatorCollisionContainer*, Vector3*) {}

// Baseline: the same reports and resets reaching a handler that does nothing.
void emptyCallback(benchmark::State& state) {
  wux::physics::CollisionDispatcher<qel::AnimatorCollisionContainer> dispatcher;
  wux::physics::add(dispatcher, &ignore);
  Arena arena(1000);
  run(state, arena);
}
BENCHMARK(emptyCallback)
    ->Name("collide/baseline_empty_callback_10000")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
