// The player fighter and the scene's fighter list, each beside a baseline
// from the same run:
// - building a fighter with a warm resource cache, beside building a bare
//   animator with the same animation table;
// - 1,000 animators() queries of a party of eight with two avatars, beside
//   copying the same ten pointers 1,000 times into kept storage;
// - one frame of a scene with four player fighters (two swinging, two led by
//   the partner AI) and 30 awake enemy stand-ins running their AI, motions
//   and physics, beside the same 34 bodies stepped by the physics world alone.
// - four fighters swinging in bursts at dummies (trails, strikers, hit
//   effects and smoke live), logic and draw submission timed apart, beside
//   the same four standing still.
// "allocs" counts operator new in the measured part (after warm-up where
// a frame is measured) and must stay 0 for the queries and the frames.
// The fighters load their meshes, so the game loop opens a window: run
// under xvfb-run.
#include <benchmark/benchmark.h>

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
#include "qel/players/fighter.h"
#include "qel/players/party.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"
#include "qel/updaters/enemyai.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/partnerai.h"
#include "wux/file/path.h"
#include "wux/physics/charactercontroller.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"
#include "wux/video/armature.h"
#include "wux/video/armaturefile.h"

namespace {

using qel::Animator;
using wux::math::Vector3;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;

constexpr double STEP = 1.0 / 60.0;
constexpr int ENEMIES = 30;
constexpr int WARM_FRAMES = 120;
constexpr int FRAMES = 600;
constexpr int QUERIES = 1000;

bench::FixedLoop& loop() {
  static const bool wired = [] {
    qel::wire({});
    return true;
  }();
  (void)wired;
  return bench::fixedLoop();
}

Animator* buildFighter(wux::system::Scene& scene) {
  static const qel::Equipment WEAPON[] = {qel::Equipment("ironsword"), qel::Equipment("woodring")};
  return qel::createPlayer(qel::playerHooks(), qel::SceneFighters::of(scene, 8), "dalvek", WEAPON,
                           qel::CookBonus{}, Animator::Event());
}

// The player armature's animation table and nothing else.
UpdaterFactory playerTable() {
  return [](Animator* a) -> Updater {
    auto armature = wux::video::ArmatureFile::opCall(wux::file::Path(qel::PLAYER_ARMATURE));
    for (const auto& animation : armature->animationList()->items())
      a->timer.add(animation->name, animation->time());
    return [](int32_t, Animator*, Animator::Context*) -> int32_t { return 1; };
  };
}

template <class Build>
void runBuilds(benchmark::State& state, Build build) {
  auto scene = std::make_unique<wux::system::Scene>(loop());
  build(*scene);  // warms the cache
  size_t allocs = 0;
  int64_t inScene = 0;
  for (auto _ : state) {
    if (++inScene == 200) {  // the scene keeps what it built: start a new one now and then
      state.PauseTiming();
      scene = std::make_unique<wux::system::Scene>(loop());
      build(*scene);
      inScene = 0;
      state.ResumeTiming();
    }
    const size_t before = bench::allocationCount();
    benchmark::DoNotOptimize(build(*scene));
    allocs += bench::allocationCount() - before;
  }
  state.counters["allocs_per_build"] = double(allocs) / double(state.iterations());
}

void runBareAnimatorBuild(benchmark::State& state) {
  runBuilds(state, [](wux::system::Scene& scene) {
    return Animator::create(scene, nullptr, "stand", playerTable());
  });
}

void runFighterBuild(benchmark::State& state) { runBuilds(state, &buildFighter); }

// A party of four slots (eight fighters) in the scene, two avatars beside.
struct Party {
  std::unique_ptr<wux::system::Scene> scene = std::make_unique<wux::system::Scene>(loop());
  qel::SceneFighters* fighters = nullptr;

