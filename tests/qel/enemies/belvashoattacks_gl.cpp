// Belvasho's coin and hendrel's summoned figure on the generated data: a
// coin flies through its targets without hit-stop and hits four at most;
// the flash shrinks away in 0.2 s; the figure faces away from the boss and
// ends in the frame of the boss's knock-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qel/enemies/belvashoattacks.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class BelvashoAttacksTest : public qeltest::EnemyTest {
 protected:
  // A boss standing still at the origin: no AI, facing +y.
  Animator* puppet(const std::string& name) {
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    Animator* e = enterEnemy(enemy(name, 0), Vector3(0, 0, 0));
    step();
    return e;
  }
  void play(Animator* boss, const char* animation) {
    boss->timer.position = {boss->timer.indexOf(animation), 0.0};
  }
  Animator* enterAt(Animator* a, Animator* boss) {
    Animator::Starter s;
    s.position = boss->position;
    s.orientation = boss->orientation;
    s.group = boss->group;
    return a->enter(&s);
  }
  std::vector<Animator*> all() {
    std::vector<Animator*> list;
    for (const auto& a : qel::animatorRegistry(*scene).animators) list.push_back(a.get());
    return list;
  }
  Animator* added(const std::vector<Animator*>& before) {
    for (Animator* a : all())
      if (std::find(before.begin(), before.end(), a) == before.end()) return a;
    return nullptr;
  }
  // A target on the ground; its hits are the frames in which its life drops.
  struct Target {
    Animator* body = nullptr;
    uint32_t life = 0;
    int hits = 0;
    Vector3 knock;  // velocity given by the first hit
  };
  Target target(Vector3 at) {
    at.z = 0.0f;  // standing on the ground
    Animator* a = dummyPlayer(at);
    return {a, a->life.value, 0, {}};
  }
  static void watch(Target& t) {
    if (t.body->life.value < t.life) {
      if (t.hits++ == 0) t.knock = t.body->velocity;
    }
    t.life = t.body->life.value;
  }
};

TEST_F(BelvashoAttacksTest, CoinHitsFourTargetsAtMostWithoutHitStop) {
  Animator* boss = puppet("belvasho");
  Animator* coin = qel::createBelvashoCoin(boss);
  const Vector3 front = boss->orientation.front;
  std::vector<Target> targets;
  for (int i = 1; i <= 5; ++i)
    targets.push_back(target(boss->position + front * (1.6f * float(i))));
  Animator::Starter s;
  s.position = boss->position;
  s.position.z = 0.7f;
  s.orientation = boss->orientation;
  s.group = boss->group;
  coin->enter(&s);
  int frames = 0;
  while (coin->useCount > 0 && frames < 100) {
    step();
    ++frames;
    for (Target& t : targets) watch(t);
    EXPECT_EQ(boss->collision.freeze, 0.0f);
    EXPECT_EQ(coin->collision.freeze, 0.0f);
  }
  std::vector<int> hits;
  for (const Target& t : targets) hits.push_back(t.hits);
  EXPECT_EQ(hits, (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_NEAR(frames / 60.0, 0.5, 2.0 / 60.0);  // 10 units at 20 a second

  Animator* flash = qel::createBelvashoCoinEffect(boss);
  enterAt(flash, boss);
  frames = 0;
  while (flash->useCount > 0 && frames < 100) {
    step();
    ++frames;
  }
  EXPECT_NEAR(frames / 60.0, 0.2, 2.0 / 60.0);
}

TEST_F(BelvashoAttacksTest, SummonedFigureFacesAwayAndEndsWithTheKnockBack) {
  Animator* boss = puppet("hendrel");
  Animator* figure = qel::createDorventasama(boss);
  enterAt(figure, boss);
  steps(5);
  ASSERT_EQ(figure->useCount, 1);
  EXPECT_NEAR(figure->orientation.front.dot(boss->orientation.front), -1.0f, 1e-4f);
  EXPECT_NEAR(figure->position.x, boss->position.x, 1e-4f);
  EXPECT_NEAR(figure->position.y, boss->position.y, 1e-4f);
  boss->life.add(-1);
  boss->collision.result = qel::CollisionResult::hit;
  step();
  EXPECT_EQ(animationOf(boss), "knockback");
  EXPECT_EQ(figure->useCount, 0);
}

}  // namespace
