// Time per world step (controller logic of 200 walkers plus the step and its
// contact report) on a 20,000-triangle terrain, through the engine's physics
// layer and, in the same run, written directly against Bullet. The ratio of
// the two is printed at the end. Allocations per step are counted for both:
// the engine's operator new and Bullet's own allocator.
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "bench/alloc_count.h"
#include "plain_bullet.h"
#include "ratio_reporter.h"
#include "scene.h"
#include "wux/physics/charactercontroller.h"
#include "wux/physics/dispatcher.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace {

// Bullet allocates through its own hooks, outside operator new.
std::atomic<size_t> bulletAllocations{0};

// Bullet's aligned hook. The alignment is raised to at least 16 and a zero size becomes 1. A
// failed posix_memalign yields nullptr instead of throwing, yet it still counts.
void* countedAlloc(size_t size, int alignment) {
  ++bulletAllocations;
  void* p = nullptr;
  if (posix_memalign(&p, static_cast<size_t>(alignment < 16 ? 16 : alignment), size ? size : 1) !=
      0)
    return nullptr;
  return p;
}
// Serves both hooks, since both allocate with posix_memalign or malloc.
void countedFree(void* p) { std::free(p); }
void* countedMalloc(size_t size) {
  ++bulletAllocations;
  return std::malloc(size ? size : 1);
}

// Sum of both counters. The benchmarks read it before and after a loop, so the difference covers
// allocations through operator new and through Bullet.
size_t allocationCount() { return bench::allocationCount() + bulletAllocations.load(); }

// The constructor of this namespace-scope object installs the hooks during static initialization,
// before main builds any scene.
struct BulletCounting {
  BulletCounting() {
    btAlignedAllocSetCustomAligned(countedAlloc, countedFree);
    btAlignedAllocSetCustom(countedMalloc, countedFree);
  }
} bulletCounting;

}  // namespace

namespace {

using wux::math::Vector3;
using namespace wux::physics;

// One shared Body instance is handed to the terrain and to every walker through the same
// container.
struct Body : Collidable {};

// Global because countContact is a plain function with no user data. runSteps takes it by
// reference so it sees the increments.
long contacts = 0;
void countContact(Body*, Body*, Vector3*) { ++contacts; }

class WrapperScene {
 public:
  WrapperScene() {
    add(dispatcher_, &countContact);
    auto raw = bench::terrainPoints();
    std::vector<Vector3> points;
    points.reserve(raw.size());
    for (auto& p : raw) points.emplace_back(p[0], p[1], p[2]);
    CollisionObjectContainer container{std::make_shared<Body>(), 0};
    terrain_ = std::make_unique<RigidBody>(0.0f, nullptr, std::make_shared<TerrainShape>(points),
                                           container, Vector3(0, 0, 0));
    terrain_->enter(world_, 1, 0xFFFF);
    for (int k = 0; k < bench::WALKERS; ++k) {
      auto s = bench::walkerStart(k);
      walkers_.push_back(
          std::make_unique<CharacterController>(0.4f, 1.4f, container, Vector3(s[0], s[1], s[2])));
      uint16_t group = bench::walkerGroup(k);
      // Mask ~group: a walker ignores walkers of its own group but still hits the terrain, whose
      // group is 1 and whose mask is 0xFFFF.
      walkers_.back()->run(world_, group, static_cast<uint16_t>(~group));
    }
  }

  void step() {
    for (int k = 0; k < bench::WALKERS; ++k) {
      CharacterController& c = *walkers_[k];
      c.update();
      Vector3 p, v;
      c.getPosition(p);
      c.getVelocity(v);
      bench::walk(k, frame_, v.x, v.y);
      c.setPosition(p);
      c.setVelocity(v, bench::DT);
    }
    // The world steps only after all 200 controllers have set their new velocities.
    world_.update(bench::DT);
    ++frame_;
  }

 private:
  CollisionDispatcher<Body> dispatcher_;
  World world_;
  std::unique_ptr<RigidBody> terrain_;
  std::vector<std::unique_ptr<CharacterController>> walkers_;
  int frame_ = 0;
};

// The first 120 steps run before counting starts, so their allocations and contacts stay out of
// the per-step counters.
constexpr int WARM_UP = 120;

template <class Scene>
void runSteps(benchmark::State& state, Scene& scene, const long& contactCount) {
  for (int i = 0; i < WARM_UP; ++i) scene.step();
  const size_t before = allocationCount();
  long contactsBefore = contactCount;
  for (auto _ : state) scene.step();
  double steps = static_cast<double>(state.iterations());
  // Averaged over iterations: 600 allocations over 3000 steps reports 0.2.
  state.counters["allocs/step"] = static_cast<double>(allocationCount() - before) / steps;
  state.counters["contacts/step"] = static_cast<double>(contactCount - contactsBefore) / steps;
}

// Repeats runSteps inline, because PlainScene reports contacts through a method rather than a long
// that could be passed by reference.
void BM_StepPlainBullet(benchmark::State& state) {
  bench::PlainScene scene;
  for (int i = 0; i < WARM_UP; ++i) scene.step();
  const size_t before = allocationCount();
  long contactsBefore = scene.contacts();
  for (auto _ : state) scene.step();
  double steps = static_cast<double>(state.iterations());
  state.counters["allocs/step"] = static_cast<double>(allocationCount() - before) / steps;
  state.counters["contacts/step"] = static_cast<double>(scene.contacts() - contactsBefore) / steps;
}

void BM_StepWrapper(benchmark::State& state) {
  WrapperScene scene;
  runSteps(state, scene, contacts);
}

// The machine is noisy: the two scenes step in lockstep, in alternating
// rounds, and the median round of each is compared.
void BM_Interleaved(benchmark::State& state) {
  // 31 rounds is odd, so the median index 31/2 = 15 is the exact middle value of each list.
  constexpr int ROUNDS = 31, STEPS = 100;
  bench::PlainScene plain;
  WrapperScene wrapper;
  for (int i = 0; i < WARM_UP; ++i) {
    plain.step();
    wrapper.step();
  }
  std::vector<double> plainTimes, wrapperTimes;
  // Microseconds per step, averaged over a 100-step run. Each round times plain first, then
  // wrapper.
  auto time = [](auto& scene) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < STEPS; ++i) scene.step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           STEPS;
  };
  for (auto _ : state) {
    for (int r = 0; r < ROUNDS; ++r) {
      plainTimes.push_back(time(plain));
      wrapperTimes.push_back(time(wrapper));
    }
  }
  auto median = [](std::vector<double>& v) {
    // A partial sort that places the 16th smallest value at index 15 without ordering the rest.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  double p = median(plainTimes), w = median(wrapperTimes);
  state.counters["plain_us/step"] = p;
  state.counters["wrapper_us/step"] = w;
  // A value above 1 means the wrapper is slower. For example, 150/120 gives 1.25.
  state.counters["wrapper/plain"] = w / p;
}

BENCHMARK(BM_StepPlainBullet)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_StepWrapper)->Unit(benchmark::kMicrosecond)->Iterations(3000);
// One iteration, so each scene is timed for exactly 31 rounds.
BENCHMARK(BM_Interleaved)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
