// Fight frames allocate nothing once their owners are built and warmed up:
// - every kind of the enemy table knocked back for the first time (its
//   smoke trail's puffs were made with the enemy);
// - every attack an AI button can start, of every kind of the enemy table,
//   played for the first time in a fresh scene at a player standing in its
//   reach, with what it launched until that has ended (shots, strikes, the
//   hit effects where they land): the pools are made to their size when the
//   enemy is built;
// - the bosses' busiest attacks (gembrol's fire pillars, pelmu's explosion
//   bullet, whose blast also knocks pelmu back) played twice, then once
//   more with every frame's operator new counted: later plays do not grow
//   the pools either.
// The knock-back is the one a fallen enemy plays; its drop (a new item)
// is left out. The enemies have no AI here (as on an online guest), so
// each frame's work is the same from run to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemytable.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

constexpr int WARM_FRAMES = 30;
constexpr int KNOCKBACK_FRAMES = 60;
constexpr int DRAIN_FRAMES = 240;
// What an attack launched flies, lands and fades within this many frames
// after the enemy stands again (a spirit shot lives 2.5 s).
constexpr int AFTER_FRAMES = 180;

struct KindAttack {
  std::string kind;
  std::string attack;
};

// Every attack a button starts, once per kind, of the bosses or of the
// other kinds.
std::vector<KindAttack> buttonAttacks(bool bosses) {
  std::vector<KindAttack> all;
  for (const auto& [name, item] : qel::ENEMY_TABLE) {
    if (item.boss != bosses) continue;
    std::vector<std::string> seen;
    for (const qel::AttackStart& start : qel::attackStarts(name)) {
      if (std::find(seen.begin(), seen.end(), start.attack) != seen.end()) continue;
      seen.push_back(start.attack);
      all.push_back({name, start.attack});
    }
  }
  return all;
}

class FightAllocations : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    // A fallen enemy's drop is a new item, made in its frame like any
    // reward; these runs measure the fight around it, so nothing drops.
    qel::EnemyParts noDrops = parts();
    noDrops.dropIcon = {};
    qel::useEnemyParts(noDrops);
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    player = dummyPlayer(Vector3(0.0f, 0.0f, 0.7f));
  }

  // An enemy standing at `at` facing the player, with life that lasts.
  Animator* standingEnemy(const std::string& name, Vector3 at = Vector3(0.0f, 4.0f, 0.0f)) {
    Animator* e = enemy(name);
    Animator::Starter s;
    s.position = Vector3(at.x, at.y, e->position.z);
    s.orientation.lookat(Vector3(0.0f, -1.0f, 0.0f));
    s.group = qel::CollisionGroup::enemies;
    e->enter(&s);
    e->life = qel::Capacity{1000000000, 1000000000};
    return e;
  }

  // Runs n frames; returns the operator new calls in them, and the first
  // frame that made one in firstAllocating (-1 when none did).
  size_t countedFrames(int n, int& firstAllocating) {
    size_t total = 0;
    firstAllocating = -1;
    for (int i = 0; i < n; ++i) {
      const size_t before = bench::allocationCount();
      step();
      player->life.fill();
      const size_t made = bench::allocationCount() - before;
      if (made > 0 && firstAllocating < 0) firstAllocating = i;
      total += made;
    }
    return total;
  }

  // Plays the attack from its start until the enemy stands again (bounded)
  // and then `after` frames more, counted too; returns the allocations of
  // the counted frames. What the attack started then runs out uncounted
  // for `drain` frames.
  size_t playAttack(Animator* e, const std::string& attack, int& firstAllocating, int after = 0,
                    int drain = DRAIN_FRAMES) {
    const int32_t index = e->animationIndex(attack);
    const int32_t stand = e->animationIndex("stand");
    e->timer.update(Animator::Timer::Position{index, 0.0});
    const int most = int(e->timer.length(index) * 60.0 * 2.0) + 120;
    size_t total = 0;
    firstAllocating = -1;
    int i = 0;
    for (; i < most && e->timer.position.index != stand; ++i) {
      int first = -1;
      total += countedFrames(1, first);
      if (first >= 0 && firstAllocating < 0) firstAllocating = i;
    }
    int first = -1;
    total += countedFrames(after, first);
    if (first >= 0 && firstAllocating < 0) firstAllocating = i + first;
    countedFrames(drain, first);
    return total;
  }

  // Drops the scene with all it made and sets up a new one.
  void freshScene() {
    TearDown();
    SetUp();
  }

  // Each attack in a scene of its own, so that no other attack has filled a
  // pool it draws from; the enemy faces the player from just beyond its own
  // radius, so that strikes and shots land.
  void firstPlays(bool bosses) {
    bool first = true;
    for (const KindAttack& c : buttonAttacks(bosses)) {
      if (!first) freshScene();
      first = false;
      const float away = qel::enemyKind(c.kind).radius + 1.0f;
      Animator* e = standingEnemy(c.kind, Vector3(0.0f, away, 0.0f));
      int frame = -1;
      countedFrames(WARM_FRAMES, frame);
      EXPECT_EQ(playAttack(e, c.attack, frame, AFTER_FRAMES, 0), 0u)
          << c.kind << " " << c.attack << ": frame " << frame << " of its first play allocated";
    }
  }

  Animator* player = nullptr;
};

std::vector<std::string> kindNames() {
  std::vector<std::string> names;
  for (const auto& [name, item] : qel::ENEMY_TABLE) names.push_back(name);
  return names;
}

TEST_F(FightAllocations, AFirstKnockBackOfEveryKindAllocatesNothing) {
  for (const std::string& name : kindNames()) {
    Animator* e = nullptr;
    ASSERT_NO_THROW(e = enemy(name)) << name;
    enterEnemy(e, Vector3(4.0f, 0.0f, 0.0f));
    e->life = qel::Capacity{1000000000, 1000000000};
    int first = -1;
    countedFrames(WARM_FRAMES, first);
    e->timer.update(Animator::Timer::Position{e->animationIndex("knockback"), -1.0 / 30.0});
    EXPECT_EQ(countedFrames(KNOCKBACK_FRAMES, first), 0u)
        << name << ": the knock-back's frame " << first << " allocated";
    e->terminate();
    countedFrames(DRAIN_FRAMES, first);
  }
}

TEST_F(FightAllocations, EveryAttackOfEveryBossAllocatesNothingTheFirstTime) {
  firstPlays(true);
}

TEST_F(FightAllocations, EveryAttackOfEveryOtherKindAllocatesNothingTheFirstTime) {
  firstPlays(false);
}

TEST_F(FightAllocations, ABossAttackAfterTwoAllocatesNothing) {
  struct Case {
    const char* boss;
    const char* attack;
  };
  for (const Case& c : {Case{"gembrol", "attack0"}, Case{"pelmu", "attack_r"}}) {
    Animator* e = standingEnemy(c.boss);
    int first = -1;
    countedFrames(10, first);
    for (int i = 0; i < 2; ++i) playAttack(e, c.attack, first);  // fills the pools
    EXPECT_EQ(playAttack(e, c.attack, first), 0u)
        << c.boss << " " << c.attack << ": frame " << first << " of the attack allocated";
    e->terminate();
    countedFrames(DRAIN_FRAMES, first);
  }
}

}  // namespace
