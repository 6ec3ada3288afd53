// Gembrol's and nalve's attack entities on the generated data: the black
// hole rides the boss's throw, flies 6 units, hovers at height 3 hitting
// each target once (toward the centre of the sphere that touched it) and
// its rocks hit only while their bones are swollen; the fire pillar starts
// its outer column with it and a ring a frame later from one pool; nalve's
// effect faces away from the boss and ends with its animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qel/enemies/gembrolattacks.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class GembrolAttacksTest : public qeltest::BossAttackTest {};

TEST_F(GembrolAttacksTest, BlackHoleEndsInItsFirstFrameOutsideTheThrow) {
  Animator* boss = puppet("gembrol");
  Animator* hole = qel::createGembrolBH(boss);
  ASSERT_EQ(animationOf(boss), "stand");
  enterAt(hole, boss);
  step();
  EXPECT_EQ(hole->useCount, 0);
}

TEST_F(GembrolAttacksTest, BlackHoleFliesHoversAndHitsEachTargetOnce) {
  Animator* boss = puppet("gembrol");
  Animator* hole = qel::createGembrolBH(boss);
  const Vector3 front = boss->orientation.front;
  const Vector3 side = boss->orientation.right;
  const Vector3 centre = boss->position + front * 6.0f;
  auto rockPoint = [&](Vector3 local) {
    Vector3 offset;
    boss->orientation.toWorld(local, offset);
    return Vector3(centre.x + offset.x, centre.y + offset.y, 0.0f);
  };
  // Under the hole one unit to its side; beside rock 2 (8 units to the
  // left), off it along the front so that the two centres differ.
  Target under = target(Vector3(centre.x, centre.y, 0.0f) + side * 1.0f);
  Target beside = target(rockPoint(Vector3(-8.0f, 0.0f, -2.0f)) + front * 0.6f);

  play(boss, "attack4");
  enterAt(hole, boss);
  Target mid;   // steps beside rock 4 while the rocks are still large
  Target late;  // steps beside rock 2 once they have shrunk
  double lastTime = 0.0;
  bool rode = true, hovered = true;
  Vector3 afterFlight;
  bool flown = false;
  int frames = 0;
  while (hole->useCount > 0 && frames < 600) {
    step();
    ++frames;
    if (hole->useCount == 0) break;
    const double t = hole->timer.position.time;
    lastTime = t;
    if (t < 47.0 / 30.0 && (std::abs(hole->position.x - boss->position.x) > 1e-4f ||
                            std::abs(hole->position.y - boss->position.y) > 1e-4f))
      rode = false;
    if (t > 57.0 / 30.0 && t < 142.0 / 30.0) {
      if (std::abs(hole->position.z - 3.0f) > 1e-4f) hovered = false;
      if (!flown) afterFlight = hole->position;
      flown = true;
    }
    // From 4.62 s the rocks' scale (s, s, s) is shorter than 0.6: s < 0.35.
    if (t > 4.3 && mid.body == nullptr)
      mid = target(rockPoint(Vector3(8.0f, 0.0f, -2.0f)) + front * 0.6f);
    if (t > 4.62 && late.body == nullptr)
      late = target(rockPoint(Vector3(-8.0f, 0.0f, -2.0f)) - front * 0.6f);
    watch(under);
    watch(beside);
    if (mid.body) watch(mid);
    if (late.body) watch(late);
  }
  EXPECT_TRUE(rode);
  EXPECT_TRUE(hovered);
  EXPECT_NEAR(afterFlight.x, centre.x, 0.4f);
  EXPECT_NEAR(afterFlight.y, centre.y, 0.4f);
  // It hovers to frame 143 and ends with its "run".
  EXPECT_GT(lastTime, 142.0 / 30.0);
  EXPECT_NEAR(lastTime + 1.0 / 60.0, hole->timer.length(0), 1.0 / 30.0);

  EXPECT_EQ(under.hits, 1);
  EXPECT_EQ(beside.hits, 1);
  ASSERT_NE(mid.body, nullptr);
  ASSERT_NE(late.body, nullptr);
  EXPECT_EQ(mid.hits, 1);
  EXPECT_EQ(late.hits, 0);  // the rocks have shrunk below 0.6
  // Knocked toward the centre of the sphere that touched it: the hole's
  // for the target under it, the rock's for the one beside rock 2.
  EXPECT_LT(under.knock.dot(side), -7.0f);
  EXPECT_LT(beside.knock.dot(front), -7.0f);
}

