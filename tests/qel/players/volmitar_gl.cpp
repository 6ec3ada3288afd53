// The volmitar's shots, beams, glows and star bullet on real data files in
// a real physics world.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "qel/players/volmitar.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

// Fixture for the volmitar tests: shooter builds the fixture's owner with the given attack value
// and the stand, volmitar_l, volmitar_r and knockback animations, and play sets the timer to time
// 0 of a named animation, as a transition would.
class VolmitarTest : public WeaponTest {
 protected:
  Animator* shooter(int32_t damage) {
    return owner(damage,
                 {{"stand", 1.0}, {"volmitar_l", 3.0}, {"volmitar_r", 3.0}, {"knockback", 1.0}});
  }
  void play(Animator* a, const char* name) { a->timer.update({a->animationIndex(name), 0.0}); }
};

// Frames here are counted as 1/32 s each, so a frame count f is converted to seconds as f / 32.0.
TEST_F(VolmitarTest, TheLeftGlowsGoOutAtHalfASecondThenAtOnePointTwoAndOnePointEight) {
  Animator* a = shooter(1);
  play(a, "volmitar_l");
  std::array<Animator*, 3> glows{};
  // Levels 0, 1 and 2 are each entered with the shooter as the animator they start from, while
  // volmitar_l plays.
  for (int32_t level = 0; level < 3; ++level) {
    glows[size_t(level)] = qel::createVolmitarLChargeEffect(a, level);
    glows[size_t(level)]->enterWithAnimator(a);
  }
  // An entry stays 0.0 until its glow's useCount first drops to 0; then it holds that frame's time
  // in seconds.
  std::array<double, 3> ends{};
  for (int f = 1; f <= 80; ++f) {
    frame();
    for (size_t i = 0; i < 3; ++i)
      if (ends[i] == 0.0 && glows[i]->useCount == 0) ends[i] = f / 32.0;
  }
  // The higher the level, the sooner it goes out: level 2 at 0.5 s, level 1 at 1.2 s, level 0 at
  // 1.8 s, each within two frames.
  EXPECT_NEAR(ends[2], 0.5, 2.0 / 32.0);
  EXPECT_NEAR(ends[1], 1.2, 2.0 / 32.0);
  EXPECT_NEAR(ends[0], 1.8, 2.0 / 32.0);
  // The left glow accepts levels 0 to 2 and the right one rejects level 2.
  EXPECT_THROW(qel::createVolmitarLChargeEffect(a, 3), std::invalid_argument);
  EXPECT_THROW(qel::createVolmitarRChargeEffect(a, 2), std::invalid_argument);

  // Leaving the animation puts every glow out at once.
  play(a, "volmitar_r");
  Animator* right = qel::createVolmitarRChargeEffect(a, 1);
  right->enterWithAnimator(a);
  frames(4);
  // A right glow stays in use while volmitar_r plays and is put out within two frames of switching
  // to stand.
  EXPECT_EQ(right->useCount, 1);
  play(a, "stand");
  frames(2);
  EXPECT_EQ(right->useCount, 0);
}

TEST_F(VolmitarTest, TheRightBeamFollowsItsShooterAndEndsWithinAFrameOfItsKnockBack) {
  Animator* victim = target(Vector3(0.0f, 6.0f, 0.7f));
  frames(4);
  Animator* a = shooter(10);
  // With the hissatsu skill the beam deals three times the attack: 10 becomes 30, so the victim
  // drops from 1000 to 970 in the first frame.
  a->skills = {"hissatsu"};
  play(a, "volmitar_r");
  Animator* beam = qel::createVolmitarR(a);
  // Hit-stop and knock-back are checked before entering; the damage is checked only after enter,
  // once the skill has been applied.
  EXPECT_FLOAT_EQ(beam->attack.freeze, 0.0625f);
  EXPECT_FLOAT_EQ(beam->attack.knockback, 12.0f);
  beam->enterWithAnimator(a);
  frame();
  EXPECT_EQ(beam->attack.damage, 30) << "3/1 with the special-move skill";
  EXPECT_EQ(victim->life.value, 970u);
  EXPECT_NEAR(beam->position.y, 0.82f, 1e-5);
  frames(5);
  // Switching the shooter to knockback ends the beam in the very next frame.
  play(a, "knockback");
  frame();
  EXPECT_EQ(beam->useCount, 0);

  // The left burst keeps its half of the attack whatever the skills.
  Animator* burst = qel::createVolmitarLExplosion(a);
  Animator::Starter s = pose(Vector3(0.0f, 20.0f, 0.7f));
  burst->enter(&s);
  // The burst still deals 5, half of the attack of 10, although the shooter has hissatsu.
  EXPECT_EQ(burst->attack.damage, 5);
}

