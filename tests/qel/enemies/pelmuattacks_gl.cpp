// pelmu's great attack on the generated data: the tape sits on the target
// point for 4.0 s and follows a moved point at its next start; the resting
// ball rides before the boss, takes its red part at frame 30 and ends at
// frame 99 or with the boss's animation; the flying ball reaches its point
// at 3 units a second and bursts there; the blast's ring hits a player, a
// partner and pelmu itself once each, and nobody beyond its reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/core/input.h"
#include "qel/enemies/pelmuattacks.h"
#include "qel/players/explosion.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::f2t;
using qel::Vector3;

constexpr double STEP = 1.0 / 60.0;

class PelmuAttacksTest : public qeltest::BossAttackTest {
 protected:
  // The frame (counted from 1) in which a stops being in use, or 0.
  int framesUntilEnd(Animator* a, int limit) {
    for (int i = 1; i <= limit; ++i) {
      step();
      if (a->useCount == 0) return i;
    }
    return 0;
  }
  Animator* enterAtPoint(Animator* a, Vector3 p, uint16_t group) {
    Animator::Starter s;
    s.position = p;
    s.group = group;
    return a->enter(&s);
  }
};

TEST_F(PelmuAttacksTest, TapeMarksTheTargetPointForFourSeconds) {
  Animator* boss = puppet("pelmu");
  Vector3 target(3.0f, 4.0f, 0.0f);
  Animator* tape = enterAt(qel::createPelmuDangerTape(&target, boss), boss);
  EXPECT_EQ(tape->position, target);
  EXPECT_NEAR(tape->timer.length(tape->timer.indexOf("stand")), 4.0, 1e-6);
  EXPECT_NEAR(framesUntilEnd(tape, 300) * STEP, 4.0, 2 * STEP);

  target = Vector3(-2.0f, 1.0f, 0.0f);
  enterAt(tape, boss);
  EXPECT_EQ(tape->position, target);
}

TEST_F(PelmuAttacksTest, RestingBallRidesBeforeTheBossUntilFrame99) {
  Animator* boss = puppet("pelmu");
  play(boss, "attack_r");
  const auto before = all();
  Animator* ball = qel::createPelmuExplosionBullet(nullptr, boss);
  Animator* red = nullptr;
  for (Animator* a : all())
    if (a != ball && a->parent == ball) red = a;
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(ball->parent, boss);
  EXPECT_EQ(ball->input, boss->input);
  enterAt(ball, boss);

  int redFrom = 0, end = 0;
  for (int i = 1; i <= 240 && end == 0; ++i) {
    step();
    if (ball->useCount == 0) {
      end = i;
      break;
    }
    const Vector3 expected = boss->position + boss->orientation.front * 0.8f;
    ASSERT_NEAR((ball->position - expected).length(), 0.0f, 1e-4f) << i;
    if (redFrom == 0 && red->useCount > 0) redFrom = i;
  }
  EXPECT_NEAR(redFrom * STEP, f2t(30), 2 * STEP);
  EXPECT_NEAR(end * STEP, f2t(99), 2 * STEP);
  EXPECT_EQ(red->useCount, 0);  // the red part ends with it
}

TEST_F(PelmuAttacksTest, RestingBallEndsWhenTheBossLeavesItsAnimation) {
  Animator* boss = puppet("pelmu");
  play(boss, "attack_r");
  Animator* ball = enterAt(qel::createPelmuExplosionBullet(nullptr, boss), boss);
  steps(30);
  ASSERT_GT(ball->useCount, 0);
  play(boss, "knockback");
  EXPECT_LE(framesUntilEnd(ball, 2), 2);
}

TEST_F(PelmuAttacksTest, FlyingBallBurstsOnItsPointAtThreeUnitsASecond) {
  struct Case {
    float distance;
    double seconds;
  } cases[] = {{0.0f, STEP}, {6.0f, 2.0}, {12.0f, 4.0}};
  Animator* boss = puppet("pelmu");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Vector3 target = boss->position + Vector3(0.0f, c.distance, 0.0f);
    Animator* ball = enterAt(qel::createPelmuExplosionBullet(&target, boss), boss);
    const auto before = all();
    EXPECT_NEAR(framesUntilEnd(ball, 400) * STEP, c.seconds, 1.5 * STEP);
    Animator* shine = nullptr;
    for (Animator* a : all())
      if (a->useCount > 0 && a->group == qel::ExplosionSource::ATTACK_ALL_GROUP &&
          a->parent == boss && (a->position - target).length() < 1e-3f)
        shine = a;
    ASSERT_NE(shine, nullptr) << "no blast at the target point";
    steps(150);  // the blast is over before the next case
  }
}

TEST_F(PelmuAttacksTest, BlastHitsEveryoneInReachOnceThePelmuIncluded) {
  Animator* boss = puppet("pelmu");
  const Vector3 centre(0.0f, 3.0f, 0.7f);
  Target player = target(centre + Vector3(6.0f, 0.0f, 0.0f));
  Target partner = target(centre + Vector3(0.0f, 9.0f, 0.0f));
  Target beyond = target(centre + Vector3(-11.5f, 0.0f, 0.0f));
  Target pelmu{boss, boss->life.value, 0, {}};
  Animator* shine = qel::createPelmuExplosion(boss);
  enterAtPoint(shine, centre, qel::CollisionGroup::enemies);
  EXPECT_EQ(shine->group, qel::ExplosionSource::ATTACK_ALL_GROUP);
  for (int i = 0; i < 120; ++i) {
    step();
    for (Target* t : {&player, &partner, &beyond, &pelmu}) watch(*t);
  }
  EXPECT_EQ(player.hits, 1);
  EXPECT_EQ(partner.hits, 1);
  EXPECT_EQ(pelmu.hits, 1);
  EXPECT_EQ(beyond.hits, 0);
  // Thrown away from the centre.
  EXPECT_GT(player.knock.x, 0.0f);
  EXPECT_GT(partner.knock.y, 0.0f);
}

TEST_F(PelmuAttacksTest, ABlastIsBuiltOnceAndReplayedWhole) {
  Animator* boss = puppet("pelmu");
  Animator* shine = qel::createPelmuExplosion(boss);
  const size_t made = all().size();
  std::vector<Animator*> parts;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Mark m = mark();
    enterAtPoint(shine, Vector3(0.0f, 20.0f, 0.7f), qel::CollisionGroup::enemies);
    steps(150);
    const std::vector<Animator*> started = startedSince(m);
    if (round == 0) {
      ASSERT_EQ(started.size(), 4u);  // shine, ring, fire and smoke
      EXPECT_EQ(started.front(), shine);
      parts = started;
    } else {
      EXPECT_EQ(started, parts);
    }
    EXPECT_EQ(all().size(), made);
    for (Animator* a : parts) EXPECT_EQ(a->useCount, 0);
  }
}

}  // namespace
