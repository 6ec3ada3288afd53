// Waking a tile of enemies and a boss's arrival are frames like any other:
// every kind of the enemy table is placed on a tile of its own (the bosses
// with texts to show when they appear), the scene runs long enough for
// the placements to be made ready, then the players' centre walks up to
// each tile in turn and wakes it. The frame of the wake and the frames
// after it, while the enemies stand up and start their AI, allocate
// nothing; a boss's arrival starts its battle music for real (the audio
// layer on OpenAL Soft's null device), prepared while the floor was built.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "ovn/ovn.h"
#include "qel/core/bgm.h"
#include "qel/core/wiring.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemytable.h"
#include "qel/state/player.h"
#include "qel/state/sceneenemies.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::SceneEnemies;
using qel::Vector3;

// Frames the scene runs before the walk: the placements' time to get ready.
constexpr int READY_FRAMES = 240;
// Frames counted after each wake.
constexpr int AFTER_WAKE_FRAMES = 20;

// The centre of tile (x, y).
Vector3 tileCentre(int32_t x, int32_t y) {
  const auto at = [](int32_t t) {
    return float(double(t) * SceneEnemies::TILE_SIZE - SceneEnemies::WORLD_SIZE / 2 +
                 SceneEnemies::TILE_SIZE / 2);
  };
  return Vector3(at(x), at(y), 0.0f);
}

struct Placed {
  std::string kind;
  bool boss = false;
  int32_t x = 0, y = 0;  // its tile
};

class WakeAllocations : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    // The program's own music player, streaming through the audio layer.
    qel::wire(qel::Wiring{});
    // The drops are new items, made when an enemy falls: none fall here.
    qel::EnemyParts noDrops = parts();
    noDrops.dropIcon = {};
    qel::useEnemyParts(noDrops);
    messages.reserve(64);
    shown.reserve(256);
  }

  // The party's centre, one human-driven member far from every tile, enters
  // with the placements, and the scene runs while they get ready.
  Animator* enterParty() {
    Animator* walker = Animator::create(*scene, nullptr, "stand", qeltest::standTable());
    walker->position = tileCentre(29, 0);
    auto member = std::make_shared<qel::Player>();
    member->inputBinder = [](qel::FighterGetter) {};
    fighters->players->items.push_back({walker, nullptr, member});
    // The party's list, as a fighter's first frames would have asked for it.
    fighters->players->animators();
    fighters->enter();
    for (int i = 0; i < READY_FRAMES; ++i) step();
    return walker;
  }

  // Every kind on a tile of its own, four tiles apart so that no wake
  // reaches a neighbour's tile.
  std::vector<Placed> placeEveryKind() {
    std::vector<Placed> placed;
    int k = 0;
    for (const auto& [name, item] : qel::ENEMY_TABLE) {
      Placed p{name, item.boss, 3 + 4 * (k % 6), 3 + 4 * (k / 6)};
      auto source = std::make_shared<qel::EnemySource>();
      source->name = name;
      source->rank = 3;
      if (item.boss) source->appearTexts = {"a", "b"};
      const Vector3 at = tileCentre(p.x, p.y);
      fighters->add(
          at.x, at.y, [source](qel::SceneFighters* f) -> Animator* { return source->create(f); },
          item.boss);
      placed.push_back(p);
      ++k;
    }
    return placed;
  }
};

TEST_F(WakeAllocations, ATilesWakeAndABosssArrivalAllocateNothing) {
  const std::vector<Placed> placed = placeEveryKind();
  Animator* walker = enterParty();
  SceneEnemies& enemies = *fighters->enemies;
  EXPECT_TRUE(enemies.prepared) << "every placement is built by now";

  int bossMusic = 0;
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.kind);
    // The party stands two tiles left of the tile, then steps one closer:
    // the frame's own check wakes the tile.
    walker->position = tileCentre(p.x - 2, p.y);
    for (int i = 0; i < 3; ++i) step();
    walker->position = tileCentre(p.x - 1, p.y);
    const size_t before = bench::allocationCount();
    step();
    const size_t atWake = bench::allocationCount() - before;
    bool awake = false;
    for (const SceneEnemies::ActiveEnemy& e : enemies.activeEnemies)
      awake = awake || e.boss == p.boss;
    EXPECT_TRUE(awake) << "the step woke the tile";
    if (p.boss) {
      OVN_MusicStatus status{};
      OVN_getMusicStatus(&status);
      EXPECT_TRUE(qel::currentBGM == qel::Bgm::boss || qel::currentBGM == qel::Bgm::lastboss);
      EXPECT_EQ(status.playing, 1) << "the battle music streams";
      bossMusic += status.playing;
    }
    size_t after = 0;
    for (int i = 0; i < AFTER_WAKE_FRAMES; ++i) {
      const size_t b = bench::allocationCount();
      step();
      after += bench::allocationCount() - b;
    }
    EXPECT_EQ(atWake, 0u) << (p.boss ? "the boss's arrival" : "the tile's wake") << " allocated";
    EXPECT_EQ(after, 0u) << "the frames after the wake allocated";
  }
  EXPECT_GT(bossMusic, 0) << "the bosses' arrivals played their music";
}

// Enemies left behind go back to sleep on the tile they stand on, which
// is seldom their own: as many as can be awake at once, all of them
// handed back to a tile that never held one, allocate nothing, and wake
// again from there.
TEST_F(WakeAllocations, EnemiesLeftBehindSleepOnAnotherTileWithoutAllocating) {
  SceneEnemies& enemies = *fighters->enemies;
  const int32_t home = 10, away = 20;
  size_t placed = 0;
  for (const auto& [name, item] : qel::ENEMY_TABLE) {
    if (item.boss || placed == enemies.maxActive) continue;
    auto source = std::make_shared<qel::EnemySource>();
    source->name = name;
    source->rank = 3;
    const Vector3 at = tileCentre(home, home);
    fighters->add(
        at.x, at.y, [source](qel::SceneFighters* f) -> Animator* { return source->create(f); },
        false);
    ++placed;
  }
  ASSERT_GT(placed, 1u);
  enterParty();
  ASSERT_TRUE(enemies.prepared);

  enemies.activateEnemy(home, home);
  ASSERT_EQ(enemies.activeEnemies.size(), placed);
  step();
  // The party leaves them behind: each leaves the scene at its next frame
  // and is handed back at the party's next step onto a tile, where it
  // stands then: on another tile, having gone after the party.
  const size_t before = bench::allocationCount();
  enemies.remove(SceneEnemies::Position{2, 2});
  step();
  for (const SceneEnemies::ActiveEnemy& e : enemies.activeEnemies)
    e.animator->position = tileCentre(away, away);
  enemies.remove(SceneEnemies::Position{2, 3});
  const size_t handedBack = bench::allocationCount() - before;
  EXPECT_EQ(enemies.activeEnemies.size(), 0u) << "every enemy went back to sleep";
  EXPECT_EQ(enemies.enemyMap(away, away).ordinary.size(), placed);
  EXPECT_EQ(handedBack, 0u) << "going back to sleep on another tile allocated";

  const size_t beforeWake = bench::allocationCount();
  enemies.activateEnemy(away, away);
  step();
  EXPECT_EQ(bench::allocationCount() - beforeWake, 0u) << "waking them there allocated";
  EXPECT_EQ(enemies.activeEnemies.size(), placed);
}

}  // namespace
