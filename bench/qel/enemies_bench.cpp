// The enemies, each figure beside a baseline from the same run:
// - building each of the 36 kinds with a warm resource cache (the goal is
//   under 20 ms a build), beside building a bare animator with the same
//   armature's animation table;
// - the logic (the scene's task lists) of the busiest boss frames: gembrol's
//   fire pillars (attack0), kovrel's spin, pelmu's explosion bullet
//   (attack_r) and giga_dammerl's butterflies (attack6), each attack played
//   whole from "stand", beside an idle frame of the same scene (the boss
//   standing, its pools already filled).
// "allocs" counts operator new in the measured part: per build for the
// builds, over the measured frames (after two warm-up attacks) for the
// frames, where a pool still growing (a first knock-back of pelmu by its
// own blast) shows; "first_play_allocs" counts it over the frames of the
// first warm-up attack, the attack's first play in its scene;
// "entities" is what that play started (animators entering at one of its
// frames, taken from the pools the boss's binding made) and "made" what
// the warm-up attacks made (the pools are made with the boss: nothing).
// The enemies load their meshes, so the game loop opens a window: run under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/wiring.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemytable.h"
#include "qel/state/sceneenemies.h"
#include "qel/state/scenefighters.h"
#include "qel/updaters/movement.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/system/scene.h"
#include "wux/video/armature.h"
#include "wux/video/armaturefile.h"
#include "wux/video/camera.h"

namespace {

using qel::Animator;
using wux::math::Vector3;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Clock = std::chrono::steady_clock;

constexpr int SCENE_BUILDS = 100;  // builds kept by one scene before the next
constexpr int IDLE_FRAMES = 300;

bench::FixedLoop& loop() {
  static const bool wired = [] {
    qel::wire({});
    return true;
  }();
  (void)wired;
  return bench::fixedLoop();
}

// A scene with a physics world on a ground plane, its fighters and a dummy
// player at the origin, seen by a camera over it (trails strike only on
// screen). With drive false the enemies have no AI (as on an online guest),
// so the benchmark picks their attacks.
struct Arena {
  std::unique_ptr<wux::system::Scene> scene = std::make_unique<wux::system::Scene>(loop());
  std::shared_ptr<wux::physics::World> world = std::make_shared<wux::physics::World>();
  std::unique_ptr<wux::physics::RigidBody> ground;
  wux::base::Task step;
  qel::SceneFighters* fighters = nullptr;
  Animator* player = nullptr;

  explicit Arena(bool drive) {
    scene->setUnique<wux::physics::World>("world", world);
    ground = std::make_unique<wux::physics::RigidBody>(
        0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
        wux::physics::CollisionObjectContainer{
            std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
        Vector3(0.0f, 0.0f, 0.0f));
    ground->enter(*world, qel::CollisionGroup::neutral, 0xFFFF);
    step = [w = world.get()](int32_t) -> int32_t {
      w->update(float(bench::FRAME_STEP));
      return 0;
    };
    scene->tasks.add(step, 100);
    fighters = qel::SceneFighters::of(*scene, 8);
    fighters->online = !drive;
    fighters->enemies->drivesEnemies = drive;
    wux::video::Camera* camera = scene->camera();
    camera->position = Vector3(0.0f, -20.0f, 12.0f);
    Vector3 view(0.0f, 20.0f, -12.0f);
    view.normalize();
    camera->orientation()->lookat(view);
    camera->projection()->aspect = 4.0f / 3.0f;
    camera->projection()->far = 200.0f;
    camera->update();
    auto table = [](Animator* a) -> Updater {
      a->timer.add("stand", 1.0);
      return [](int32_t, Animator*, Animator::Context*) -> int32_t { return 1; };
    };
    player = Animator::create(*scene, nullptr, "stand", UpdaterFactory(table),
                              qel::characterController(0.4f, 1.4f));
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.7f);
    s.group = qel::CollisionGroup::players;
    player->enter(&s);
    player->life = qel::Capacity{1000000000, 1000000000};
    fighters->players->addRemotePlayer(player);
  }

