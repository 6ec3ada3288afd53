// The game client's scenes as the player meets them, each beside a baseline
// from the same run:
// - a frame of the camp with four fighters (four players on one machine,
//   one save each) and of the first dungeon floor with one player (its
//   fighter and partner), two and four, beside the floor's most crowded
//   tile with its enemies and their neighbours' awake, built and run by
//   startActionScene with every client part installed, beside a scene with
//   one camera and nothing in it; each reported per repetition. Logic (both
//   task lists) and drawing (the scene's passes through Mesa's software
//   renderer, for information) are timed apart; after warm-up,
//   "allocs_per_frame" counts operator new, "allocating_frames" the frames
//   that called it at all, "most_allocs_in_a_frame" the most calls in one
//   frame, "worst_logic_ms" the slowest frame's logic and "worst_logic_cpu_ms"
//   the most processor time one frame's logic took (the thread's own time,
//   which a loaded machine's other work does not stretch) and
//   "waiting_frames" the frames whose logic gave up the processor of its own
//   accord (voluntary context switches: it waited on another thread, another
//   process such as the X server, or the disk);
// - the frames in which something happens that the frames above do not
//   show, each counted apart from the ordinary frames of its run ("event_"
//   figures: the frame of the event and the two after it, and further
//   while pools bound in them wait to be filled): a tile of the
//   first floor waking as the party steps next to it (one player, a wake
//   every 45 frames, tiles of sleeping enemies in turn), the boss of the
//   second floor arriving, and the fighters of the camp rebuilt (one player
//   and the partner; a character swap and an equip change by turns every
//   30 frames, the first round building the fighters it meets for the
//   first time, "first_"; the rest, "event_", coming back to them), with
//   what the scene holds more at the end than after the first round
//   ("animators_grown", "heap_grown_kib", "rss_grown_kib": the process's
//   resident memory);
// - the camp's resident memory before and after 12 character swaps
//   ("rss_at_start_mib", "rss_after_swaps_mib"), for a release build;
// - the change from the camp to the first floor, from the call until the
//   floor's first frame, with the resource cache warm (the floor was built
//   before) and cold (the cache emptied first), and what the floor holds at
//   its first frame: "scene_kib" the heap in use beyond what it was before
//   the change (malloc's count, the cache's resources included when cold)
//   and "animators" the animators its scene made.
// The loop's pacing is taken out (its clock never waits), and the swap is
// outside the timed part. Saves go to a temporary home folder. Run under
// xvfb-run; the figures are for comparison within one run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/core/pool.h"
#include "qel/scenes/actionscene.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/state/equipment.h"
#include "qel/state/sceneenemies.h"
#include "qel/state/scenefighters.h"
#include "tests/qel/players/allocations/weapon_keys.h"
#include "wux/base/curry.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace {

using Steady = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int WARM_FRAMES = 300;
constexpr int FRAMES = 600;
constexpr int CHANGES = 5;
constexpr int REPETITIONS = 3;

// The loop's clock without waiting: frames follow each other at once.
class NoWaitClock : public wux::system::GameLoop::Clock {
 public:
  void delay(uint32_t) override {}
  void sleep(double) override {}
};

// What the frames of a kind of event measured.
struct EventFigures {
  int events = 0;
  int frames = 0;
  size_t allocs = 0;
  size_t mostAllocs = 0;
  Seconds worstLogic{0};
  double worstLogicCpu = 0.0;
};

// What one run of a scene measured.
struct Figures {
  Steady::time_point entered;                    // the scene was asked for
  std::optional<Steady::time_point> firstFrame;  // its first frame began
  Seconds logic{0}, draw{0};
  Seconds worstLogic{0};
  double worstLogicCpu = 0.0;  // seconds
  size_t allocs = 0;
  size_t mostAllocs = 0;  // in one frame
  int allocatingFrames = 0;
  int waitingFrames = 0;  // frames whose logic waited on something
  int measured = 0;
  size_t heapBefore = 0;   // malloc's bytes in use when the scene was asked for
  size_t heapAtFirst = 0;  // and at its first frame
  size_t animators = 0;    // the scene's animators at its first frame
  size_t fighters = 0;       // the players' fighters at the last frame
  size_t activeEnemies = 0;  // the enemies awake at the last frame
  size_t placedEnemies = 0;  // the enemies the floor placed
  EventFigures first, events;  // the events of the first round, and the rest
};

