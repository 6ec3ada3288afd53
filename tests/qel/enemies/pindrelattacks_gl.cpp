// pindrel's knife and zorvalna's spear on the generated data: the knife flies
// straight until the cursor lies a unit behind it, then turns at no more
// than 180° a second onto the point of that moment (a later cursor does not
// move it), holds its course for 2 s once it faces it, and otherwise ends
// after 5.0 s, 30 units out; a pooled knife ended while turning starts its
// next flight still locked. The spear flies in "stand" to the point at
// least 2 units ahead of the boss, plays "end" and bursts there, or at the
// first body in its way; the trail particles end with the boss's animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "qel/core/input.h"
#include "qel/enemies/pindrelattacks.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

constexpr double STEP = 1.0 / 60.0;
constexpr float TURN = std::numbers::pi_v<float> * float(STEP);  // 180° a second

float angleBetween(Vector3 a, Vector3 b) {
  return std::acos(std::clamp(a.dot(b) / (a.length() * b.length()), -1.0f, 1.0f));
}

class SpearAndKnifeTest : public qeltest::BossAttackTest {
 protected:
  // What started since the mark and is still in use within `within` of p.
  Animator* startedAt(const Mark& m, Vector3 p, float within) {
    for (Animator* a : startedSince(m))
      if (a->useCount > 0 && (a->position - p).length() < within) return a;
    return nullptr;
  }
};

TEST_F(SpearAndKnifeTest, KnifeLocksBehindItTurnsAtHalfATurnASecondAndHolds) {
  Animator* boss = puppet("pindrel");
  const Vector3 start = boss->position;
  const Vector3 old = start + Vector3(2.0f, 3.0f, 0.0f);
  boss->input->cursor = old;
  Animator* knife = enterAt(qel::createHomingKnife(boss), boss);
  EXPECT_EQ(knife->input, boss->input);

  // Straight on until the cursor lies a unit behind it.
  Vector3 facing = knife->orientation.front;
  int frame = 0;
  while (angleBetween(knife->orientation.front, facing) < 1e-4f && frame < 120) {
    step();
    ++frame;
  }
  ASSERT_LT(frame, 120) << "never turned";
  EXPECT_GE(knife->position.y - old.y, 1.0f);
  EXPECT_LE(knife->position.y - old.y, 1.0f + 0.3f);  // the turn starts a frame later
  // Locked: a cursor moved now changes nothing.
  boss->input->cursor = start + Vector3(-20.0f, -20.0f, 0.0f);

  int turning = 0;
  for (;;) {
    facing = knife->orientation.front;
    step();
    const float turn = angleBetween(knife->orientation.front, facing);
    ASSERT_LE(turn, TURN * 1.001f);
    if (turn < 1e-4f) break;
    ++turning;
    ASSERT_LT(turning, 120);
  }
  EXPECT_GT(turning, 30);  // about 153° at 3° a frame
  Vector3 toOld = old - knife->position;
  EXPECT_LE(angleBetween(knife->orientation.front, toOld), 5.2f * std::numbers::pi_v<float> / 180);

  // Unlocked: straight on for 2 s.
  facing = knife->orientation.front;
  for (int i = 0; i < 110; ++i) {
    step();
    ASSERT_LT(angleBetween(knife->orientation.front, facing), 1e-4f) << i;
  }
  EXPECT_NEAR(knife->velocity.length(), 6.0f, 0.05f);
}

TEST_F(SpearAndKnifeTest, KnifeWithItsTargetAheadEndsAfterFiveSecondsThirtyUnitsOut) {
  Animator* boss = puppet("pindrel");
  const Vector3 start = boss->position;
  boss->input->cursor = start + Vector3(0.0f, 100.0f, 0.0f);
  Animator* knife = enterAt(qel::createHomingKnife(boss), boss);
  int frames = 0;
  Vector3 last = knife->position;
  while (knife->useCount > 0 && frames < 400) {
    last = knife->position;
    step();
    ++frames;
  }
  EXPECT_NEAR(frames * STEP, 5.0, 2 * STEP);
  EXPECT_NEAR((last - start).length(), 30.0f, 0.2f);
}