  Animator* build(const std::string& name) const {
    qel::EnemySource source;
    source.name = name;
    source.rank = 3;
    return source.create(fighters);
  }

  // One frame of logic without its drawing: the queues start empty.
  void frame() {
    scene->opaqueScreenMeshes.clear();
    scene->alphaScreenMeshes.clear();
    scene->opaqueFrontMeshes.clear();
    scene->opaqueMiddleLitMeshes.clear();
    scene->opaqueMiddleUnlitMeshes.clear();
    scene->alphaMeshes.clear();
    scene->tasks.execute();
    scene->secondTasks.execute();
    player->life.fill();
  }
};

// ---- builds ----

// The kind's animation table and nothing else.
UpdaterFactory armatureTable(const std::string& name) {
  return [name](Animator* a) -> Updater {
    auto armature =
        wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/enemy/" + name + "/armature.wuxa"));
    for (const auto& animation : armature->animationList()->items())
      a->timer.add(animation->name, animation->time());
    return [](int32_t, Animator*, Animator::Context*) -> int32_t { return 1; };
  };
}

template <class Build>
void runBuilds(benchmark::State& state, Build build) {
  auto arena = std::make_unique<Arena>(true);
  build(*arena);  // warms the cache
  size_t allocs = 0;
  int inScene = 0;
  for (auto _ : state) {
    if (++inScene == SCENE_BUILDS) {  // the scene keeps what it built: start a new one
      state.PauseTiming();
      arena = std::make_unique<Arena>(true);
      inScene = 0;
      state.ResumeTiming();
    }
    const size_t before = bench::allocationCount();
    benchmark::DoNotOptimize(build(*arena));
    allocs += bench::allocationCount() - before;
  }
  state.counters["allocs_per_build"] = double(allocs) / double(state.iterations());
}

void runBareBuild(benchmark::State& state, const std::string& name) {
  const UpdaterFactory table = armatureTable(name);
  runBuilds(state, [&table](Arena& arena) {
    return Animator::create(*arena.scene, nullptr, "stand", table);
  });
}

void runEnemyBuild(benchmark::State& state, const std::string& name) {
  runBuilds(state, [&name](Arena& arena) { return arena.build(name); });
}

// ---- boss frames ----

struct BossAttack {
  const char* name;
  const char* boss;
  const char* animation;
};

// The busiest attack of four bosses; each is started from "stand" by
// putting the boss into it, so that no chance row decides.
constexpr BossAttack BUSIEST[] = {
    {"gembrol_pillars", "gembrol", "attack0"},
    {"kovrel_spin", "kovrel", "spin"},
    {"pelmu_explosion", "pelmu", "attack_r"},
    {"giga_dammerl_attack6", "giga_dammerl", "attack6"},
};

struct BossScene {
  Arena arena{false};
  Animator* boss = nullptr;
  int32_t attack = -1;
  int32_t stand = -1;

  explicit BossScene(const BossAttack& a) {
    boss = arena.build(a.boss);
    Animator::Starter s;
    s.position = Vector3(0.0f, 4.0f, boss->position.z);
    s.orientation.lookat(Vector3(0.0f, -1.0f, 0.0f));
    s.group = qel::CollisionGroup::enemies;
    boss->enter(&s);
    boss->life = qel::Capacity{1000000000, 1000000000};
    attack = boss->animationIndex(a.animation);
    stand = boss->animationIndex("stand");
    for (int i = 0; i < 10; ++i) arena.frame();
  }