// What is done at the start of a measured frame (inside its logic): 0 when
// nothing is, 1 for an event of the first round, 2 for a later one.
using FrameEvent = std::function<int(int measuredFrame, qel::SceneFighters& fighters)>;
// The frames counted as an event's: its own and the two after it.
constexpr int EVENT_SPAN = 3;

// The fixed-step loop, ending each scene after its warm-up and measured
// frames. The scene's last second-list task stamps the end of its logic.
class MeasuredLoop : public bench::FixedLoop {
 public:
  MeasuredLoop() { setClock(&clock); }
  ~MeasuredLoop() override { setClock(nullptr); }

  void runScene(Frame frame) override {
    int n = 0;
    GameLoop::runScene([&](int32_t state) -> int32_t {
      const long waits0 = voluntarySwitches();
      const double cpu0 = threadSeconds();
      const auto t0 = Steady::now();
      if (!figures.firstFrame) {
        figures.firstFrame = t0;
        figures.heapAtFirst = heapInUse();
        if (scene != nullptr)
          figures.animators = qel::animatorRegistry(*scene->players->scene).animators.size();
      }
      logicEnd = t0;
      logicEndCpu = cpu0;
      const size_t before = bench::allocationCount();
      if (n >= warmFrames && event && scene != nullptr) {
        if (const int kind = event(n - warmFrames, *scene); kind != 0) {
          eventFigures = kind == 1 ? &figures.first : &figures.events;
          ++eventFigures->events;
          eventFramesLeft = EVENT_SPAN;
        }
      }
      const int32_t result = frame(state);
      const auto t1 = Steady::now();
      if (n >= warmFrames && afterLogic)
        afterLogic(n - warmFrames, logicEnd - t0, logicEndCpu - cpu0);
      if (n >= warmFrames && eventFramesLeft > 0) {
        --eventFramesLeft;
        const size_t made = bench::allocationCount() - before;
        EventFigures& e = *eventFigures;
        ++e.frames;
        e.allocs += made;
        e.mostAllocs = std::max(e.mostAllocs, made);
        e.worstLogic = std::max<Seconds>(e.worstLogic, logicEnd - t0);
        e.worstLogicCpu = std::max(e.worstLogicCpu, logicEndCpu - cpu0);
        if (eventFramesLeft == 0 && scene != nullptr &&
            qel::poolsWaiting(*scene->players->scene) > 0)
          eventFramesLeft = 1;
      } else if (n >= warmFrames) {
        const size_t made = bench::allocationCount() - before;
        figures.logic += logicEnd - t0;
        figures.worstLogic = std::max<Seconds>(figures.worstLogic, logicEnd - t0);
        figures.worstLogicCpu = std::max(figures.worstLogicCpu, logicEndCpu - cpu0);
        figures.draw += t1 - logicEnd;
        figures.allocs += made;
        figures.mostAllocs = std::max(figures.mostAllocs, made);
        if (made > 0) ++figures.allocatingFrames;
        if (logicEndWaits > waits0) ++figures.waitingFrames;
        ++figures.measured;
      }
      if (++n >= warmFrames + frames) {
        if (scene != nullptr) {
          figures.fighters = scene->players->items.size();
          if (scene->enemies) {
            figures.activeEnemies = scene->enemies->activeEnemies.size();
            for (const auto& row : scene->enemies->map)
              for (const auto& tile : row)
                figures.placedEnemies += tile.ordinary.size() + tile.bosses.size();
          }
        }
        return -1;
      }
      return result;
    });
  }

