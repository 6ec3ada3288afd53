// The camp menu's equip list ("どれを装備させる？") opened for a party carrying
// 10, 1,000 and 100,000 items, up to the frame that shows its first page:
// the first opening, with the items in the order gained (it sorts them), and
// a reopening (after an equip: sorted already), beside a baseline from the
// same run: the main menu's three entries opened the same way. Reported per
// opening in milliseconds. Needs a display (the game loop opens a
// window): run under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/scenes/cameras.h"
#include "qel/scenes/campmenu.h"
#include "qel/state/equipment.h"
#include "qel/state/locations.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"
#include "wux/system/scene.h"

namespace {

using qel::Animator;

constexpr int FRAMES_TO_SHOW = 2;

Animator::UpdaterFactory stand() {
  return [](Animator* a) -> Animator::Updater {
    a->timer.add("stand", 1.0);
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
}

// A camp scene with one party whose save carries `items` items, and its menu.
struct Camp {
  wux::system::Scene scene{bench::fixedLoop()};
  qel::Input input;
  qel::SceneFighters* fighters = nullptr;
  std::shared_ptr<qel::MenuButtonListener> menu;

  Camp(size_t items, bool sorted) {
    scene.fade = 0.0f;
    input.joystickDriven = true;
    fighters = qel::SceneFighters::of(scene, 8);
    fighters->builder = [this](qel::SceneFighters& f, uint32_t i, Animator::Starter* s) {
      Animator* a = Animator::create(scene, &input, "stand", stand());
      a->life = {100, 100};
      a->enter(s);
      f.players->items[i].animator = a;
      return a;
    };
    auto save = qel::SaveData::create(0, wux::text::Tree());
    save->players[0]->inputBinder = [](qel::FighterGetter) {};
    // Gained in no order: every base item in turn, backwards.
    save->freeItems.reserve(items);
    for (size_t k = 0; k < items; ++k)
      save->freeItems.emplace_back(
          &qel::EQUIPMENTS[qel::EQUIPMENTS.size() - 1 - k % qel::EQUIPMENTS.size()]);
    if (sorted) std::sort(save->freeItems.begin(), save->freeItems.end());
    fighters->add(save, qel::Vector2(0.0f, 0.0f), true);
    fighters->enter();
    menu = qel::MenuButtonListener::enter(scene, fighters, qel::setCamera(fighters->players),
                                          *qel::findLocation("base"));
  }
};

template <class Open>
void run(benchmark::State& state, size_t items, bool sorted, Open open) {
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    Camp camp(items, sorted);
    camp.scene.execute(0);
    const auto start = std::chrono::steady_clock::now();
    open(*camp.menu);
    for (int f = 0; f < FRAMES_TO_SHOW; ++f) camp.scene.execute(0);
    elapsed += std::chrono::steady_clock::now() - start;
  }
  state.counters["ms_per_opening"] = elapsed.count() * 1000.0 / double(state.iterations());
}

void mainMenu(benchmark::State& state) {
  run(state, 10, false, [](qel::MenuButtonListener& m) { m.openMenu(); });
}

void equipList(benchmark::State& state) {
  run(state, size_t(state.range(0)), false,
      [](qel::MenuButtonListener& m) { m.equipmentSelectMenu(0); });
}

void equipListAgain(benchmark::State& state) {
  run(state, size_t(state.range(0)), true,
      [](qel::MenuButtonListener& m) { m.equipmentSelectMenu(0); });
}

}  // namespace

BENCHMARK(mainMenu)
    ->Name("baseline/main_menu_3_entries")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(equipList)
    ->Name("equip_list_first_opening_items")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(equipListAgain)
    ->Name("equip_list_reopening_items")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
