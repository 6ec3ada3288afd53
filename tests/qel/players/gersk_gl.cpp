// The gersk specials: the fire swing's three rings, the dokan's one
// hurting beam, the four-of-a-kind copies' retreat speeds; and the pirrak
// stone's damage growing with its flight, and its loss in a broken wind-up.
#include <gtest/gtest.h>

#include <vector>

#include "qel/players/gersk.h"
#include "qel/players/pirrak.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class GerskTest : public WeaponTest {
 protected:
  size_t animatorCount() { return qel::animatorRegistry(*scene).animators.size(); }
};

TEST_F(GerskTest, AFireSwingDropsThreeRingsAheadEachHittingOnce) {
  Animator* a = owner(30, {{"stand", 1.0}, {"onehandsword_l0", 2.0}});
  a->timer.update({a->animationIndex("onehandsword_l0"), 0.0});
  std::vector<Animator*> victims;
  for (float y : {2.5f, 4.0f, 5.5f}) victims.push_back(target(Vector3(0.6f, y, 0.0f)));
  frames(4);
  // The blade hits what lies along it; the rings are what the side victims meet.
  Animator* swing = qel::createGerskSwingFire(qel::FractionOf(), a);
  swing->attack.freeze = 0.0f;
  const Mark before = mark();
  Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.0f));
  swing->enter(&s);
  frames(40);
  // The rings are the owner's attacking children the swing started (the
  // swing is one too).
  std::vector<Animator*> rings;
  for (Animator* r : enteredSince(before))
    if (r != swing && r->parent == a && r->collision.type == qel::CollisionType::attack)
      rings.push_back(r);
  ASSERT_EQ(rings.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(rings[i]->position.y, 2.5f + 1.5f * float(i), 1e-4);
  for (Animator* v : victims) {
    // The blade (a third of 30) and one ring (a third of 30) at most.
    EXPECT_GE(1000u - v->life.value, 10u);
    EXPECT_LE(1000u - v->life.value, 20u);
  }
}

TEST_F(GerskTest, OnlyOneDokanBeamHurtsAndOnlyAtTheCrossing) {
  Animator* a = owner(10, {{"stand", 1.0}, {"dokan", 2.0}});
  a->timer.update({a->animationIndex("dokan"), 0.0});
  Animator* centre = target(Vector3(0.0f, 10.0f, 0.0f));
  Animator* onBeam = target(Vector3(-2.0f, 8.0f, 0.0f));
  frames(4);
  Animator* dokan = qel::createDokan(a);
  Animator::Starter s = pose(Vector3(0.0f, 10.0f, 0.5f));
  const Mark before = mark();
  dokan->enter(&s);
  std::vector<Animator*> cores = enteredSince(before);
  std::erase(cores, dokan);
  EXPECT_EQ(cores.size(), 2u) << "the two cores";
  int hurtingCores = 0;
  for (Animator* c : cores)
    if (c->collision.type == qel::CollisionType::attack) ++hurtingCores;
  EXPECT_EQ(hurtingCores, 1);
  frames(2);
  EXPECT_LT(centre->life.value, 1000u);
  EXPECT_EQ(onBeam->life.value, 1000u) << "the beams themselves do not hurt";
}

TEST_F(GerskTest, FourOfAKindCopiesRetreatAtTheirSpeedsBeforeTakingTheirPlaces) {
  Animator* a = owner(1, {{"stand", 1.0}, {"four_of_a_kind", 3.0}});
  a->timer.update({a->animationIndex("four_of_a_kind"), 0.0});
  struct Case {
    uint32_t n;
    double speed;
  } cases[] = {{0, 90.0 / 27.0}, {2, 6.0}};
  for (const Case& c : cases) {
    Animator* copy = qel::create4kGersk(c.n, a);
    EXPECT_EQ(copy->parent, a);
    Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.0f));
    copy->enter(&s);
    frames(4);
    EXPECT_NEAR(copy->position.y, -c.speed * 4.0 / 32.0, 1e-3) << c.n;
  }
}

TEST_F(GerskTest, ThePirrakHitsHarderTheLongerItFliesAndEndsAfterFiveSeconds) {
  struct Case {
    float distance;
    double flight;
    uint32_t damage;  // about
  } cases[] = {
      // Met when the stone (radius 0.5, from 0.5 ahead) has flown 5 t² / 2
      // units and touches the victim (radius 0.2).
      {0.625f + 0.7f, 0.5, 10},  // 0.5 s: a quarter of 40
      {10.0f + 0.7f, 2.0, 160},  // 2 s: four times 40
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flight);
    Animator* a = owner(40, {{"stand", 1.0}, {"onehandsword_r", 2.0}});
    a->timer.update({a->animationIndex("onehandsword_r"), 0.0});
    Animator* victim = target(Vector3(0.0f, 0.5f + c.distance, 0.7f));
    frames(2);
    Animator* stone = qel::createPirrakShot(a);
    stone->enterWithAnimator(a);
    int f = 0;
    while (victim->life.value == 1000u && f < 400) {
      frame();
      ++f;
    }
    // A second on the sword, then the flight; the damage is the attack
    // times the square of the flight time at the hit.
    const double flight = f / 32.0 - 1.0;
    EXPECT_NEAR(flight, c.flight, 0.2);
    const double low = 40.0 * (flight - 1.0 / 16.0) * (flight - 1.0 / 16.0);
    const double high = 40.0 * (flight + 1.0 / 16.0) * (flight + 1.0 / 16.0);
    EXPECT_GE(double(1000u - victim->life.value), low);
    EXPECT_LE(double(1000u - victim->life.value), high);
    for (int g = 0; g < 40 && stone->useCount > 0; ++g) frame();
    EXPECT_EQ(stone->useCount, 0) << "it shrinks and ends after the hit";
    victim->terminate();
    a->terminate();
    frames(2);
  }
  Animator* a = owner(40, {{"stand", 1.0}, {"onehandsword_r", 8.0}});
  a->timer.update({a->animationIndex("onehandsword_r"), 0.0});
  Animator* stone = qel::createPirrakShot(a);
  stone->enterWithAnimator(a);
  frames(32 + 32 * 5 - 4);
  EXPECT_EQ(stone->timer.position.index, stone->timer.indexOf("run"));
  EXPECT_GT(stone->position.y, 55.0f);
  frames(20);
  EXPECT_EQ(stone->useCount, 0);
}

TEST_F(GerskTest, APirrakThrowerKnockedBackInTheWindUpLosesTheStoneUnthrown) {
  Animator* a = owner(40, {{"stand", 1.0}, {"onehandsword_r", 2.0}, {"knockback", 1.0}});
  a->timer.update({a->animationIndex("onehandsword_r"), 0.0});
  Animator* victim = target(Vector3(0.0f, 0.5f + 0.625f + 0.7f, 0.7f));
  frames(2);
  Animator* stone = qel::createPirrakShot(a);
  stone->enterWithAnimator(a);
  const int32_t run = stone->timer.indexOf("run");
  frames(10);
  ASSERT_GT(stone->useCount, 0);
  EXPECT_NE(stone->timer.position.index, run) << "still on the sword";
  a->timer.update({a->animationIndex("knockback"), 0.0});
  int live = 0;
  for (int f = 0; f < 60; ++f) {
    frame();
    if (stone->useCount == 0) break;
    ++live;
    EXPECT_NE(stone->timer.position.index, run) << "it never flies, so no flight burst";
  }
  EXPECT_LE(live, 1) << "it goes with the thrower's wind-up";
  EXPECT_EQ(victim->life.value, 1000u) << "and hurts nobody";
}

}  // namespace