  static size_t heapInUse() { return mallinfo2().uordblks; }
  // The process's resident memory, in bytes.
  static size_t residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
  }
  static long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
  }
  static double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }

  // Adds the stamp to a scene; it stays for the scene's life.
  void watch(wux::system::Scene& scene) {
    scene.secondTasks.add(
        [this](int32_t) -> int32_t {
          logicEndCpu = threadSeconds();
          logicEndWaits = voluntarySwitches();
          logicEnd = Steady::now();
          return 0;
        },
        INT32_MAX);
  }

  Figures figures;
  FrameEvent event;                     // done at the start of measured frames
  // Told each measured frame's logic time (wall clock, and the thread's
  // processor seconds) once the frame has run.
  std::function<void(int measuredFrame, Seconds logic, double logicCpu)> afterLogic;
  qel::SceneFighters* scene = nullptr;  // the action scene being run, if any
  bool gather = false;                  // move the party to the enemies first
  int warmFrames = WARM_FRAMES;
  int frames = FRAMES;

 private:
  NoWaitClock clock;
  EventFigures* eventFigures = nullptr;
  int eventFramesLeft = 0;
  Steady::time_point logicEnd;
  double logicEndCpu = 0.0;
  long logicEndWaits = 0;
};

// A home folder of its own for the saves the floors write, removed at exit.
struct TempHome {
  std::filesystem::path folder;
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    setenv("HOME", pattern.c_str(), 1);
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// Moves the party beside the floor's most crowded tile and wakes the
// enemies of that tile and its neighbours, so the measured frames have a
// fight in them instead of a quiet entrance.
void gatherAtEnemies(qel::SceneFighters& fighters) {
  qel::SceneEnemies& enemies = *fighters.enemies;
  int32_t bestX = -1, bestY = -1;
  size_t most = 0;
  for (int32_t x = 0; x < qel::SceneEnemies::TILE_COUNT; ++x)
    for (int32_t y = 0; y < qel::SceneEnemies::TILE_COUNT; ++y)
      if (enemies.map[x][y].ordinary.size() > most) {
        most = enemies.map[x][y].ordinary.size();
        bestX = x;
        bestY = y;
      }
  if (most == 0) return;
  const wux::math::Vector2 at = enemies.map[bestX][bestY].ordinary.front().position;
  for (uint32_t i = 0; i < fighters.players->items.size(); ++i) {
    qel::Animator::Starter starter;
    starter.position = wux::math::Vector3(at.x + 3.0f + 1.5f * float(i), at.y + 3.0f, 1.0f);
    starter.group = qel::SceneFighters::FIGHTER_GROUP;
    fighters.reload(i, &starter);
  }
  enemies.current = enemies.convert(at.x, at.y);
  for (int32_t dx = -1; dx <= 1; ++dx)
    for (int32_t dy = -1; dy <= 1; ++dy) enemies.activateEnemy(bestX + dx, bestY + dy);
}

MeasuredLoop& loop() {
  static TempHome home;
  static MeasuredLoop instance;
  static const bool ready = [] {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
    qel::installClientParts();
    auto camera = qel::clientParts().setCameraAndMenu;
    qel::clientParts().setCameraAndMenu = [camera](qel::SceneFighters& fighters,
                                                   const qel::Location& where) {
      camera(fighters, where);
      instance.scene = &fighters;
      if (instance.gather && fighters.enemies) gatherAtEnemies(fighters);
      instance.watch(*fighters.players->scene);
    };
    return true;
  }();
  (void)ready;
  return instance;
}

// Players on one machine: with more than one, each save brings its main
// fighter; one player's save brings the partner too.
std::vector<std::shared_ptr<qel::SaveData>> saves(uint32_t players) {
  std::vector<std::shared_ptr<qel::SaveData>> saves;
  for (uint32_t slot = 0; slot < players; ++slot)
    saves.push_back(qel::SaveData::create(slot, wux::text::Tree()));
  return saves;
}

// Runs the location for the loop's frames and returns what was measured.
Figures play(const std::string& where, int warm, int frames, bool gather = false,
             uint32_t players = 4, FrameEvent event = {}) {
  MeasuredLoop& l = loop();
  l.event = std::move(event);
  l.gather = gather;
  l.figures = {};
  l.scene = nullptr;
  l.warmFrames = warm;
  l.frames = frames;
  l.figures.heapBefore = MeasuredLoop::heapInUse();
  l.figures.entered = Steady::now();
  qel::isPreviousBase() = true;
  qel::startActionScene(l, saves(players), qel::ActionSceneResult{where, {0.0f, 0.0f}}, nullptr,
                        nullptr);
  l.quitRequested = false;
  l.event = {};
  return l.figures;
}

// The centre of tile (x, y) of the enemies' grid.
wux::math::Vector2 tileCentre(int32_t x, int32_t y) {
  const auto at = [](int32_t t) {
    return float(double(t) * qel::SceneEnemies::TILE_SIZE - qel::SceneEnemies::WORLD_SIZE / 2 +
                 qel::SceneEnemies::TILE_SIZE / 2);
  };
  return {at(x), at(y)};
}

// Steps the party next to a tile whose placements sleep (a boss's, or
// ordinary ones), from the side it comes from, so that the frame's own
// check wakes the tile as a walk into the next tile would. False when no
// tile qualifies.
bool stepNextToSleepers(qel::SceneFighters& fighters, bool boss) {
  qel::SceneEnemies& enemies = *fighters.enemies;
  for (int32_t x = 0; x < qel::SceneEnemies::TILE_COUNT; ++x)
    for (int32_t y = 0; y < qel::SceneEnemies::TILE_COUNT; ++y) {
      const auto& tile = enemies.map[x][y];
      if ((boss ? tile.bosses : tile.ordinary).empty()) continue;
      // Along the axis it lies farther on, from the current tile's side.
      const int32_t dx = x - enemies.current.x, dy = y - enemies.current.y;
      if (std::max(std::abs(dx), std::abs(dy)) < 3) continue;
      const bool alongX = std::abs(dx) >= std::abs(dy);
      const int32_t sx = alongX ? (dx > 0 ? 1 : -1) : 0;
      const int32_t sy = alongX ? 0 : (dy > 0 ? 1 : -1);
      const wux::math::Vector2 at = tileCentre(x - sx, y - sy);
      float offset = 0.0f;
      for (const auto& item : fighters.players->items) {
        qel::Animator* a = item.animator;
        if (a == nullptr || a->useCount == 0) continue;
        a->position = wux::math::Vector3(at.x + offset, at.y, a->position.z);
        a->motionSetter(a);
        offset += 1.0f;
      }
      return true;
    }
  return false;
}

void reportEvents(benchmark::State& state, const std::string& prefix, const EventFigures& e) {
  state.counters[prefix + "events"] = double(e.events);
  state.counters[prefix + "frames"] = double(e.frames);
  state.counters[prefix + "allocs"] = double(e.allocs);
  state.counters[prefix + "most_allocs_in_a_frame"] = double(e.mostAllocs);
  state.counters[prefix + "worst_logic_ms"] = e.worstLogic.count() * 1000.0;
  state.counters[prefix + "worst_logic_cpu_ms"] = e.worstLogicCpu * 1000.0;
}

void report(benchmark::State& state, const Figures& f) {
  const double frames = f.measured > 0 ? double(f.measured) : 1.0;
  state.counters["logic_ms_per_frame"] = f.logic.count() * 1000.0 / frames;
  state.counters["draw_ms_per_frame"] = f.draw.count() * 1000.0 / frames;
  state.counters["allocs_per_frame"] = double(f.allocs) / frames;
  state.counters["allocating_frames"] = double(f.allocatingFrames);
  state.counters["waiting_frames"] = double(f.waitingFrames);
  state.counters["most_allocs_in_a_frame"] = double(f.mostAllocs);
  state.counters["worst_logic_ms"] = f.worstLogic.count() * 1000.0;
  state.counters["worst_logic_cpu_ms"] = f.worstLogicCpu * 1000.0;
  state.counters["frames"] = double(f.measured);
  state.counters["fighters"] = double(f.fighters);
  state.counters["enemies_awake"] = double(f.activeEnemies);
  state.counters["enemies_placed"] = double(f.placedEnemies);
}

// A tile of the first floor wakes every 45 frames.
void runTileWakes(benchmark::State& state) {
  for (auto _ : state) {
    size_t waiting = 0;
    const Figures f = play("f1", WARM_FRAMES, FRAMES, false, 1,
                           [&waiting](int frame, qel::SceneFighters& fighters) {
                             if (frame % 45 != 0) return 0;
                             if (frame == 0) waiting = fighters.enemies->prepared ? 0 : 1;
                             return stepNextToSleepers(fighters, false) ? 2 : 0;
                           });
    report(state, f);
    reportEvents(state, "event_", f.events);
    state.counters["placements_waiting_at_first_wake"] = double(waiting);
  }
}

// The second floor's boss arrives once.
void runBossArrival(benchmark::State& state) {
  for (auto _ : state) {
    bool done = false;
    const Figures f =
        play("f2", WARM_FRAMES, FRAMES, false, 1, [&done](int frame, qel::SceneFighters& fighters) {
          if (done || frame < 60) return 0;
          done = stepNextToSleepers(fighters, true);
          return done ? 2 : 0;
        });
    report(state, f);
    reportEvents(state, "event_", f.events);
  }
}

// The camp's party rebuilt every 30 frames: a character swap and an equip
// change by turns; the first round (two of each, there and back) meets
// every combination for the first time. The rebuild runs inside the
// frame's pass, as the camp menu's listener task makes it.
void runRebuilds(benchmark::State& state) {
  for (auto _ : state) {
    size_t animatorsAfterFirst = 0, heapAfterFirst = 0, animatorsAtEnd = 0, heapAtEnd = 0;
    size_t rssAfterFirst = 0, rssAtEnd = 0;
    qel::Equipment original, other("steelsword");
    int rebuilds = 0;
    qel::SceneFighters* rebuilding = nullptr;
    // Made once: adding a copy to the task list allocates nothing.
    const wux::base::Delegate<int32_t(int32_t)> rebuild = [&](int32_t) -> int32_t {
      auto& items = rebuilding->players->items;
      if (rebuilds % 2 == 0) {
        std::swap(items[0].player->name, items[1].player->name);
        rebuilding->reload(0, nullptr);
        rebuilding->reload(1, nullptr);
      } else {
        qel::Equipment& weapon = items[0].player->equipment[0];
        if (rebuilds == 1) original = weapon;
        weapon = weapon.base == other.base ? original : other;
        rebuilding->reload(0, nullptr);
      }
      ++rebuilds;
      return -1;
    };
    const Figures f =
        play("base", WARM_FRAMES, FRAMES, false, 1, [&](int frame, qel::SceneFighters& fighters) {
          const size_t animators = qel::animatorRegistry(*fighters.players->scene).animators.size();
          if (frame == FRAMES - 1) {
            animatorsAtEnd = animators;
            heapAtEnd = MeasuredLoop::heapInUse();
            rssAtEnd = MeasuredLoop::residentBytes();
          }
          if (frame % 30 != 0 || frame + EVENT_SPAN >= FRAMES) return 0;
          if (fighters.players->items.size() < 2) return 0;
          if (rebuilds == 4) {
            animatorsAfterFirst = animators;
            heapAfterFirst = MeasuredLoop::heapInUse();
            rssAfterFirst = MeasuredLoop::residentBytes();
          }
          rebuilding = &fighters;
          fighters.players->scene->tasks.add(rebuild, 0);
          return rebuilds < 4 ? 1 : 2;
        });
    report(state, f);
    reportEvents(state, "first_", f.first);
    reportEvents(state, "event_", f.events);
    state.counters["animators_grown"] = double(animatorsAtEnd) - double(animatorsAfterFirst);
    state.counters["heap_grown_kib"] = (double(heapAtEnd) - double(heapAfterFirst)) / 1024.0;
    state.counters["rss_grown_kib"] = (double(rssAtEnd) - double(rssAfterFirst)) / 1024.0;
    state.counters["rss_at_end_mib"] = double(rssAtEnd) / 1048576.0;
  }
}

// Every weapon of the equipment table (the first plain item of each class,
// then each unique weapon) equipped on the camp's lead for the first time,
// one after another, in the frame's pass as the camp menu equips it; the
// next once the last one's pools are filled and a few frames have passed.
// Per weapon: the logic of the equip's own frame ("build_ms_<key>") and
// the slowest logic among the frames that filled its pools ("fill_ms_<key>",
// and in the thread's processor time "fill_cpu_ms_<key>", over
// "fill_frames_<key>" frames); "worst_fill_ms" and "worst_fill_cpu_ms" the
// slowest of them all.
void runFirstBuilds(benchmark::State& state) {
  const std::vector<std::string> keys = qeltest::weaponKeys();
  constexpr int GAP = 5;  // frames between a fill's end and the next equip
  for (auto _ : state) {
    struct Build {
      double buildMs = 0.0, fillMs = 0.0, fillCpuMs = 0.0;
      int fillFrames = 0;
    };
    std::vector<Build> builds;
    qel::SceneFighters* equipping = nullptr;
    int equippedAt = -1, filledAt = -1;
    const wux::base::Delegate<int32_t(int32_t)> equip = [&](int32_t) -> int32_t {
      equipping->players->items[0].player->equipment[0] = qel::Equipment(keys[builds.size()]);
      equipping->reload(0, nullptr);
      builds.emplace_back();
      return -1;
    };
    MeasuredLoop& l = loop();
    l.afterLogic = [&](int frame, Seconds logic, double cpu) {
      if (equippedAt < 0 || builds.empty()) return;
      Build& b = builds.back();
      const double ms = logic.count() * 1000.0;
      if (frame == equippedAt) {
        b.buildMs = ms;
      } else if (filledAt < 0) {
        b.fillMs = std::max(b.fillMs, ms);
        b.fillCpuMs = std::max(b.fillCpuMs, cpu * 1000.0);
        ++b.fillFrames;
      }
      if (filledAt < 0 && qel::poolsWaiting(*equipping->players->scene) == 0) filledAt = frame;
    };
    const int frames = int(keys.size()) * 400;
    play("base", WARM_FRAMES, frames, false, 1, [&](int frame, qel::SceneFighters& fighters) {
      if (builds.size() >= keys.size() || fighters.players->items.empty()) return 0;
      if (equippedAt >= 0 && (filledAt < 0 || frame < filledAt + GAP)) return 0;
      equipping = &fighters;
      equippedAt = frame;
      filledAt = -1;
      fighters.players->scene->tasks.add(equip, 0);
      return 1;
    });
    l.afterLogic = {};
    double worst = 0.0, worstCpu = 0.0;
    for (size_t i = 0; i < builds.size(); ++i) {
      state.counters["build_ms_" + keys[i]] = builds[i].buildMs;
      state.counters["fill_ms_" + keys[i]] = builds[i].fillMs;
      state.counters["fill_cpu_ms_" + keys[i]] = builds[i].fillCpuMs;
      state.counters["fill_frames_" + keys[i]] = double(builds[i].fillFrames);
      worst = std::max(worst, builds[i].fillMs);
      worstCpu = std::max(worstCpu, builds[i].fillCpuMs);
    }
    state.counters["weapons_built"] = double(builds.size());
    state.counters["worst_fill_ms"] = worst;
    state.counters["worst_fill_cpu_ms"] = worstCpu;
  }
}

// The camp menu driven through its listener as a pad drives it (the lead's
// input set at the start of each frame, after its device wrote it at the
// end of the last): opened 100 times, every second time swapping the
// characters ("自キャラを変える") before closing it; the process's resident
// memory at the camp's first measured frame, after the tenth closing and
// after the last,
// and the scene's animators then and after the first two swaps (there and
// back: the swap's fighters are built once, their pools filled by then).
void runMenuOpenings(benchmark::State& state) {
  struct Press {
    bool menu = false, confirm = false;
    float down = 0.0f;
  };
  // One opening: the menu button, then (swapping) the second row chosen,
  // then the last row ("このメニューを閉じる") chosen.
  std::vector<Press> script;
  const auto idle = [&script](int n) { script.insert(script.end(), size_t(n), Press{}); };
  const auto choose = [&](int row) {
    for (int k = 0; k < row; ++k) {
      script.push_back(Press{false, false, -1.0f});
      idle(1);
    }
    script.push_back(Press{false, true, 0.0f});
    idle(3);
  };
  constexpr int OPENINGS = 100;
  std::vector<int> openingEnds;
  for (int k = 0; k < OPENINGS; ++k) {
    script.push_back(Press{true, false, 0.0f});
    idle(3);
    if (k % 2 == 1) choose(1);
    choose(2);
    idle(3);
    openingEnds.push_back(int(script.size()));
  }
  for (auto _ : state) {
    size_t rssAtStart = 0, rssAfterTen = 0, rssAtEnd = 0, animatorsAfterTwo = 0,
           animatorsAtEnd = 0;
    const Figures f = play("base", WARM_FRAMES, int(script.size()) + 1, false, 1,
                           [&](int frame, qel::SceneFighters& fighters) {
                             const size_t animators =
                                 qel::animatorRegistry(*fighters.players->scene).animators.size();
                             if (frame == 0) rssAtStart = MeasuredLoop::residentBytes();
                             if (frame == openingEnds[3]) animatorsAfterTwo = animators;
                             if (frame == openingEnds[9])
                               rssAfterTen = MeasuredLoop::residentBytes();
                             if (size_t(frame) >= script.size()) {
                               rssAtEnd = MeasuredLoop::residentBytes();
                               animatorsAtEnd = animators;
                               return 0;
                             }
                             qel::Input* in = fighters.players->items[0].animator->input;
                             const Press& p = script[size_t(frame)];
                             in->joystickDriven = true;
                             in->buttons[qel::Input::menu] = p.menu;
                             in->gui.buttons[qel::Input::attack] = p.confirm;
                             in->gui.buttons[qel::Input::special] = false;
                             in->gui.stick = wux::math::Vector3(0.0f, p.down, 0.0f);
                             return 0;
                           });
    report(state, f);
    state.counters["openings"] = double(OPENINGS);
    state.counters["swaps"] = double(OPENINGS / 2);
    state.counters["rss_at_start_mib"] = double(rssAtStart) / 1048576.0;
    state.counters["rss_after_ten_openings_mib"] = double(rssAfterTen) / 1048576.0;
    state.counters["rss_after_menu_mib"] = double(rssAtEnd) / 1048576.0;
    state.counters["animators_after_two_swaps"] = double(animatorsAfterTwo);
    state.counters["animators_at_end"] = double(animatorsAtEnd);
  }
}

// The camp's two fighters trade characters 12 times, 30 frames apart, in
// the frame's pass as the camp menu does it: the process's resident memory
// at the camp's first measured frame and after the last swap's frames.
void runTwelveSwaps(benchmark::State& state) {
  for (auto _ : state) {
    size_t rssAtStart = 0, rssAtEnd = 0;
    int swaps = 0;
    qel::SceneFighters* swapping = nullptr;
    const wux::base::Delegate<int32_t(int32_t)> swap = [&](int32_t) -> int32_t {
      auto& items = swapping->players->items;
      std::swap(items[0].player->name, items[1].player->name);
      swapping->reload(0, nullptr);
      swapping->reload(1, nullptr);
      ++swaps;
      return -1;
    };
    constexpr int SWAPS = 12, EVERY = 30;
    const Figures f = play("base", WARM_FRAMES, SWAPS * EVERY + EVERY, false, 1,
                           [&](int frame, qel::SceneFighters& fighters) {
                             if (frame == 0) rssAtStart = MeasuredLoop::residentBytes();
                             if (frame == SWAPS * EVERY + EVERY - 1)
                               rssAtEnd = MeasuredLoop::residentBytes();
                             if (frame % EVERY != 0 || swaps >= SWAPS) return 0;
                             if (fighters.players->items.size() < 2) return 0;
                             swapping = &fighters;
                             fighters.players->scene->tasks.add(swap, 0);
                             return 2;
                           });
    reportEvents(state, "event_", f.events);
    state.counters["swaps"] = double(swaps);
    state.counters["rss_at_start_mib"] = double(rssAtStart) / 1048576.0;
    state.counters["rss_after_swaps_mib"] = double(rssAtEnd) / 1048576.0;
  }
}

void runEmptyScene(benchmark::State& state) {
  MeasuredLoop& l = loop();
  for (auto _ : state) {
    wux::system::Scene scene(l);
    scene.addCamera();
    l.watch(scene);
    l.figures = {};
    l.scene = nullptr;
    l.warmFrames = WARM_FRAMES;
    l.frames = FRAMES;
    l.runScene([s = &scene](int32_t st) { return s->execute(st); });
    report(state, l.figures);
  }
}

void runLocation(benchmark::State& state, const char* where, bool gather, uint32_t players) {
  for (auto _ : state) report(state, play(where, WARM_FRAMES, FRAMES, gather, players));
}
void runCamp(benchmark::State& state) { runLocation(state, "base", false, 4); }
void runFirstFloor(benchmark::State& state) { runLocation(state, "f1", true, 4); }
void runFirstFloorTwoPlayers(benchmark::State& state) { runLocation(state, "f1", true, 2); }
void runFirstFloorOnePlayer(benchmark::State& state) { runLocation(state, "f1", true, 1); }

// Camp, then the floor; the time from asking for the floor to its first
// frame. Warm: the floor was built once before; cold: the cache is emptied
// between the camp and the floor.
void runChange(benchmark::State& state, bool warm) {
  Seconds total{0};
  double heap = 0.0, animators = 0.0;
  int changes = 0;
  if (warm) play("f1", 0, 2);
  for (auto _ : state) {
    for (int i = 0; i < CHANGES; ++i) {
      play("base", 0, 2);
      if (!warm) wux::file::Cache::instance().clear();
      const Figures f = play("f1", 0, 1);
      if (f.firstFrame) total += *f.firstFrame - f.entered;
      heap += double(f.heapAtFirst) - double(f.heapBefore);
      animators += double(f.animators);
      ++changes;
    }
  }
  state.counters["change_ms"] = total.count() * 1000.0 / double(changes);
  state.counters["scene_kib"] = heap / 1024.0 / double(changes);
  state.counters["animators"] = animators / double(changes);
}
void runWarmChange(benchmark::State& state) { runChange(state, true); }
void runColdChange(benchmark::State& state) { runChange(state, false); }

}  // namespace

// The frames are reported per repetition: a hitch shows in the one it hit.
BENCHMARK(runEmptyScene)
    ->Name("baseline/empty_scene_frame")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runCamp)->Name("camp_frame_4_fighters")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(runFirstFloorOnePlayer)
    ->Name("floor_f1_frame_1_player_and_enemies")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runFirstFloorTwoPlayers)
    ->Name("floor_f1_frame_2_fighters_and_enemies")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runFirstFloor)
    ->Name("floor_f1_frame_4_fighters_and_enemies")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runTileWakes)
    ->Name("floor_f1_tile_wakes_1_player")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runBossArrival)
    ->Name("floor_f2_boss_arrival_1_player")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runRebuilds)
    ->Name("camp_swaps_and_equip_changes_1_player")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runFirstBuilds)
    ->Name("camp_first_build_of_every_weapon_1_player")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS);
BENCHMARK(runMenuOpenings)
    ->Name("camp_menu_100_openings_50_swaps_rss_1_player")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runTwelveSwaps)
    ->Name("camp_12_swaps_rss_1_player")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runWarmChange)
    ->Name("change_camp_to_f1_warm_cache")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runColdChange)
    ->Name("change_camp_to_f1_cold_cache")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();
