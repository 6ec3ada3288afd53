// The death scythe's blade reaches 7.5 units to both sides of its spawn
// point: a target 7 units away is hit in front and behind, one 8 away not.
#include <gtest/gtest.h>

#include "qel/players/scythe.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class ScytheTest : public WeaponTest {};

TEST_F(ScytheTest, TheBladeHitsAtSevenUnitsAndMissesAtEightOnBothSides) {
  struct Case {
    float y;
    bool hit;
  } cases[] = {{7.0f, true}, {8.0f, false}, {-7.0f, true}, {-8.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    Animator* victim = target(Vector3(0.0f, c.y, 0.7f));
    frames(4);
    Animator* reaper = owner(12);
    Animator* blade = qel::createScytheRAttack(reaper);
    EXPECT_EQ(blade->parent, reaper);
    EXPECT_FLOAT_EQ(blade->attack.freeze, 0.4f);
    EXPECT_FLOAT_EQ(blade->attack.knockback, 6.0f);
    Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.7f));
    blade->enter(&s);
    for (int f = 0; f < 100 && blade->useCount > 0; ++f) frame();
    EXPECT_EQ(victim->life.value, c.hit ? 988u : 1000u);
    EXPECT_EQ(blade->useCount, 0);
    victim->terminate();
    reaper->terminate();
    frames(2);
  }
}

}  // namespace
