// Pembrik_z's beams and charge glow on the generated data: the waist beam
// turns with the boss's progress through "attack1_1" and "attack1_2" and
// ends when the boss plays anything else; the hand beam hits far beyond
// the 10 units it draws, 50 at most; a level-0 glow builds its own level-1
// glow in front of itself at its frame 20, which ends with it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/enemies/pembrikzattacks.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class PembrikZAttacksTest : public qeltest::BossAttackTest {
 protected:
  // The beam's facing as an angle from the boss's facing, counter-clockwise.
  static double angleFrom(const Animator* boss, const Animator* beam) {
    const Vector3 f = boss->orientation.front, b = beam->orientation.front;
    return std::atan2(f.x * b.y - f.y * b.x, f.x * b.x + f.y * b.y);
  }
  double progress(Animator* boss) {
    const auto& p = boss->timer.position;
    return p.time / boss->timer.length(p.index);
  }
};

TEST_F(PembrikZAttacksTest, WaistBeamTurnsWithTheBossAnimationAndEndsWhenItLeavesThem) {
  Animator* boss = puppet("pembrik_z");
  play(boss, "attack1_0");
  Animator* beam = qel::createPembrikZWaistBeam(boss);
  enterAt(beam, boss);
  const Vector3 spawned = beam->orientation.front;
  EXPECT_EQ(beam->parent, boss);
  EXPECT_EQ(beam->attack.damage, boss->attack.damage);
  steps(30);
  // In attack1_0 it keeps the facing it was spawned with, 0.5 ahead.
  EXPECT_NEAR(beam->orientation.front.dot(spawned), 1.0f, 1e-5f);
  const Vector3 ahead = beam->position - boss->position;
  EXPECT_NEAR(ahead.dot(beam->orientation.front), 0.5f, 1e-3f);

  // attack1_1: from the facing to −90° of it, in step with the boss.
  play(boss, "attack1_1");
  const double frame = 1.0 / 60.0 / boss->timer.length(boss->timer.position.index);
  struct Row {
    double at;  // progress through the boss's animation
  } rows[] = {{0.25}, {0.5}, {0.75}};
  for (const Row& r : rows) {
    while (progress(boss) < r.at) step();
    SCOPED_TRACE(r.at);
    EXPECT_NEAR(angleFrom(boss, beam), -M_PI / 2.0 * progress(boss), M_PI / 2.0 * frame * 1.5);
  }
  // The last frame of attack1_1 points (nearly) −90° away.
  while (progress(boss) + frame < 1.0) step();
  EXPECT_NEAR(angleFrom(boss, beam), -M_PI / 2.0, 0.03);

  // The first frame of attack1_2 points along the facing again, then turns the other way.
  play(boss, "attack1_2");
  step();
  EXPECT_NEAR(angleFrom(boss, beam), 0.0, 0.03);
  while (progress(boss) < 0.5) step();
  EXPECT_NEAR(angleFrom(boss, beam), M_PI / 2.0 * progress(boss), M_PI / 2.0 * frame * 1.5);
  ASSERT_EQ(beam->useCount, 1);

  // Anything else ends it in that frame, its 6.0 s not yet over.
  play(boss, "stand");
  step();
  EXPECT_EQ(beam->useCount, 0);
}

TEST_F(PembrikZAttacksTest, HandBeamHitsThirtyUnitsAheadButNotBeyondFifty) {
  Animator* boss = puppet("pembrik_z");
  struct Case {
    float distance;
    int hits;
  } cases[] = {{3.0f, 1}, {30.0f, 1}, {49.0f, 1}, {55.0f, 0}};
  float lane = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // One lane per case: each beam passes its own target only.
    lane += 4.0f;
    Target t = target(Vector3(lane, c.distance, 0.0f));
    Animator* beam = qel::createPembrikZHandBeam(boss);
    Animator::Starter s;
    s.position = Vector3(lane, 0.0f, 0.7f);
    s.orientation = boss->orientation;
    s.group = boss->group;
    beam->enter(&s);
    int frames = 0;
    while (beam->useCount > 0 && frames < 60) {
      step();
      ++frames;
      watch(t);
    }
    // 0.25 s, and the hit-stop of 0.4 s a hit gives the beam too.
    EXPECT_NEAR(frames / 60.0, 0.25 + 0.4 * c.hits, 2.0 / 60.0);
    EXPECT_EQ(t.hits, c.hits);
  }
}

TEST_F(PembrikZAttacksTest, ChargeGlowBuildsItsSecondStageInFrontOfItself) {
  Animator* boss = puppet("pembrik_z");
  play(boss, "attack1_0");
  Animator* first = qel::createPembrikZChargeEffect(0, boss);
  Animator* second = qel::createPembrikZChargeEffect(0, boss);
  EXPECT_EQ(first->priority, boss->priority + 1);
  enterAt(first, boss);
  enterAt(second, boss);
  const Mark m = mark();
  // Frame 20 of its "stand": 19/30 s.
  while (first->timer.position.time < 19.0 / 30.0 - 1e-6) {
    step();
    ASSERT_TRUE(startedSince(m).empty());
  }
  step();
  const std::vector<Animator*> stage2 = startedSince(m);
  // One each, from the pool of the glow that owns the event.
  ASSERT_EQ(stage2.size(), 2u);
  step();  // entered this frame, placed by its first update
  EXPECT_NE(stage2[0]->parent, stage2[1]->parent);
  for (Animator* s : stage2) {
    EXPECT_TRUE(s->parent == first || s->parent == second);
    EXPECT_EQ(s->priority, s->parent->priority + 1);
    const Vector3 d = s->position - s->parent->position;
    EXPECT_NEAR(d.dot(s->parent->orientation.front), 0.5f, 1e-3f);
    EXPECT_NEAR(s->timer.length(s->timer.position.index), 1.1, 1e-5);
  }
  // 0.5 in front of the boss, and the second stage 0.5 in front of that.
  EXPECT_NEAR((first->position - boss->position).dot(boss->orientation.front), 0.5f, 1e-3f);
  EXPECT_NEAR(first->timer.length(first->timer.position.index), 1.7, 1e-5);

  // Level 0 ends at 1.7 s and takes its second stage along, its 1.1 s not
  // yet over.
  double at = first->timer.position.time;
  while (first->useCount > 0 && at < 3.0) {
    step();
    at += 1.0 / 60.0;
  }
  EXPECT_NEAR(at, 1.7, 2.0 / 60.0);
  for (Animator* s : stage2) EXPECT_EQ(s->useCount, 0);
}

}  // namespace
