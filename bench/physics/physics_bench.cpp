// Time per world step (controller logic of 200 walkers plus the step and its
// contact report) on a 20,000-triangle terrain, through the engine's physics
// layer and, in the same run, written directly against Bullet. The ratio of
// the two is printed at the end. Allocations per step are counted for both:
// the engine's operator new and Bullet's own allocator.
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "plain_bullet.h"
#include "scene.h"
#include "wux/physics/charactercontroller.h"
#include "wux/physics/dispatcher.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

// GCC cannot tell that the counting operator new below pairs with free().
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> allocations{0};

void* countedAlloc(size_t size, int alignment) {
  ++allocations;
  void* p = nullptr;
  if (posix_memalign(&p, static_cast<size_t>(alignment < 16 ? 16 : alignment), size ? size : 1) != 0) return nullptr;
  return p;
}
void countedFree(void* p) { std::free(p); }
void* countedMalloc(size_t size) {
  ++allocations;
  return std::malloc(size ? size : 1);
}

struct BulletCounting {
  BulletCounting() {
    btAlignedAllocSetCustomAligned(countedAlloc, countedFree);
    btAlignedAllocSetCustom(countedMalloc, countedFree);
  }
} bulletCounting;

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using wux::math::Vector3;
using namespace wux::physics;

struct Body : Collidable {};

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
    terrain_ = std::make_unique<RigidBody>(0.0f, nullptr, std::make_shared<TerrainShape>(points), container,
                                           Vector3(0, 0, 0));
    terrain_->enter(world_, 1, 0xFFFF);
    for (int k = 0; k < bench::WALKERS; ++k) {
      auto s = bench::walkerStart(k);
      walkers_.push_back(std::make_unique<CharacterController>(0.4f, 1.4f, container, Vector3(s[0], s[1], s[2])));
      uint16_t group = bench::walkerGroup(k);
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

constexpr int WARM_UP = 120;

template <class Scene>
void runSteps(benchmark::State& state, Scene& scene, const long& contactCount) {
  for (int i = 0; i < WARM_UP; ++i) scene.step();
  long before = allocations.load();
  long contactsBefore = contactCount;
  for (auto _ : state) scene.step();
  double steps = static_cast<double>(state.iterations());
  state.counters["allocs/step"] = static_cast<double>(allocations.load() - before) / steps;
  state.counters["contacts/step"] = static_cast<double>(contactCount - contactsBefore) / steps;
}

void BM_StepPlainBullet(benchmark::State& state) {
  bench::PlainScene scene;
  for (int i = 0; i < WARM_UP; ++i) scene.step();
  long before = allocations.load();
  long contactsBefore = scene.contacts();
  for (auto _ : state) scene.step();
  double steps = static_cast<double>(state.iterations());
  state.counters["allocs/step"] = static_cast<double>(allocations.load() - before) / steps;
  state.counters["contacts/step"] = static_cast<double>(scene.contacts() - contactsBefore) / steps;
}

void BM_StepWrapper(benchmark::State& state) {
  WrapperScene scene;
  runSteps(state, scene, contacts);
}

BENCHMARK(BM_StepPlainBullet)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_StepWrapper)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_StepPlainBullet)->Unit(benchmark::kMicrosecond)->Iterations(3000)->Name("BM_StepPlainBullet/again");
BENCHMARK(BM_StepWrapper)->Unit(benchmark::kMicrosecond)->Iterations(3000)->Name("BM_StepWrapper/again");

// Prints the usual table, then the wrapper's time over the baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      bool wrapper = name.find("Wrapper") != std::string::npos;
      (wrapper ? wrapperTime : plainTime) += run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (plainTime > 0)
      std::printf("wrapper / plain Bullet, CPU time per step: %.3f (%+.1f %%)\n", wrapperTime / plainTime,
                  (wrapperTime / plainTime - 1) * 100);
  }
  double wrapperTime = 0, plainTime = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
