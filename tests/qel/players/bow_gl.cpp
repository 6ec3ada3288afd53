// The bow's arrow, charged beam and charge glows on real data files in a
// real physics world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/players/bow.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class BowTest : public WeaponTest {
 protected:
  // The owner carries the stand, charge and shot animations that the bow's effects follow. The
  // damage given here is the attack that one hit deals, as the 7-point arrow below shows.
  Animator* archer(int32_t damage) {
    return owner(damage,
                 {{"stand", 1.0}, {"chargeshot0", 1.0}, {"chargeshot1", 1.0}, {"shot", 1.0}});
  }
};

TEST_F(BowTest, AnArrowEndsInTheFrameOfItsFirstContact) {
  // The victim stands 4 units ahead along +y with 1000 life; the loop below watches for that value
  // to change.
  Animator* victim = target(Vector3(0.0f, 4.0f, 0.7f));
  frames(4);
  Animator* a = archer(7);
  Animator* arrow = qel::createArrow(a);
  EXPECT_EQ(arrow->parent, a);
  EXPECT_FLOAT_EQ(arrow->attack.freeze, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(arrow->attack.knockback, 4.0f);
  Animator::Starter s = pose(a->position);
  arrow->enter(&s);
  int f = 0;
  // Frames run until the first damage lands, capped at 64 so that a miss still ends the test.
  while (victim->life.value == 1000u && f < 64) {
    frame();
    ++f;
  }
  // 1000 − 7: exactly one hit of the archer's attack, so the arrow never hits twice.
  EXPECT_EQ(victim->life.value, 993u);
  EXPECT_EQ(arrow->useCount, 0) << "removed in the frame it hit";
  // 4 units at 20 units per second take 0.2 s, well under 12 frames.
  EXPECT_LT(f, 12) << "at 20 units per second";

  // Nothing in its way: it flies its 2 s (40 units) and ends.
  Animator* far = qel::createArrow(a);
  // Aimed along −x, where no target stands.
  Animator::Starter away = pose(a->position, Vector3(-1.0f, 0.0f, 0.0f));
  far->enter(&away);
  // After 60 frames the arrow is still in use and already more than 35 of its 40 units out; six
  // more frames pass its 2 s.
  frames(60);
  EXPECT_EQ(far->useCount, 1);
  EXPECT_LT(far->position.x, -35.0f);
  frames(6);
  EXPECT_EQ(far->useCount, 0);
}

TEST_F(BowTest, TheArrowBeamDealsTwoThirdsOrTwiceWithTheDrainSkill) {
  struct Case {
    std::vector<std::string> skills;
    uint32_t damage;
  } cases[] = {{{}, 20}, {{"drainkill"}, 60}, {{"krando"}, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    Animator* victim = target(Vector3(0.0f, 9.0f, 0.7f));
    frames(4);
    Animator* a = archer(30);
    a->skills = c.skills;
    Animator* beam = qel::createArrowBeam(a);
    EXPECT_FLOAT_EQ(beam->attack.freeze, 0.4f);
    EXPECT_FLOAT_EQ(beam->attack.knockback, 8.0f);
    Animator::Starter s = pose(a->position);
    beam->enter(&s);
    frame();
    EXPECT_EQ(victim->life.value, 1000u - c.damage) << "the whole line at once";
    // Runs until the beam ends by itself, capped at 100 frames.
    for (int f = 0; f < 100 && beam->useCount > 0; ++f) frame();
    EXPECT_EQ(beam->useCount, 0);
    // Removes this case's victim and archer, with two frames to clear them, so the next case
    // starts with fresh ones at 1000 life.
    victim->terminate();
    a->terminate();
    frames(2);
  }
}

TEST_F(BowTest, ChargeGlowsFollowTheBowAndEndWithTheChargeTheShineTurningReady) {
  Animator* a = archer(1);
  // The owner is put at the start of "chargeshot0" before the glows are made, because the glows
  // follow the owner's animation.
  a->timer.update({a->animationIndex("chargeshot0"), 0.0});
  // true makes the shine, false the particle; only the shine's parent is checked.
  Animator* shine = qel::createChargeShot(a, true);
  Animator* particle = qel::createChargeShot(a, false);
  EXPECT_EQ(shine->parent, a);
  for (Animator* g : {shine, particle}) g->enterWithAnimator(a);
  frames(2);
  // After two frames the shine sits at (0.1, 0.4, 0.9), following the bow.
  EXPECT_NEAR(shine->position.x, 0.1f, 1e-5);
  EXPECT_NEAR(shine->position.y, 0.4f, 1e-5);
  EXPECT_NEAR(shine->position.z, 0.9f, 1e-5);
  const int32_t stand = shine->timer.indexOf("stand");
  const int32_t ready = shine->timer.indexOf("ready");
  ASSERT_GE(ready, 0);
  EXPECT_EQ(shine->timer.position.index, stand);
  // Moving the owner on to "chargeshot1" turns the shine to "ready", while the particle stays in
  // "stand" and both stay in use.
  a->timer.update({a->animationIndex("chargeshot1"), 0.0});
  frames(2);
  EXPECT_EQ(shine->timer.position.index, ready);
  EXPECT_EQ(particle->timer.position.index, particle->timer.indexOf("stand"));
  EXPECT_EQ(shine->useCount + particle->useCount, 2);
  // Leaving the charge for "shot" ends both glows within two frames.
  a->timer.update({a->animationIndex("shot"), 0.0});
  frames(2);
  EXPECT_EQ(shine->useCount + particle->useCount, 0);
}

}  // namespace