TEST_F(SpearAndKnifeTest, APooledKnifeStartsStillLockedOntoItsOldPoint) {
  Animator* boss = puppet("pindrel");
  boss->input->cursor = boss->position + Vector3(2.0f, 3.0f, 0.0f);
  Animator* knife = enterAt(qel::createHomingKnife(boss), boss);
  Vector3 facing = knife->orientation.front;
  for (int i = 0; i < 120 && angleBetween(knife->orientation.front, facing) < 1e-4f; ++i) step();
  steps(5);  // turning, locked
  knife->terminate();
  step();
  ASSERT_EQ(knife->useCount, 0);

  // Its next flight has the cursor far ahead, yet it turns from the start.
  boss->input->cursor = boss->position + Vector3(0.0f, 100.0f, 0.0f);
  enterAt(knife, boss);
  facing = knife->orientation.front;
  steps(3);
  EXPECT_GT(angleBetween(knife->orientation.front, facing), 1.5f * TURN);  // from its 2nd frame
}

TEST_F(SpearAndKnifeTest, KnifeEndsAtItsFirstHit) {
  Animator* boss = puppet("pindrel");
  boss->input->cursor = boss->position + Vector3(0.0f, 100.0f, 0.0f);
  Target victim = target(boss->position + Vector3(0.0f, 3.0f, 0.0f));
  Animator* knife = enterAt(qel::createHomingKnife(boss), boss);
  int frames = 0;
  while (knife->useCount > 0 && frames < 120) {
    step();
    watch(victim);
    ++frames;
  }
  EXPECT_EQ(victim.hits, 1);
  EXPECT_LT(frames * STEP, 1.0);  // well before its 5.0 s
}

TEST_F(SpearAndKnifeTest, SpearFliesToItsAimPlaysEndAndBursts) {
  struct Case {
    float cursor;  // ahead of the boss along its facing
    float aim;
  } cases[] = {{6.0f, 6.0f}, {1.0f, 2.0f}, {-5.0f, 2.0f}};
  Animator* boss = puppet("zorvalna");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    const Vector3 front = boss->orientation.front;
    const Vector3 origin = boss->position;
    boss->input->cursor = origin + front * c.cursor;
    Animator* spear = enterAt(qel::createBarskel(boss), boss);
    const Mark before = mark();
    step();                                // the aim is taken at the start of "stand"
    boss->input->cursor = boss->position;  // the boss stays put
    bool ended = false;
    Vector3 at;
    int frames = 1;
    while (spear->useCount > 0 && frames < 120) {
      if (animationOf(spear) == "end") {
        ended = true;
        at = spear->position;
      }
      step();
      ++frames;
    }
    ASSERT_TRUE(ended);
    // Placed on the aim, then carried on by its last step of 1/6 unit (a
    // boss turning toward a cursor behind it may turn the aim a little).
    const float d = (at - origin).length();
    EXPECT_GE(d, c.aim - 1e-3f);
    EXPECT_LE(d, c.aim + 1.0f / 6.0f + 1e-3f);
    // Arrival, "end" in the next frame, gone in the one after.
    EXPECT_NEAR(frames * STEP, c.aim / 10.0 + 2 * STEP, 2 * STEP);
    EXPECT_NE(startedAt(before, at, 1e-3f), nullptr) << "no explosion where it stopped";
    steps(150);
  }
}

TEST_F(SpearAndKnifeTest, SpearBurstsAtTheFirstBodyInItsWay) {
  Animator* boss = puppet("zorvalna");
  const Vector3 front = boss->orientation.front;
  const Vector3 origin = boss->position;
  boss->input->cursor = origin + front * 8.0f;
  Target victim = target(origin + front * 4.0f);
  Animator* spear = enterAt(qel::createBarskel(boss), boss);
  const Mark before = mark();
  step();
  boss->input->cursor = boss->position;
  Vector3 last = spear->position;
  for (int i = 0; i < 120 && spear->useCount > 0; ++i) {
    last = spear->position;
    step();
    watch(victim);
  }
  EXPECT_EQ(spear->useCount, 0);
  EXPECT_EQ(victim.hits, 1);
  EXPECT_LT((last - origin).dot(front), 4.0f);
  EXPECT_NE(startedAt(before, last, 1e-3f), nullptr) << "no explosion at the hit";
}

TEST_F(SpearAndKnifeTest, TrailParticlesEndWithTheThrowOrAfterTheirLife) {
  Animator* boss = puppet("zorvalna");
  play(boss, "attack_r");
  Animator* particles = enterAt(qel::createBarskelParticle(boss), boss);
  int frames = 0;
  while (particles->useCount > 0 && frames < 200) {
    step();
    ++frames;
  }
  EXPECT_NEAR(frames * STEP, 1.5, 2 * STEP);

  play(boss, "attack_r");
  enterAt(particles, boss);
  steps(10);
  ASSERT_GT(particles->useCount, 0);
  play(boss, "knockback");
  steps(2);
  EXPECT_EQ(particles->useCount, 0);
}

}  // namespace
