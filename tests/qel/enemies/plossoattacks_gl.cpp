// Plosso's attacks on the generated data: each icicle waits its delay
// spinning in place, then flies ahead at 10 units a second for 2.0 s or to
// its first hit (ending when the hit-stop is over); the ice block ends with the boss's animation
// (at a knock-back, or 37/30 s into it) while the icicles fly on; the breath ring is gone after 1.0
// s.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "qel/enemies/plossoattacks.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class PlossoAttacksTest : public qeltest::BossAttackTest {
 protected:
  void knockBack(Animator* e) {
    e->life.add(-1);
    e->collision.result = qel::CollisionResult::hit;
  }
  // Frames until the animator has left its pool again (at most limit).
  int framesToEnd(Animator* a, int limit) {
    int frames = 0;
    while (a->useCount > 0 && frames < limit) {
      step();
      ++frames;
    }
    return frames;
  }
};

TEST_F(PlossoAttacksTest, IciclesWaitTheirDelayThenFlyTwoSeconds) {
  Animator* boss = puppet("plosso");
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float delay;
    const char* start;
    double waits;  // seconds in place before it moves
  } cases[] = {{0.0f, "run", 0.0},     {0.25f, "stand", 0.25}, {1.0f, "stand", 1.0},
               {1.75f, "stand", 1.75}, {NaN, "run", 0.0},      {-1.0f, "run", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    Animator* icicle = qel::createPlossoR1(c.delay, boss);
    EXPECT_EQ(icicle->parent, nullptr);
    // Each icicle away from the others, high enough to meet nothing.
    Animator::Starter s;
    s.position = Vector3(20.0f, 0.0f, 5.0f);
    s.orientation = boss->orientation;
    s.group = boss->group;
    icicle->enter(&s);
    EXPECT_EQ(animationOf(icicle), c.start);
    const Vector3 start = icicle->position;
    int still = 0;
    while (icicle->useCount > 0 && (icicle->position - start).length() < 1e-4f && still < 300) {
      step();
      ++still;
    }
    // It moves in the first frame of "run".
    EXPECT_NEAR(still / 60.0, c.waits + 1.0 / 60.0, 1.5 / 60.0);
    EXPECT_EQ(animationOf(icicle), "run");
    const int flying = framesToEnd(icicle, 300);
    EXPECT_NEAR((still + flying) / 60.0, c.waits + 2.0, 2.0 / 60.0);
    const Vector3 d = icicle->position - start;
    EXPECT_NEAR(d.y, 20.0f, 0.5f);  // 10 units a second, straight ahead
    EXPECT_NEAR(d.x, 0.0f, 1e-3f);
  }
}

TEST_F(PlossoAttacksTest, IcicleEndsInTheFrameOfItsHitOthersFlyOn) {
  Animator* boss = puppet("plosso");
  Target t = target(boss->position + Vector3(0.0f, 3.0f, 0.0f));
  Animator* hitter = qel::createPlossoR1(0.0f, boss);
  Animator* other = qel::createPlossoR1(0.0f, boss);
  Animator::Starter s;
  s.position = Vector3(0.0f, 1.0f, 0.7f);
  s.orientation = boss->orientation;
  s.group = boss->group;
  hitter->enter(&s);
  s.position.x = 5.0f;  // beside the target
  other->enter(&s);
  int frames = 0;
  while (t.hits == 0 && frames < 120) {
    step();
    ++frames;
    watch(t);
  }
  ASSERT_EQ(t.hits, 1);
  EXPECT_LT(frames, 30);
  EXPECT_EQ(t.body->life.max - t.body->life.value, uint32_t(boss->attack.damage));
  // It stands through the hit-stop both sides get, then ends without flying
  // on; the other icicle is not disturbed.
  const Vector3 at = hitter->position;
  const int stopped = framesToEnd(hitter, 120);
  EXPECT_NEAR(stopped / 60.0, 0.4, 2.0 / 60.0);
  EXPECT_LE((hitter->position - at).length(), 10.0f / 60.0f + 1e-4f);  // one frame at most
  watch(t);
  EXPECT_EQ(t.hits, 1);
  EXPECT_EQ(other->useCount, 1);
}

TEST_F(PlossoAttacksTest, IceBlockEndsWithTheBossAnimationButTheIciclesFlyOn) {
  Animator* boss = puppet("plosso");
  // Undisturbed: the block lives 37/30 s of the boss's "attack_r".
  play(boss, "attack_r");
  Animator* block = qel::createPlossoR0(boss);
  enterAt(block, boss);
  EXPECT_EQ(block->parent, boss);
  EXPECT_EQ(block->priority, boss->priority + 1);
  const int frames = framesToEnd(block, 200);
  EXPECT_NEAR(frames / 60.0, 37.0 / 30.0, 2.0 / 60.0);
  EXPECT_EQ(animationOf(block), "ready");  // grown in 1.0 s, then turning slowly

  // Knocked back: the block ends in that frame, an icicle already out does not.
  steps(120);
  play(boss, "attack_r");
  enterAt(block, boss);
  Animator* icicle = qel::createPlossoR1(1.0f, boss);
  enterAt(icicle, boss);
  steps(10);
  ASSERT_EQ(block->useCount, 1);
  knockBack(boss);
  step();
  EXPECT_EQ(animationOf(boss), "knockback");
  EXPECT_EQ(block->useCount, 0);
  EXPECT_EQ(icicle->useCount, 1);

  Animator* breath = qel::createPlossoL(boss);
  enterAt(breath, boss);
  EXPECT_NEAR(framesToEnd(breath, 200) / 60.0, 1.0, 2.0 / 60.0);
}

}  // namespace
