// Fight frames allocate nothing once their owners are built and warmed up:
// - every kind of the enemy table knocked back for the first time (its
//   smoke trail's puffs were made with the enemy);
// - the bosses' busiest attacks (gembrol's fire pillars, pelmu's explosion
//   bullet, whose blast also knocks pelmu back) played twice to fill their
//   pools, then once more with every frame's operator new counted.
// The knock-back is the one a fallen enemy plays; its drop (a new item)
// is left out. The enemies have no AI here (as on an online guest), so
// each frame's work is the same from run to run.
#include <gtest/gtest.h>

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

  Animator* boss(const std::string& name) {
    Animator* e = enemy(name);
    Animator::Starter s;
    s.position = Vector3(0.0f, 4.0f, e->position.z);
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

  // Plays the attack from its start until the enemy stands again (bounded),
  // then lets what it started run out; returns the allocations of the
  // attack's frames.
  size_t playAttack(Animator* e, const char* attack, int& firstAllocating) {
    const int32_t index = e->animationIndex(attack);
    const int32_t stand = e->animationIndex("stand");
    e->timer.update(Animator::Timer::Position{index, 0.0});
    const int most = int(e->timer.length(index) * 60.0 * 2.0) + 120;
    size_t total = 0;
    firstAllocating = -1;
    for (int i = 0; i < most && e->timer.position.index != stand; ++i) {
      int first = -1;
      total += countedFrames(1, first);
      if (first >= 0 && firstAllocating < 0) firstAllocating = i;
    }
    int ignored = -1;
    countedFrames(DRAIN_FRAMES, ignored);
    return total;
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

TEST_F(FightAllocations, ABossAttackAfterTwoAllocatesNothing) {
  struct Case {
    const char* boss;
    const char* attack;
  };
  for (const Case& c : {Case{"gembrol", "attack0"}, Case{"pelmu", "attack_r"}}) {
    Animator* e = boss(c.boss);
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
