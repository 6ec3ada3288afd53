// The windows and the HUD of a scene drawn for 100 frames: four life bars,
// the radar over four players, eight enemies and three drops, an open
// two-page list box with its caption driven by the stick, and a talk window,
// beside a baseline from the same run: the frames of the same scene with
// nothing in it. Reported per frame; "allocs" counts operator new after the
// first frame, in the task pass and the drawing, and must stay 0. Needs a
// display (the game loop opens a window): run under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/renderers/droplist.h"
#include "qel/scenes/hud.h"
#include "qel/scenes/script.h"
#include "qel/scenes/talkwindow.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace {

using qel::Animator;
using wux::math::Vector3;

constexpr int FRAMES = 100;
constexpr double STEP = 1.0 / 60.0;

bench::FixedLoop& loop() { return bench::fixedLoop(); }

Animator::UpdaterFactory stand() {
  return [](Animator* a) -> Animator::Updater {
    a->timer.add("stand", 1.0);
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
}

// The scene's fighters as the radar reads them.
struct Players {
  wux::system::Scene* scene;
  std::vector<Animator*> list;
  const std::vector<Animator*>& animators() const { return list; }
};
struct Entry {
  Animator* animator;
  bool boss;
};
struct Enemies {
  std::vector<Entry> activeEnemies;
};
struct Fighters {
  Players* players;
  Enemies* enemies;
};

void report(benchmark::State& state, std::chrono::duration<double> elapsed, size_t allocs) {
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
}

template <class Fill>
void run(benchmark::State& state, Fill fill) {
  wux::system::Scene scene(loop());
  scene.fade = 0.0f;
  scene.camera()->position = Vector3(0.0f, -20.0f, 14.0f);
  qel::Input input;
  input.joystickDriven = true;
  Players players{&scene, {}};
  Enemies enemies;
  Fighters fighters{&players, &enemies};
  fill(scene, input, fighters);
  size_t allocsAfterWarmUp = 0;
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      // The stick runs down the rows and back, so the focus keeps moving.
      input.gui.stick.y = (f / 10) % 2 ? 1.0f : -1.0f;
      const size_t before = bench::allocationCount();
      scene.execute(0);
      if (f > 1) allocsAfterWarmUp += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  report(state, elapsed, allocsAfterWarmUp);
}

void runEmptyScene(benchmark::State& state) {
  run(state, [](wux::system::Scene&, qel::Input&, Fighters&) {});
}

void runWindowsAndHud(benchmark::State& state) {
  run(state, [](wux::system::Scene& scene, qel::Input& input, Fighters& fighters) {
    const char* names[] = {"dalvek", "pembrik", "forvi", "brakkel"};
    for (int i = 0; i < 4; ++i) {
      Animator* f = Animator::create(scene, nullptr, "stand", stand());
      f->life = {uint32_t(8 * (i + 1)), 32};
      qel::createLifeBar(names[i], i, f);
      f->enter(Vector3(float(3 * i), 0.0f, 0.0f));
      fighters.players->list.push_back(f);
    }
    for (int i = 0; i < 8; ++i) {
      Animator* e = Animator::create(scene, nullptr, "stand", stand());
      e->enter(Vector3(float(10 * i - 40), 25.0f, 0.0f));
      fighters.enemies->activeEnemies.push_back({e, i == 0});
    }
    for (int i = 0; i < 3; ++i)
      qel::dropItemList(scene)
          .link(Animator::create(scene, nullptr, "stand", stand()))
          ->enter(Vector3(float(20 * i), -30.0f, 0.0f));
    qel::createRadar(&fighters)->enter(Vector3(0.0f, 0.0f, 200.0f));
    Animator* speaker = Animator::create(scene, &input, "stand", stand());
    speaker->enter(Vector3(0.0f, 0.0f, 0.0f));
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i) items.push_back("項目" + std::to_string(i));
    qel::talklistbox(
        speaker, "どれにする？", items, [](Animator*, int32_t) {}, nullptr, 0);
    Animator* talker = Animator::create(scene, nullptr, "stand", stand());
    talker->enter(Vector3(0.0f, 0.0f, 0.0f));
    static qel::Input talkInput;
    qel::createTalkFrame(talker, &talkInput, "[酒場]がオープンしたよ！\n(東)に入口があるよ！",
                         nullptr)
        ->enter(Vector3(0.0f, -1.0f, 0.0f));
  });
}

}  // namespace

BENCHMARK(runEmptyScene)
    ->Name("baseline/empty_scene_x100")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runWindowsAndHud)
    ->Name("windows_and_hud_x100")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
