// Thrown daggers through turning points on real data files in a real
// physics world: one dagger per live point plus one, the critical band of
// the special-move skill, passing through targets, and the terrain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/players/dagger.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class DaggerTest : public WeaponTest {
 protected:
  Animator* thrower(int32_t damage) {
    return owner(damage, {{"stand", 1.0}, {"dagger_l", 1.0}, {"dagger_r", 1.0}});
  }
  // The daggers in use among those the throw entered.
  int live(const std::vector<Animator*>& entered) {
    int n = 0;
    for (Animator* a : entered) n += a->useCount > 0 ? 1 : 0;
    return n;
  }
  qel::DaggerState state;
};

TEST_F(DaggerTest, AThrowReleasesOneDaggerPerLiveTurningPointPlusOne) {
  Animator* a = thrower(5);
  qel::Spawner place = qel::addDaggerTurningPoint(&state)(a);
  qel::Spawner throwing = qel::throwDagger(&state)(a);
  Animator::Starter s = pose(a->position);
  ownerInput.cursor = Vector3(3.0f, 3.0f, 0.7f);
  place(&s);
  ownerInput.cursor = Vector3(-3.0f, 3.0f, 0.7f);
  place(&s);
  EXPECT_EQ(state.points[0]->position, Vector3(3.0f, 3.0f, 0.7f));
  ownerInput.cursor = Vector3(0.0f, 10.0f, 0.7f);
  const Mark before = mark();
  throwing(&s);
  const std::vector<Animator*> thrown = enteredSince(before);
  EXPECT_EQ(thrown.size(), 3u);
  EXPECT_EQ(live(thrown), 3);
  // The markers sparkle 8.5 s; then a throw is one straight dagger.
  frames(int(8.6 * 32.0));
  EXPECT_EQ(state.points[0]->useCount, 0);
  EXPECT_EQ(live(thrown), 0);
  const Mark later = mark();
  throwing(&s);
  EXPECT_EQ(enteredSince(later).size(), 1u);
}

TEST_F(DaggerTest, TheSpecialMoveQuadruplesOnlyBetweenFourAndFiveUnitsOfFlight) {
  for (bool special : {false, true}) {
    SCOPED_TRACE(special);
    Animator* near = target(Vector3(0.0f, 2.0f, 0.7f));
    Animator* band = target(Vector3(0.0f, 5.0f, 0.7f));
    Animator* far = target(Vector3(0.0f, 8.0f, 0.7f));
    frames(4);
    Animator* a = thrower(5);
    if (special) a->skills = {"hissatsu"};
    qel::DaggerState fresh;
    state = fresh;
    qel::Spawner throwing = qel::throwDagger(&state)(a);
    ownerInput.cursor = Vector3(0.0f, 30.0f, 0.7f);
    Animator::Starter s = pose(a->position);
    throwing(&s);
    frames(24);
    EXPECT_EQ(near->life.value, 995u) << "passes through, 1/1 before the band";
    EXPECT_EQ(band->life.value, special ? 980u : 995u);
    EXPECT_EQ(far->life.value, 995u) << "1/1 after it";
    for (Animator* t : {near, band, far}) t->terminate();
    a->terminate();
    frames(70);
  }
}

TEST_F(DaggerTest, TouchingTheTerrainEndsADagger) {
  Animator* a = thrower(5);
  qel::Spawner throwing = qel::throwDagger(&state)(a);
  ownerInput.cursor = Vector3(0.0f, 2.0f, -2.0f);  // into the ground
  Animator::Starter s = pose(a->position);
  Animator* dagger = throwing(&s);
  ASSERT_NE(dagger, nullptr);
  int f = 0;
  while (dagger->useCount > 0 && f < 64) {
    frame();
    ++f;
  }
  EXPECT_LT(f, 8) << "it ends on the ground, long before its 2 s";
  EXPECT_GT(dagger->position.z, -1.5f);
}

}  // namespace
