// Rebuilding fighters (a character swap, an equip change) in one scene
// does not pile up what the earlier builds made: after the first swap and
// equip change went there and back, a hundred more leave the scene's
// animator count and the heap where the first ones left them, and the
// frame of each later rebuild allocates nothing. A fighter for something
// the scene never built stands in at once, and what its pools hold is made
// over the frames after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/alloc_count.h"
#include "qel/core/pool.h"
#include "qel/players/effects.h"
#include "qel/players/fighter.h"
#include "qel/players/party.h"
#include "qel/state/equipment.h"
#include "qel/state/player.h"
#include "tests/qel/enemies/enemy_fixture.h"
#include "tests/qel/players/allocations/weapon_keys.h"
#include "tests/support/heap_bytes.h"
#include "wux/text/tree.h"

namespace {

using qel::Animator;

// The game's hooks without voices and sounds: the audio library's own
// thread would blur the heap's figure.
const qel::PlayerHooks& silentHooks() {
  static const qel::PlayerHooks HOOKS = [] {
    qel::PlayerHooks h = qel::playerHooks();
    h.voice = {};
    h.weapons.sound = {};
    return h;
  }();
  return HOOKS;
}

class Rebuilds : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    loop->step = 1.0 / 30.0;
    qel::FighterParts parts;
    parts.createPlayer = [](qel::SceneFighters* f, std::string_view character,
                            std::span<const qel::Equipment> equipment, qel::CookBonus bonus,
                            Animator::Event onKnockedOut) {
      return qel::createPlayer(silentHooks(), f, character, equipment, bonus,
                               std::move(onKnockedOut));
    };
    parts.potionEffect = [](Animator* fighter) {
      return qel::boundPool(*fighter, [fighter]() { return qel::createPotionEffect(fighter); });
    };
    qel::useFighterParts(*fighters, parts);
    save = qel::SaveData::create(0, wux::text::Tree());
    save->players[0]->inputBinder = [](qel::FighterGetter) {};
    save->players[1]->inputBinder = {};
    save->players[0]->equipment[0] = qel::Equipment("ironsword");
    save->players[1]->equipment[0] = qel::Equipment("woodbow");
    fighters->add(save, qel::Vector2(0.0f, 0.0f), false);
    fighters->enter();
    frames(5);
  }

  // The camp menu's swap: the two members trade characters, both rebuilt.
  void swap() {
    std::swap(save->players[0]->name, save->players[1]->name);
    fighters->reload(0, nullptr);
    fighters->reload(1, nullptr);
  }
  // An equip change of the first member between two swords.
  void equip() {
    qel::Equipment& weapon = save->players[0]->equipment[0];
    weapon = qel::Equipment(weapon.mesh() == "ironsword" ? "steelsword" : "ironsword");
    fighters->reload(0, nullptr);
  }
  // Runs the rebuild's frame (counted: a swap, else an equip change), the
  // frames that fill its pools, and a few after them.
  size_t counted(bool swapping) {
    const size_t before = bench::allocationCount();
    if (swapping)
      swap();
    else
      equip();
    step();
    const size_t made = bench::allocationCount() - before;
    for (int k = 0; k < MOST_FILL_FRAMES && qel::poolsWaiting(*scene) > 0; ++k) step();
    frames(3);
    return made;
  }

  // Runs a frame in which a task of the scene does what the camp menu's
  // listener would (the menu rebuilds from inside the frame's pass); returns
  // the frame's allocations.
  template <class F>
  size_t frameDoing(F&& work) {
    auto task = std::make_shared<std::function<void()>>(std::forward<F>(work));
    scene->tasks.add(
        [task](int32_t) {
          (*task)();
          return -1;
        },
        0);
    const size_t before = bench::allocationCount();
    step();
    return bench::allocationCount() - before;
  }

  // The frames that fill what one build binds, at most.
  static constexpr int MOST_FILL_FRAMES = 5000;

  std::shared_ptr<qel::SaveData> save;
};

TEST_F(Rebuilds, AHundredSwapsAndEquipChangesLeaveTheSceneWhereTheFirstLeftIt) {
  ASSERT_NE(qel::Equipment("steelsword").base, nullptr);
  // The first swap and equip change, there and back.
  for (int k = 0; k < 2; ++k) {
    counted(true);
    counted(false);
  }
  const size_t animators = qel::animatorRegistry(*scene).animators.size();
  const size_t heap = qeltest::heapBytesInUse();
  size_t mostAllocations = 0;
  for (int k = 0; k < 100; ++k) {
    mostAllocations = std::max(mostAllocations, counted(k % 2 == 0));
    ASSERT_EQ(qel::animatorRegistry(*scene).animators.size(), animators) << "rebuild " << k;
  }
  EXPECT_EQ(qeltest::heapBytesInUse(), heap);
  EXPECT_EQ(mostAllocations, 0u) << "a rebuild's frame allocated";
  for (const auto& item : fighters->players->items) {
    ASSERT_NE(item.animator, nullptr);
    EXPECT_EQ(item.animator->useCount > 0, true) << "each member's fighter stands in the scene";
    EXPECT_EQ(item.animator->life.value, item.animator->life.max);
  }
}

