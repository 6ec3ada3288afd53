// The camp menu's equip list ("どれを装備させる？") for a party carrying 10,
// 1,000 and 100,000 items: opening it up to the frame that shows its first
// page, and turning to its second page up to the frame that shows it, beside
// a baseline from the same run: the main menu's three entries opened the
// same way. The items are gained in no order before the clock starts (the
// carried items take their order as they change, not when the list opens).
// Reported per opening or turn in milliseconds. Needs a display (the game
// loop opens a window): run under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>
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

  explicit Camp(size_t items) {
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
    std::vector<qel::Equipment> gained;
    gained.reserve(items);
    for (size_t k = 0; k < items; ++k)
      gained.emplace_back(&qel::EQUIPMENTS[qel::EQUIPMENTS.size() - 1 - k % qel::EQUIPMENTS.size()]);
    save->freeItems = std::move(gained);
    fighters->add(save, qel::Vector2(0.0f, 0.0f), true);
    fighters->enter();
    menu = qel::MenuButtonListener::enter(scene, fighters, qel::setCamera(fighters->players),
                                          *qel::findLocation("base"));
  }
};

void showFrames(Camp& camp) {
  for (int f = 0; f < FRAMES_TO_SHOW; ++f) camp.scene.execute(0);
}

// Times what `measured` does to a camp prepared by `before`.
template <class Before, class Measured>
void run(benchmark::State& state, size_t items, Before before, Measured measured) {
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    Camp camp(items);
    camp.scene.execute(0);
    before(camp);
    const auto start = std::chrono::steady_clock::now();
    measured(camp);
    elapsed += std::chrono::steady_clock::now() - start;
  }
  state.counters["ms"] = elapsed.count() * 1000.0 / double(state.iterations());
}

void nothing(Camp&) {}

void openEquipList(Camp& camp) {
  camp.menu->equipmentSelectMenu(0);
  showFrames(camp);
}

void mainMenu(benchmark::State& state) {
  run(state, 10, nothing, [](Camp& camp) {
    camp.menu->openMenu();
    showFrames(camp);
  });
}

void equipList(benchmark::State& state) { run(state, size_t(state.range(0)), nothing, openEquipList); }

// The stick held right for one frame turns the page; the next frames show it.
void equipListPageTurn(benchmark::State& state) {
  run(state, size_t(state.range(0)), openEquipList, [](Camp& camp) {
    camp.input.gui.stick.x = 1.0f;
    camp.scene.execute(0);
    camp.input.gui.stick.x = 0.0f;
    showFrames(camp);
  });
}

}  // namespace

BENCHMARK(mainMenu)
    ->Name("baseline/main_menu_3_entries")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(equipList)
    ->Name("equip_list_opening/items")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(equipListPageTurn)
    ->Name("equip_list_page_turn/items")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
