// The udrel winds, the gembrol vortex and the tirmo spirit on real data
// files: lives, hit rates and heals, and how they end with their owner.
#include <gtest/gtest.h>

#include <vector>

#include "qel/players/gembrol.h"
#include "qel/players/tirmo.h"
#include "qel/players/udrel.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class WindsTest : public WeaponTest {
 protected:
  // The wielder has attack 16 and starts in udrel_r, the animation the right specials run in.
  Animator* wielder() {
    Animator* a = owner(16, {{"stand", 1.0}, {"udrel_r", 3.0}, {"knockback", 1.0}});
    a->timer.update({a->animationIndex("udrel_r"), 0.0});
    return a;
  }
  size_t animatorCount() { return qel::animatorRegistry(*scene).animators.size(); }
  // Counts the animators in use from index from onward, that is, those made after an earlier
  // animatorCount().
  int liveFrom(size_t from) {
    int n = 0;
    const auto& all = qel::animatorRegistry(*scene).animators;
    for (size_t i = from; i < all.size(); ++i) n += all[i]->useCount > 0 ? 1 : 0;
    return n;
  }
};

TEST_F(WindsTest, AWindBladeLivesAboutPointFourThreeSecondsAndTurnsByItsSign) {
  Animator* a = wielder();
  // The sign k picks the side: the blade's knock-back angle is k·π/2.
  for (int k : {1, -1}) {
    Animator* blade = qel::createUdrelLWind(k, a);
    EXPECT_FLOAT_EQ(blade->attack.angle, float(k) * float(M_PI) / 2.0f);
    Animator::Starter s = pose(a->position);
    blade->enter(&s);
    int f = 0;
    // f counts frames until the blade leaves use, capped at 100.
    while (blade->useCount > 0 && f < 100) {
      frame();
      ++f;
    }
    // 0.2·2/3 + 0.3 is about 0.433 s, roughly 14 frames, with two frames of slack.
    EXPECT_NEAR(f / 32.0, 0.2 * 2.0 / 3.0 + 0.3, 2.0 / 32.0) << k;
    EXPECT_GT(blade->position.y, 1.5f) << "it travelled forward";
  }
}

TEST_F(WindsTest, TheStreamHitsAtMostEightTimesASecondHealsAnEighthAndEndsWithTheAttack) {
  Animator* victim = target(Vector3(0.0f, 6.0f, 0.7f));
  frames(4);
  Animator* a = wielder();
  // Life 100 of 1000 leaves room to see every heal.
  a->life = qel::Capacity{100, 1000};
  // The first stream also makes the pools its effects share with the scene.
  qel::createUdrelRWind3(a);
  Animator* stream = qel::createUdrelRWind3(a);
  stream->attack.freeze = 0.0f;
  const Mark before = mark();
  stream->enterWithAnimator(a);
  std::vector<Animator*> started = enteredSince(before);
  // Entering starts exactly two animators, the stream and its ribbons.
  ASSERT_EQ(started.size(), 2u) << "the stream and its second ribbons";
  std::erase(started, stream);
  ASSERT_EQ(started.size(), 1u);
  Animator* ribbons = started[0];
  frames(32);  // one second in the stream
  // Each hit deals the full 16, so the loss divided by 16 is the hit count: 7 or 8 in one second
  // of 32 frames.
  const uint32_t hits = (1000u - victim->life.value) / 16u;
  EXPECT_GE(hits, 7u);
  EXPECT_LE(hits, 8u);
  // Each hit heals 16 >> 3 = 2, so 8 hits would bring life from 100 to 116.
  EXPECT_EQ(a->life.value, 100u + hits * 2u) << "16 >> 3 per hit";
  a->timer.update({a->animationIndex("knockback"), 0.0});
  frame();
  EXPECT_EQ(stream->useCount + ribbons->useCount, 0) << "both end in that frame";
}

TEST_F(WindsTest, TheGembrolVortexEndsWithItsChildrenWithinPointThreeSeconds) {
  Animator* a = wielder();
  const size_t before = animatorCount();
  Animator* vortex = qel::createSSREffect(a);
  // Creating the vortex makes four animators at once, before anything is entered.
  ASSERT_EQ(animatorCount() - before, 4u);
  vortex->enterWithAnimator(a);
  EXPECT_EQ(liveFrom(before), 4);
  int f = 0;
  // The loop is capped at 40 frames; all four should end near 0.3 s.
  while (liveFrom(before) > 0 && f < 40) {
    frame();
    ++f;
  }
  EXPECT_NEAR(f / 32.0, 0.3, 2.0 / 32.0);
  // Interrupted: all four end in the frame the special ends.
  vortex->enterWithAnimator(a);
  frames(3);
  EXPECT_EQ(liveFrom(before), 4);
  a->timer.update({a->animationIndex("knockback"), 0.0});
  frame();
  EXPECT_EQ(liveFrom(before), 0);
}

TEST_F(WindsTest, TheSpiritRestsWithinOnePointFiveUnitsAndFollowsBeyond) {
  Animator* a = owner(1);
  Animator* spirit = qel::createGollavin(a);
  EXPECT_EQ(spirit->parent, a);
  spirit->enterWithAnimator(a);
  frames(2);
  // The spirit is placed straight behind the owner along −y with no velocity: at 1.4 it must stay
  // put, at 1.6 it must move back toward the owner.
  for (float distance : {1.4f, 1.6f}) {
    spirit->position = a->position - Vector3(0.0f, distance, 0.0f);
    spirit->velocity = Vector3(0.0f, 0.0f, 0.0f);
    const Vector3 before = spirit->position;
    frames(4);
    if (distance < 1.5f) {
      EXPECT_NEAR((spirit->position - before).length(), 0.0f, 1e-4) << "it rests";
    } else {
      EXPECT_GT(spirit->position.y, before.y) << "it follows";
    }
  }
  // Terminating the owner takes the spirit out of use within two frames.
  a->terminate();
  frames(2);
  EXPECT_EQ(spirit->useCount, 0) << "it leaves with its owner";
}

}  // namespace