TEST_F(Rebuilds, ANewItemsFighterStandsInAtOnceAndItsPoolsFillOverTheFramesAfter) {
  qel::ScenePlayers::Item& member = fighters->players->items[0];
  Animator* old = member.animator;
  const auto input = old->input;
  const size_t animatorsBefore = qel::animatorRegistry(*scene).animators.size();
  // An item this scene has not built a fighter for.
  std::vector<size_t> perFrame;
  perFrame.push_back(frameDoing([this] {
    save->players[0]->equipment[0] = qel::Equipment("woodbow");
    fighters->reload(0, nullptr);
  }));
  Animator* fresh = member.animator;
  ASSERT_NE(fresh, old);
  EXPECT_GT(fresh->useCount, 0) << "the new fighter stands in the scene from its frame";
  EXPECT_TRUE(old->terminated) << "the old one leaves at its next update";
  EXPECT_EQ(fresh->input, input) << "the player's input drives the new fighter at once";
  while (qel::poolsWaiting(*scene) > 0 && perFrame.size() < size_t(MOST_FILL_FRAMES)) {
    const size_t before = bench::allocationCount();
    step();
    perFrame.push_back(bench::allocationCount() - before);
  }
  EXPECT_EQ(qel::poolsWaiting(*scene), 0u) << "the pools are filled within the frames allowed";
  size_t total = 0;
  for (size_t made : perFrame) total += made;
  // How many frames the fill takes follows the build's speed (its step is
  // a time: see the pool tests); that the pools wait for the frames after
  // the rebuild's, each of which makes some, does not.
  EXPECT_GT(perFrame.size(), 1u) << "the build was spread over frames";
  EXPECT_LE(perFrame.front() * 4, total) << "the rebuild's frame made " << perFrame.front()
                                         << " of the build's " << total << " allocations";
  for (size_t k = 1; k < perFrame.size(); ++k)
    EXPECT_GT(perFrame[k], 0u) << "filling frame " << k << " made nothing";
  EXPECT_GT(qel::animatorRegistry(*scene).animators.size(), animatorsBefore);
  EXPECT_EQ(old->useCount, 0) << "the old fighter has left";
  EXPECT_GT(fresh->useCount, 0);
  EXPECT_EQ(member.animator, fresh);
}

// A fill makes one animator at a time, each within the frame's step, in a
// scene that may hold thousands already (a camp after many new weapons).
// One more animator must cost what it costs alone: the lists that grow with
// the scene (the room in its task lists for every animator, the list of its
// animators) grow a block at a time instead of being copied whole into new
// memory, which took milliseconds at a time once the scene held thousands.
TEST_F(Rebuilds, OneMoreAnimatorInACrowdedSceneCopiesNothingTheSceneHolds) {
  const Animator::UpdaterFactory still = [](Animator* a) -> Animator::Updater {
    a->timer.add("stand", 1.0);
    return [](int32_t, Animator*, Animator::Context*) { return 0; };
  };
  constexpr size_t MORE = 20000;
  constexpr size_t A_FEW_PAGES = 16 * 1024;
  size_t largest = 0, atCount = 0;
  for (size_t k = 0; k < MORE; ++k) {
    bench::forgetLargestAllocation();
    Animator::create(*scene, nullptr, nullptr, "stand", still, {});
    if (bench::largestAllocation() > largest) {
      largest = bench::largestAllocation();
      atCount = qel::animatorRegistry(*scene).animators.size();
    }
  }
  EXPECT_LE(largest, A_FEW_PAGES) << "the animator that made the scene hold " << atCount
                                  << " allocated a block of " << largest << " bytes";
  frames(2);
}

// Pools bound while a scene runs are filled over the frames after: they end
// as full as those of a fighter built at once, for every weapon class and
// every unique weapon of the equipment table, both built in fresh scenes.
class FillLaterFighters : public qeltest::EnemyTest {
 protected:
  // The animators that building a fighter holding `key` makes in a fresh
  // scene, at once or filled over the frames after.
  size_t made(const std::string& key, bool later) {
    TearDown();
    SetUp();
    const qel::Equipment items[] = {qel::Equipment(key), qel::Equipment("woodring")};
    const size_t before = qel::animatorRegistry(*scene).animators.size();
    Animator* fighter = nullptr;
    {
      std::optional<qel::FillLater> scope;
      if (later) scope.emplace(*scene);
      fighter = qel::createPlayer(silentHooks(), fighters, "dalvek", items, qel::CookBonus{},
                                  Animator::Event());
    }
    if (later) {
      EXPECT_GT(qel::poolsWaiting(*scene), 0u) << key << ": nothing waited to be filled";
      // As a rebuild does: the fighter stands in while its pools fill, so
      // its timer runs on from where the build left it.
      fighter->enter(qel::Vector3(0.0f, 0.0f, 0.0f));
    }
    for (int k = 0; k < 5000 && qel::poolsWaiting(*scene) > 0; ++k) step();
    EXPECT_EQ(qel::poolsWaiting(*scene), 0u) << key;
    return qel::animatorRegistry(*scene).animators.size() - before;
  }
};

TEST_F(FillLaterFighters, EveryWeaponsPoolsEndAsFullAsABuildAtOnce) {
  for (const std::string& key : qeltest::weaponKeys()) {
    const size_t atOnce = made(key, false);
    EXPECT_EQ(made(key, true), atOnce) << key;
  }
}

}  // namespace
