// The killer dagger: a throw per live turning point plus one, the cross
// set only by a hit inside four live points, never by the terrain, and the
// right slashes fanned out at the golden angle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "qel/players/killerdagger.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class KillerDaggerTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    killer = std::make_shared<qel::KillerDaggerState>();
    killer->initialize(&dagger);
    thrower = owner(5, {{"stand", 1.0}, {"dagger_l", 1.0}});
    for (Animator*& p : dagger.points) p = make(standTable());
    dagger.owner = thrower;
  }
  // Points at the corners of the square of side 4 around the origin.
  void placeSquare(int live) {
    const Vector3 corners[] = {
        {-2.0f, 2.0f, 0.7f}, {2.0f, 2.0f, 0.7f}, {2.0f, 6.0f, 0.7f}, {-2.0f, 6.0f, 0.7f}};
    for (int i = 0; i < live; ++i) dagger.points[i]->enter(corners[i]);
  }
  Animator::CollisionContext hitAt(Vector3 contact, Animator* other) {
    Animator::CollisionContext c;
    c.contact = contact;
    c.other = other;
    return c;
  }

  qel::DaggerState dagger;
  std::shared_ptr<qel::KillerDaggerState> killer;
  Animator* thrower = nullptr;
};

TEST_F(KillerDaggerTest, OnlyAHitInsideFourLivePointsMakesACross) {
  Animator* enemy = target(Vector3(0.0f, 4.0f, 0.7f));
  Animator::Predicate cross = killer->crossPredicate();
  Animator::Predicate none = killer->notTurningPointsPredicate();
  EXPECT_TRUE(none(nullptr, thrower, nullptr));
  placeSquare(3);
  EXPECT_FALSE(none(nullptr, thrower, nullptr));
  killer->onHit(nullptr, hitAt(Vector3(0.0f, 4.0f, 0.7f), enemy));
  EXPECT_FALSE(cross(nullptr, thrower, nullptr)) << "three points";
  placeSquare(4);
  killer->onHit(nullptr, hitAt(Vector3(0.0f, 4.0f, 0.7f), terrain));
  EXPECT_FALSE(cross(nullptr, thrower, nullptr)) << "the terrain";
  killer->onHit(nullptr, hitAt(Vector3(5.0f, 4.0f, 0.7f), enemy));
  EXPECT_FALSE(cross(nullptr, thrower, nullptr)) << "outside";
  killer->onHit(nullptr, hitAt(Vector3(0.5f, 3.0f, 0.7f), enemy));
  EXPECT_TRUE(cross(nullptr, thrower, nullptr));

  // A throw clears it and releases one dagger per live point plus one.
  ownerInput.cursor = Vector3(0.0f, 20.0f, 0.7f);
  qel::Spawner throwing = killer->throwDaggerFactory()(thrower);
  const Mark before = mark();
  Animator::Starter s = pose(thrower->position);
  ASSERT_NE(throwing(&s), nullptr);
  EXPECT_FALSE(cross(nullptr, thrower, nullptr));
  EXPECT_EQ(enteredSince(before).size(), 5u);
}

TEST_F(KillerDaggerTest, SlashesFanOutAtGoldenAngleMultiples) {
  qel::Spawner slash = killer->rattackFactory()(thrower);
  Animator::Starter s = pose(thrower->position);
  for (int k = 0; k < 4; ++k) {
    Animator* a = slash(&s);
    ASSERT_NE(a, nullptr);
    const double angle = double(k) * 2.39994989453984;  // the golden angle as the game stores it
    EXPECT_NEAR(a->orientation.front.x, std::sin(angle), 1e-5) << k;
    EXPECT_NEAR(a->orientation.front.y, std::cos(angle), 1e-5) << k;
    const Vector3 expected =
        thrower->position + Vector3(0.0f, 2.0f, 0.0f) + a->orientation.right * 0.5f;
    EXPECT_NEAR((a->position - expected).length(), 0.0f, 1e-5) << k;
  }
  EXPECT_EQ(killer->slashCount, 4u);
}

}  // namespace

namespace {

using namespace qeltest;

TEST_F(KillerDaggerTest, LeftStrokesHitOnceAtTheirOffsetAndEnd) {
  Animator* victim = target(Vector3(0.0f, 0.5f, 0.7f));
  frames(4);
  thrower->timer.update({thrower->animationIndex("dagger_l"), 0.0});
  Animator* stroke = qel::createKillerLTrajectory(2, thrower);
  EXPECT_EQ(stroke->parent, thrower);
  stroke->attack.freeze = 0.0f;
  stroke->enterWithAnimator(thrower);
  for (int f = 0; f < 40 && stroke->useCount > 0; ++f) frame();
  EXPECT_EQ(stroke->useCount, 0);
  EXPECT_EQ(victim->life.value, 1000u - 45u) << "9/1 of the attack, once";
  EXPECT_THROW(qel::createKillerLTrajectory(3, thrower), std::invalid_argument);
}

}  // namespace
