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
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class BelvashoAttacksTest : public qeltest::BossAttackTest {};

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