  // Plays the attack from its start until the boss is back in "stand"
  // (bounded), calling each frame through measure.
  template <class Measure>
  int playAttack(Measure measure) {
    boss->timer.update(Animator::Timer::Position{attack, 0.0});
    const int most = int(boss->timer.length(attack) * 60.0 * 2.0) + 120;
    int frames = 0;
    while (frames < most) {
      measure([this] { arena.frame(); });
      ++frames;
      if (boss->timer.position.index == stand) break;
    }
    // Let what the attack started run out, unmeasured.
    for (int i = 0; i < 240; ++i) arena.frame();
    return frames;
  }
};

void runBossAttack(benchmark::State& state, const BossAttack& a) {
  BossScene scene(a);
  const size_t before = qel::animatorRegistry(*scene.arena.scene).animators.size();
  const auto& registry = qel::animatorRegistry(*scene.arena.scene).animators;
  // Which animators were in use before the play or entered during it.
  std::vector<bool> seen(registry.size());
  for (size_t i = 0; i < registry.size(); ++i) seen[i] = registry[i]->useCount > 0;
  size_t firstPlay = 0, entities = 0;
  scene.playAttack([&](auto frame) {
    const size_t before = bench::allocationCount();
    frame();
    firstPlay += bench::allocationCount() - before;
    seen.resize(registry.size(), false);
    for (size_t i = 0; i < registry.size(); ++i)
      if (!seen[i] && registry[i]->useCount > 0) {
        seen[i] = true;
        ++entities;
      }
  });
  scene.playAttack([](auto frame) { frame(); });
  state.counters["first_play_allocs"] = double(firstPlay);
  state.counters["entities"] = double(entities);
  state.counters["made"] = double(registry.size() - before);
  std::chrono::duration<double> total{0};
  double busiest = 0.0;
  size_t allocs = 0;
  int frames = 0;
  for (auto _ : state) {
    double most = 0.0;
    frames += scene.playAttack([&](auto frame) {
      const size_t before = bench::allocationCount();
      const auto t0 = Clock::now();
      frame();
      const std::chrono::duration<double> d = Clock::now() - t0;
      allocs += bench::allocationCount() - before;
      total += d;
      most = std::max(most, d.count());
    });
    busiest += most;
  }
  state.counters["busiest_frame_ms"] = busiest * 1000.0 / double(state.iterations());
  state.counters["attack_ms_per_frame"] = total.count() * 1000.0 / double(frames);
  state.counters["allocs"] = double(allocs);
}

void runBossIdle(benchmark::State& state, const BossAttack& a) {
  BossScene scene(a);
  scene.playAttack([](auto frame) { frame(); });  // the same pools as the attack
  std::chrono::duration<double> total{0};
  double busiest = 0.0;
  size_t allocs = 0;
  for (auto _ : state) {
    double most = 0.0;
    for (int i = 0; i < IDLE_FRAMES; ++i) {
      const size_t before = bench::allocationCount();
      const auto t0 = Clock::now();
      scene.arena.frame();
      const std::chrono::duration<double> d = Clock::now() - t0;
      allocs += bench::allocationCount() - before;
      total += d;
      most = std::max(most, d.count());
    }
    busiest += most;
  }
  state.counters["busiest_frame_ms"] = busiest * 1000.0 / double(state.iterations());
  state.counters["idle_ms_per_frame"] =
      total.count() * 1000.0 / (double(state.iterations()) * IDLE_FRAMES);
  state.counters["allocs"] = double(allocs);
}

// Registered from main: the enemy table is filled during static initialisation.
void registerBenchmarks() {
  for (const auto& [name, item] : qel::ENEMY_TABLE) {
    benchmark::RegisterBenchmark(("baseline/bare_build/" + name).c_str(), &runBareBuild, name)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("enemy_build_warm_cache/" + name).c_str(), &runEnemyBuild, name)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const BossAttack& a : BUSIEST) {
    benchmark::RegisterBenchmark((std::string("baseline/idle_frame/") + a.name).c_str(),
                                 &runBossIdle, a)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("busiest_frames/") + a.name).c_str(), &runBossAttack,
                                 a)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