TEST_F(VolmitarTest, TheLeftShotFliesToTheCursorAndBurstsThere) {
  Animator* victim = target(Vector3(0.0f, 5.0f, 0.7f));
  frames(4);
  Animator* a = shooter(8);
  // The cursor is 1 unit short of the victim at y 5, so only the burst, not the shot, can reach
  // it.
  ownerInput.cursor = Vector3(0.0f, 4.0f, 0.7f);
  Animator* shot = qel::createVolmitarL(a);
  EXPECT_EQ(shot->parent, a);
  Animator::Starter s = pose(a->position);
  // Recorded calls are cleared so that count("playSound") sees only this shot's sounds.
  recording::reset();
  shot->enter(&s);
  // 4 units at 10 units per second, then the burst hits within 2 units.
  frames(10);
  // 10 frames is about 0.31 s, short of the 0.4 s the 4 units take, so the shot is still flying.
  EXPECT_EQ(shot->useCount, 1);
  EXPECT_EQ(victim->life.value, 1000u) << "the shot itself deals nothing";
  frames(30);
  EXPECT_EQ(shot->useCount, 0);
  EXPECT_LT(victim->life.value, 1000u);
  // Every burst hit deals 4, half of 8, so the total loss is a multiple of 4.
  EXPECT_EQ((1000u - victim->life.value) % 4u, 0u) << "hits of half the shooter's attack";
  EXPECT_GE(count("playSound"), 1) << "the burst's billboard sounds";
}

TEST_F(VolmitarTest, TheStarPassesThroughAndShrinksAwayWithItsTrailAfterTwoSeconds) {
  Animator* first = target(Vector3(0.0f, 2.0f, 0.7f));
  Animator* second = target(Vector3(0.0f, 4.0f, 0.7f));
  frames(4);
  Animator* a = shooter(6);
  // The first star also makes the pools its effects share with the scene.
  qel::createStarBullet(a);
  Animator* star = qel::createStarBullet(a);
  // With no hit-stop, the frame counts below measure the flight alone.
  star->attack.freeze = 0.0f;
  const Mark before = mark();
  Animator::Starter s = pose(a->position);
  star->enter(&s);
  // Of the animators that became busy since the mark, all but the star itself must be the trail.
  std::vector<Animator*> started = enteredSince(before);
  std::erase(started, star);
  ASSERT_EQ(started.size(), 1u) << "the trail starts with its star";
  Animator* trail = started[0];
  EXPECT_EQ(trail->useCount, 1);
  frames(40);
  // Each target loses 6, the full attack, as the star passes through both.
  EXPECT_EQ(first->life.value, 994u);
  EXPECT_EQ(second->life.value, 994u);
  // 66 frames in total is about 2.06 s: the star has reached "end" but is still in use.
  frames(26);  // just past 2 s of flight
  EXPECT_EQ(star->timer.position.index, star->timer.indexOf("end"));
  EXPECT_GT(star->useCount, 0);
  frames(12);  // shrunk away in 0.25 s
  EXPECT_EQ(star->useCount, 0);
  EXPECT_EQ(trail->useCount, 0);
  // Still 994 after the whole flight, so the first target was hit only once.
  EXPECT_EQ(first->life.value, 994u) << "each hit once";
}

}  // namespace
