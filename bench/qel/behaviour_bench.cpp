// 200 partner fighters with the full movement set (run, animation pace,
// strike, avoid, knock-back, knock-out per animation), partner AI and
// character bodies on a 20,000-triangle terrain for 600 frames, beside a
// baseline from the same run: the same bodies on the same terrain stepped
// by the physics world alone, velocities set directly. Reported per frame;
// "allocs" counts operator new after the first frame and must stay 0.
// Runs without a display (the game loop opens no window).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/alloc_count.h"
#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/wiring.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/partnerai.h"
#include "wux/physics/charactercontroller.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace {

using qel::Animator;
using wux::math::Vector3;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;

// CELLS and HALF give cells of 2 * 48 / 100 = 0.96 m, 100 × 100 cells of two triangles, 20,000 in
// all.
constexpr int FIGHTERS = 200;
constexpr int FRAMES = 600;
constexpr uint32_t CELLS = 100;  // 100 × 100 cells of two triangles
constexpr float HALF = 48.0f;
constexpr double DT = 1.0 / 60.0;

class HeadlessLoop : public wux::system::GameLoop {
 public:
  HeadlessLoop() : GameLoop("QEL", nullptr, NoWindow{}) {}
  double deltaTime() const override { return DT; }
};

HeadlessLoop& loop() {
  static HeadlessLoop instance;
  return instance;
}

// Each cell yields six points, triangles (a, b, c) and (a, c, d), with heights within ±0.5. The
// first cell spans x and y from −48 to −47.04.
std::vector<Vector3> terrain() {
  std::vector<Vector3> points;
  const float cell = 2.0f * HALF / float(CELLS);
  auto height = [](float x, float y) { return 0.5f * std::sin(x * 0.2f) * std::cos(y * 0.2f); };
  for (uint32_t i = 0; i < CELLS; ++i)
    for (uint32_t j = 0; j < CELLS; ++j) {
      float x0 = -HALF + cell * float(i), y0 = -HALF + cell * float(j);
      float x1 = x0 + cell, y1 = y0 + cell;
      Vector3 a(x0, y0, height(x0, y0)), b(x1, y0, height(x1, y0)), c(x1, y1, height(x1, y1)),
          d(x0, y1, height(x0, y1));
      points.insert(points.end(), {a, b, c, a, c, d});
    }
  return points;
}