TEST_F(GembrolAttacksTest, PillarStartsItsOuterColumnAndARingFromOnePool) {
  Animator* boss = puppet("gembrol");
  // Made with its outer column (and the pool of its rings, bound with it).
  Animator* inner = qel::createGembrolHibashira(boss);
  Animator* outer = nullptr;

  Target near = target(boss->position + boss->orientation.right * 3.5f);
  for (int round = 0; round < 2; ++round) {
    const size_t had = all().size();
    const std::vector<Animator*> was = inUse();
    enterAt(inner, boss);
    for (Animator* a : inUse())
      if (a != inner && std::find(was.begin(), was.end(), a) == was.end()) {
        EXPECT_TRUE(outer == nullptr || outer == a) << "the pillar enters one outer column";
        outer = a;
      }
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->useCount, 1);
    EXPECT_EQ(outer->position.x, inner->position.x);
    const auto before = mark();
    steps(4);  // the ring starts at the pillar's foot 1/30 s later
    Animator* ring = nullptr;
    for (Animator* a : startedSince(before))
      if (ring == nullptr && a != inner && a != outer) ring = a;
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parent, boss);
    EXPECT_EQ(ring->useCount, 1);
    EXPECT_NEAR(ring->position.x, inner->position.x, 1e-5f);
    EXPECT_EQ(all().size(), had);  // the pillar's pools hold what it starts
    for (int i = 0; i < 90; ++i) {
      step();
      watch(near);
    }
    EXPECT_EQ(inner->useCount, 0);
    EXPECT_EQ(outer->useCount, 0);
  }
  // 3.5 units out is beyond the ring's reach of 2 plus the body.
  EXPECT_EQ(near.hits, 0);
}

TEST_F(GembrolAttacksTest, RingHitsATargetWithinItsReachOnce) {
  Animator* boss = puppet("gembrol");
  Animator* inner = qel::createGembrolHibashira(boss);
  Target close = target(boss->position + boss->orientation.right * 1.5f);
  Animator::Starter s;  // on the ground, where the timeline puts it
  s.position = boss->position;
  s.position.z = 0.0f;
  s.orientation = boss->orientation;
  s.group = boss->group;
  inner->enter(&s);
  for (int i = 0; i < 60; ++i) {
    step();
    watch(close);
  }
  EXPECT_EQ(close.hits, 1);
  EXPECT_GT(close.knock.dot(boss->orientation.right), 7.0f);  // pushed outward
}

TEST_F(GembrolAttacksTest, NalveEffectFacesAwayAndEndsWithTheBossAnimation) {
  Animator* boss = puppet("nalve");
  Animator* effect = qel::createNalveEffect(1, boss);
  EXPECT_EQ(animationOf(effect), "attack1");
  play(boss, "attack1");
  enterAt(effect, boss);
  steps(10);
  ASSERT_EQ(effect->useCount, 1);
  EXPECT_NEAR(effect->orientation.front.dot(boss->orientation.front), -1.0f, 1e-4f);
  EXPECT_NEAR(effect->timer.position.time, boss->timer.position.time, 1.0 / 30.0);
  play(boss, "stand");
  steps(2);
  EXPECT_EQ(effect->useCount, 0);
  Animator* quiet = qel::createNalveEffect(0, boss);
  play(boss, "attack0");
  enterAt(quiet, boss);
  step();
  EXPECT_EQ(animationOf(quiet), "attack0");
}

}  // namespace
