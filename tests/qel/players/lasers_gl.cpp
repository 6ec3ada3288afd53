// Lasers against a body in a real physics world: hits over a beam's life
// for (hits, time) pairs, the refused times, the saturated rate, and the
// colour laser's own impact values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "qel/players/lasers.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class LaserTest : public WeaponTest {};

TEST(LaserHitRate, HitsOverTimeTruncatedSaturatedAndRefusedWithoutTime) {
  struct Case {
    uint32_t hits;
    float time;
    uint32_t rate;
  } cases[] = {{1, 0.25f, 4},
               {3, 0.25f, 12},
               {1, 2.0f, 0},
               {8, 1.33f, 6},
               {4000000000u, 1e-6f, std::numeric_limits<uint32_t>::max()}};
  for (const Case& c : cases) EXPECT_EQ(qel::laserHitRate(c.hits, c.time), c.rate) << c.hits;
  // A time of zero, a negative time and NaN are each refused with std::invalid_argument instead of
  // giving a rate.
  for (float bad : {0.0f, -0.25f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_THROW(qel::laserHitRate(1, bad), std::invalid_argument) << bad;
}

// The beam is half of an attack of 10, so each hit takes 5 and the life check is 1000 − 5 × hits.
// The case of one hit over 2 s still lands once, although its rate truncates to 0.
TEST_F(LaserTest, ATargetInTheBeamIsHitItsNumberOfTimesOverTheBeamsLife) {
  struct Case {
    uint32_t hits;
    float time;
    uint32_t expected;
  } cases[] = {{1, 0.25f, 1}, {3, 0.25f, 3}, {1, 2.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hits);
    Animator* victim = target(Vector3(0.0f, 5.0f, 0.7f));
    frames(4);
    Animator* shooter = owner(10);
    Animator* laser = qel::createLaser(qel::Fraction{1, 2}, c.hits, 8.0f, 0.5f, c.time, shooter);
    EXPECT_EQ(laser->parent, shooter);
    EXPECT_FLOAT_EQ(laser->attack.freeze, 0.4f);
    EXPECT_FLOAT_EQ(laser->attack.knockback, 6.0f);
    Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.7f));
    laser->enter(&s);
    // Hit-stop holds the beam's clock, so run until it is gone.
    for (int f = 0; f < 400 && laser->useCount > 0; ++f) frame();
    EXPECT_EQ(laser->useCount, 0);
    EXPECT_EQ(victim->life.value, 1000u - 5u * c.expected);
    // Both bodies are ended and two frames run, so the next case's victim is the only body left in
    // the next beam's path.
    victim->terminate();
    shooter->terminate();
    frames(2);
  }
  // A zero time is refused by the builder, as laserHitRate refuses it.
  EXPECT_THROW(qel::createLaser(qel::Fraction{}, 1, 8.0f, 0.5f, 0.0f, owner(1)),
               std::invalid_argument);
}

TEST_F(LaserTest, AColorLaserTakesItsImpactFromTheRecordAndIsBuiltWithItsParent) {
  Animator* victim = target(Vector3(0.0f, 3.0f, 0.7f));
  frames(4);
  Animator* shooter = owner(9);
  qel::ColorLaser record;
  record.color = qel::BeamColor::twinblade;
  record.damage = qel::Fraction{1, 3};
  record.range = 8.0f;
  record.radius = 0.5f;
  record.segments = 3;
  record.freeze = 0.2f;
  record.knock = 2.0f;
  Animator* laser = record.create(shooter);
  EXPECT_EQ(laser->parent, shooter);
  EXPECT_FLOAT_EQ(laser->attack.freeze, 0.2f);
  EXPECT_FLOAT_EQ(laser->attack.knockback, 2.0f);
  Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.7f));
  laser->enter(&s);
  for (int f = 0; f < 100 && laser->useCount > 0; ++f) frame();
  // A third of an attack of 9 is 3, so one hit leaves 997 even though the record asks for three
  // segments.
  EXPECT_EQ(victim->life.value, 997u) << "one sphere path for three ribbons: one hit";
  // A negative time makes the record's builder throw, as createLaser does.
  record.time = -1.0f;
  EXPECT_THROW(record.create(shooter), std::invalid_argument);
}

}  // namespace