// Both runs stand on this same terrain body, entered with group 1 and mask 0xFFFF. The caller owns
// the returned body and must keep it alive while the world steps.
std::unique_ptr<wux::physics::RigidBody> ground(wux::physics::World& world) {
  const auto points = terrain();
  auto body = std::make_unique<wux::physics::RigidBody>(
      0.0f, nullptr, std::make_shared<wux::physics::TerrainShape>(points),
      wux::physics::CollisionObjectContainer{
          std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
      Vector3(0.0f, 0.0f, 0.0f));
  body->enter(world, 1, 0xFFFF);
  return body;
}

// Sixteen to a row, 5 apart in x and 6 in y, 2 above the ground. Fighter 17 starts at (−35, −34,
// 2); the last row, 192 to 199, lies at y = 32.
Vector3 startOf(int i) {
  return Vector3(-40.0f + 5.0f * float(i % 16), -40.0f + 6.0f * float(i / 16), 2.0f);
}

// Six animations of 1 s each, named for the movement updaters below. The updater draws nothing and
// returns 1.
UpdaterFactory fighterTable() {
  return [](Animator* a) -> Updater {
    const char* names[] = {"stand", "run", "attack", "avoid", "knockback", "ko"};
    for (const char* n : names) a->timer.add(n, 1.0);
    return [](int32_t, Animator*, Context*) -> int32_t { return 1; };
  };
}

void report(benchmark::State& state, std::chrono::duration<double> elapsed, size_t allocs) {
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
}

// The world is registered with the scene under "world". The physics step is added to the scene's
// task list, so each execute of tasks also advances the world by one DT. floor holds the terrain
// for the whole run.
void runFighters(benchmark::State& state) {
  qel::wire({});
  wux::system::Scene scene(loop());
  auto world = std::make_shared<wux::physics::World>();
  scene.setUnique<wux::physics::World>("world", world);
  auto floor = ground(*world);
  wux::base::Task step = [w = world.get()](int32_t) -> int32_t {
    w->update(float(DT));
    return 0;
  };
  scene.tasks.add(step, 100);

  // inputs holds each Input by unique_ptr, so an Input's address stays fixed as the vector grows.
  // minds keeps each AI alive beside the updater that captures it.
  std::vector<std::unique_ptr<qel::Input>> inputs;
  std::vector<Animator*> fighters;
  std::vector<std::shared_ptr<qel::AI>> minds;
  for (int i = 0; i < FIGHTERS; ++i) {
    inputs.push_back(std::make_unique<qel::Input>());
    // Each follows the fighter before it; the first follows the last.
    auto mind = std::make_shared<qel::AI>(
        qel::Equipment::Type(i % 8),
        [&fighters, i]() { return fighters[size_t((i + FIGHTERS - 1) % FIGHTERS)]; },
        [&fighters, i](Vector3) -> Animator* { return fighters[size_t((i + 7) % FIGHTERS)]; });
    minds.push_back(mind);
    Animator* a = Animator::create(
        scene, inputs.back().get(), "stand", fighterTable(), qel::characterController(0.4f, 1.4f),
        qel::updaters({qel::updaterSource({"stand", "run"}, qel::run(1.4f)),
                       qel::updaterSource({"stand", "run"}, qel::runAnimation(2.0f)),
                       qel::updaterSource({"attack"}, qel::strikeMotion(4.0f)),
                       qel::updaterSource({"avoid"}, qel::avoidMotion()),
                       qel::updaterSource({"knockback"}, qel::knockbackMotion()),
                       qel::updaterSource({"ko"}, qel::koMotion(0.5))}),
        [mind](Animator* self) -> Updater {
          return wux::base::curry(&qel::IUpdater::execute, mind->initialize(self));
        });
    a->group = qel::CollisionGroup::players;
    fighters.push_back(a);
  }
  // Entered in a second pass, once fighters holds all 200 entries that the minds' lambdas index
  // into.
  for (int i = 0; i < FIGHTERS; ++i) {
    Animator::Starter s;
    s.position = startOf(i);
    s.group = qel::CollisionGroup::players;
    fighters[size_t(i)]->enter(&s);
  }

  std::chrono::duration<double> elapsed{0};
  size_t allocsAfterWarmUp = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // Frame 0 is left out of the allocation count, and both task lists, physics step included, run
    // inside the timed part.
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      scene.tasks.execute();
      scene.secondTasks.execute();
      if (f > 0) allocsAfterWarmUp += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - t0;
  }
  report(state, elapsed, allocsAfterWarmUp);
}

// The same terrain and 200 character controllers, 0.4 by 1.4, at the same starts, stepped with no
// animators. Each joins the players group with a mask that is its complement.
void runPhysicsAlone(benchmark::State& state) {
  wux::physics::World world;
  auto floor = ground(world);
  std::vector<std::unique_ptr<wux::physics::CharacterController>> bodies;
  for (int i = 0; i < FIGHTERS; ++i) {
    bodies.push_back(std::make_unique<wux::physics::CharacterController>(
        0.4f, 1.4f, wux::physics::CollisionObjectContainer{}, startOf(i)));
    bodies.back()->run(world, qel::CollisionGroup::players,
                       uint16_t(~qel::CollisionGroup::players));
    bodies.back()->setPosition(startOf(i));
  }
  std::chrono::duration<double> elapsed{0};
  size_t allocsAfterWarmUp = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      // Each frame every body is updated, its x velocity set to 1 with the rest kept, and then the
      // world steps once by DT.
      for (auto& b : bodies) {
        b->update();
        Vector3 v;
        b->getVelocity(v);
        v.x = 1.0f;
        b->setVelocity(v, float(DT));
      }
      world.update(float(DT));
      if (f > 0) allocsAfterWarmUp += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - t0;
  }
  report(state, elapsed, allocsAfterWarmUp);
}

}  // namespace

// Both runs execute 600 frames exactly once in one binary.
BENCHMARK(runPhysicsAlone)
    ->Name("physics_alone_200x600")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runFighters)->Name("fighters_200x600")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