  explicit Party(uint32_t slots, qel::FighterParts parts) {
    fighters = qel::SceneFighters::of(*scene, ENEMIES);
    parts.createPlayer = qel::playerBuilder();
    qel::useFighterParts(*fighters, parts);
    const char* weapons[] = {"ironsword", "irontwinblade", "irongreatsword", "steeldagger",
                             "woodbow",   "ironvolmitar",  "krando",         "mithrildoll"};
    for (uint32_t slot = 0; slot < slots; ++slot) {
      auto save = qel::SaveData::create(slot, wux::text::Tree());
      save->players[0]->inputBinder = [](qel::FighterGetter) {};
      save->players[1]->inputBinder = {};
      save->players[0]->equipment[0] = qel::Equipment(weapons[(2 * slot) % 8]);
      save->players[1]->equipment[0] = qel::Equipment(weapons[(2 * slot + 1) % 8]);
      fighters->add(save, qel::Vector2(3.0f * float(slot), 0.0f), false);
    }
  }
};

void runPointerCopies(benchmark::State& state) {
  Party party(4, {});
  std::vector<Animator*> list;
  for (const auto& item : party.fighters->players->items) list.push_back(item.animator);
  list.push_back(list[0]);
  list.push_back(list[1]);
  std::vector<Animator*> kept;
  kept.reserve(list.size());
  size_t allocs = 0;
  for (auto _ : state) {
    const size_t before = bench::allocationCount();
    for (int q = 0; q < QUERIES; ++q) {
      kept.clear();
      for (Animator* a : list)
        if (a->useCount > 0) kept.push_back(a);
      benchmark::DoNotOptimize(kept.data());
    }
    allocs += bench::allocationCount() - before;
  }
  state.counters["allocs"] = double(allocs);
}

void runAnimatorQueries(benchmark::State& state) {
  Party party(4, {});
  qel::ScenePlayers& players = *party.fighters->players;
  players.addRemotePlayer(players.items[0].animator);
  players.addRemotePlayer(players.items[1].animator);
  benchmark::DoNotOptimize(players.animators().data());  // the storage grows once
  size_t allocs = 0;
  for (auto _ : state) {
    const size_t before = bench::allocationCount();
    for (int q = 0; q < QUERIES; ++q) benchmark::DoNotOptimize(players.animators().data());
    allocs += bench::allocationCount() - before;
  }
  state.counters["allocs"] = double(allocs);
}

Vector3 enemyStart(int i) {
  return Vector3(-20.0f + 4.0f * float(i % 10), 10.0f + 4.0f * float(i / 10), 1.0f);
}

UpdaterFactory enemyTable() {
  return [](Animator* a) -> Updater {
    for (const char* n : {"stand", "run", "attack", "knockback", "ko"}) a->timer.add(n, 1.0);
    return [](int32_t, Animator*, Animator::Context*) -> int32_t { return 1; };
  };
}

void report(benchmark::State& state, std::chrono::duration<double> elapsed, size_t allocs) {
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
}

std::unique_ptr<wux::physics::RigidBody> floor(wux::physics::World& world) {
  auto body = std::make_unique<wux::physics::RigidBody>(
      0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
      wux::physics::CollisionObjectContainer{
          std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
      Vector3(0.0f, 0.0f, 0.0f));
  body->enter(world, qel::CollisionGroup::neutral, 0xFFFF);
  return body;
}

// The scene's physics world on a ground plane, stepped by a scene task each
// frame; the ground lives as long as the returned body.
std::unique_ptr<wux::physics::RigidBody> steppedWorld(wux::system::Scene& scene) {
  auto world = std::make_shared<wux::physics::World>();
  scene.setUnique<wux::physics::World>("world", world);
  auto ground = floor(*world);
  wux::base::Task step = [w = world.get()](int32_t) -> int32_t {
    w->update(float(STEP));
    return 0;
  };
  scene.tasks.add(step, 100);
  return ground;
}

void runPhysicsAlone(benchmark::State& state) {
  wux::physics::World world;
  auto ground = floor(world);
  std::vector<std::unique_ptr<wux::physics::CharacterController>> bodies;
  for (int i = 0; i < 4 + ENEMIES; ++i) {
    const Vector3 p = i < 4 ? Vector3(3.0f * float(i), 0.0f, 1.0f) : enemyStart(i - 4);
    bodies.push_back(std::make_unique<wux::physics::CharacterController>(
        0.4f, 1.4f, wux::physics::CollisionObjectContainer{}, p));
    bodies.back()->run(world, qel::CollisionGroup::players,
                       uint16_t(~qel::CollisionGroup::players));
    bodies.back()->setPosition(p);
  }
  std::chrono::duration<double> elapsed{0};
  size_t allocs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < WARM_FRAMES + FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      for (auto& b : bodies) {
        b->update();
        Vector3 v;
        b->getVelocity(v);
        v.x = f % 120 < 60 ? 1.0f : -1.0f;
        b->setVelocity(v, float(STEP));
      }
      world.update(float(STEP));
      if (f >= WARM_FRAMES) allocs += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - t0;
  }
  report(state, elapsed * (double(FRAMES) / double(WARM_FRAMES + FRAMES)), allocs);
}

void runFightersAndEnemies(benchmark::State& state) {
  qel::FighterParts parts;
  std::vector<std::shared_ptr<qel::AI>> minds;
  parts.partnerAI = [&minds](Animator* fighter, int32_t type, qel::FighterGetter leader,
                             qel::FighterParts::NearestEnemy nearest) -> Updater {
    auto mind = std::make_shared<qel::AI>(qel::Equipment::Type(type), leader, nearest);
    minds.push_back(mind);
    return wux::base::curry(&qel::IUpdater::execute, mind->initialize(fighter));
  };
  Party party(2, parts);
  wux::system::Scene& scene = *party.scene;
  auto ground = steppedWorld(scene);

  qel::ScenePlayers* players = party.fighters->players.get();
  qel::PlayerList list = [players]() { return players->animators(); };
  std::vector<std::unique_ptr<qel::Input>> inputs;
  for (int i = 0; i < ENEMIES; ++i) {
    inputs.push_back(std::make_unique<qel::Input>());
    Animator* e = Animator::create(
        scene, inputs.back().get(), "stand", enemyTable(), qel::characterController(0.4f, 1.4f),
        qel::updaters({qel::updaterSource({"stand", "run"}, qel::run(1.0f)),
                       qel::updaterSource({"attack"}, qel::strikeMotion(2.0f))}),
        qel::enemyAI<"onryou">(list, false));
    Animator::Starter s;
    s.position = enemyStart(i);
    s.group = qel::CollisionGroup::enemies;
    e->enter(&s);
    party.fighters->enemies->addAnimator(e);
  }
  party.fighters->enter();

  auto frame = [&](int f) {
    // The two human-driven fighters swing in bursts and walk in between.
    for (uint32_t i : {0u, 2u}) {
      Animator* a = players->items[i].animator;
      a->input->buttons[qel::Input::attack] = f % 90 < 30;
      a->input->cursor = a->position + Vector3(f % 180 < 90 ? 3.0f : -3.0f, 1.0f, 0.0f);
    }
    // The scene's frame without its drawing: the queues start empty.
    scene.opaqueScreenMeshes.clear();
    scene.alphaScreenMeshes.clear();
    scene.opaqueFrontMeshes.clear();
    scene.opaqueMiddleLitMeshes.clear();
    scene.opaqueMiddleUnlitMeshes.clear();
    scene.alphaMeshes.clear();
    scene.tasks.execute();
    scene.secondTasks.execute();
  };
  std::chrono::duration<double> elapsed{0};
  size_t allocs = 0;
  int f = 0;
  for (auto _ : state) {
    for (int k = 0; k < WARM_FRAMES; ++k) frame(f++);
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < FRAMES; ++k) {
      const size_t before = bench::allocationCount();
      frame(f++);
      allocs += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - t0;
  }
  report(state, elapsed, allocs);
}

// Four fighters (sword, twinblade, greatsword, krando) beside four dummy
// targets, each fighter swinging in bursts (trails, strikers, hit effects
// and smoke live) or, for the baseline, standing still; after 300 frames
// every pool has its size. Logic (the task lists) and draw submission (the
// scene's passes through Mesa) are timed apart.
void runFourFighters(benchmark::State& state, bool attacking) {
  wux::system::Scene scene(loop());
  auto ground = steppedWorld(scene);
  qel::SceneFighters* fighters = qel::SceneFighters::of(scene, 8);
  const char* weapons[] = {"ironsword", "irontwinblade", "irongreatsword", "krando"};
  std::vector<Animator*> four, dummies;
  for (int i = 0; i < 4; ++i) {
    const qel::Equipment items[] = {qel::Equipment(weapons[i]), qel::Equipment("woodring")};
    Animator* a = qel::createPlayer(qel::playerHooks(), fighters, "dalvek", items, qel::CookBonus{},
                                    Animator::Event());
    Animator* d = Animator::create(scene, nullptr, "stand", enemyTable(),
                                   qel::characterController(0.4f, 1.4f));
    Animator::Starter s;
    s.position = Vector3(-4.5f + 3.0f * float(i), 8.0f, 0.05f);
    s.group = qel::CollisionGroup::players;
    a->enter(&s);
    // The cursor straight above: the fighter neither runs nor turns.
    a->input->cursor = s.position + Vector3(0.0f, 0.0f, 0.7f);
    s.position.y += 0.6f;
    s.group = qel::CollisionGroup::enemies;
    d->enter(&s);
    four.push_back(a);
    dummies.push_back(d);
  }
  std::chrono::duration<double> logic{0}, draw{0};
  size_t allocs = 0;
  int f = 0;
  auto frame = [&](bool measured) {
    for (size_t i = 0; i < four.size(); ++i) {
      four[i]->input->buttons[qel::Input::attack] = attacking && f % 60 < 40;
      dummies[i]->life.fill();
    }
    ++f;
    const size_t before = bench::allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    scene.opaqueScreenMeshes.clear();
    scene.alphaScreenMeshes.clear();
    scene.opaqueFrontMeshes.clear();
    scene.opaqueMiddleLitMeshes.clear();
    scene.opaqueMiddleUnlitMeshes.clear();
    scene.alphaMeshes.clear();
    scene.tasks.execute();
    scene.secondTasks.execute();
    const auto t1 = std::chrono::steady_clock::now();
    // A paused frame only draws what the tasks queued (its second list is empty).
    scene.paused = 1;
    scene.execute(0);
    scene.paused = 0;
    const auto t2 = std::chrono::steady_clock::now();
    if (measured) {
      logic += t1 - t0;
      draw += t2 - t1;
      allocs += bench::allocationCount() - before;
    }
  };
  for (auto _ : state) {
    for (int k = 0; k < 300; ++k) frame(false);
    for (int k = 0; k < FRAMES; ++k) frame(true);
  }
  const double frames = double(state.iterations()) * FRAMES;
  state.counters["logic_ms_per_frame"] = logic.count() * 1000.0 / frames;
  state.counters["draw_ms_per_frame"] = draw.count() * 1000.0 / frames;
  state.counters["allocs"] = double(allocs);
}

void runFourFightersStanding(benchmark::State& state) { runFourFighters(state, false); }
void runFourFightersAttacking(benchmark::State& state) { runFourFighters(state, true); }

}  // namespace

BENCHMARK(runBareAnimatorBuild)
    ->Name("baseline/bare_animator_build")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(runFighterBuild)->Name("fighter_build_warm_cache")->Unit(benchmark::kMicrosecond);
BENCHMARK(runPointerCopies)->Name("baseline/pointer_copies_x1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(runAnimatorQueries)->Name("animators_x1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(runPhysicsAlone)
    ->Name("baseline/physics_alone_34_bodies")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runFightersAndEnemies)
    ->Name("frame_4_fighters_30_enemies")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(runFourFightersStanding)
    ->Name("baseline/four_fighters_standing")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runFourFightersAttacking)
    ->Name("four_fighters_attacking")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
