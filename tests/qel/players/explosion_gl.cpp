// Explosions built from their records: the parts each layout builds, the
// ring's impact by its hit rate, the sound at the camera on every restart,
// the flash on its owner's clock, and the group the blast hurts from.
#include <gtest/gtest.h>

#include <vector>

#include "qel/players/explosion.h"
#include "tests/qel/players/weapon_fixture.h"
#include "wux/video/camera.h"

namespace {

using namespace qeltest;

class ExplosionTest : public WeaponTest {
 protected:
  size_t animatorCount() { return qel::animatorRegistry(*scene).animators.size(); }
  qel::ExplosionSource dokan() {
    qel::ExplosionSource r;
    r.size = 5.0f;
    r.damage = qel::Fraction{1, 2};
    r.hits = 16;
    r.large = false;
    return r;
  }
};

TEST_F(ExplosionTest, TheSmallLayoutBuildsNoSmokeAndTheRingHitsByItsRate) {
  Animator* parent = owner(8);
  // The first build also makes the pools its effects share with every
  // later explosion of the scene.
  qel::ExplosionSource large;
  large.create(parent);
  size_t before = animatorCount();
  large.create(parent);
  const size_t largeParts = animatorCount() - before;
  before = animatorCount();
  dokan().create(parent);
  EXPECT_EQ(largeParts - (animatorCount() - before), 1u) << "no smoke";

  struct Case {
    uint32_t hits;
    float freeze;
    float knockback;
  } cases[] = {{16, 1.0f / 30.0f, 4.0f}, {1, 16.0f / 30.0f, 8.0f}};
  for (const Case& c : cases) {
    qel::ExplosionSource r = dokan();
    r.hits = c.hits;
    Animator* ring = r.createRing(parent);
    EXPECT_EQ(ring->parent, parent);
    EXPECT_FLOAT_EQ(ring->attack.freeze, c.freeze);
    EXPECT_FLOAT_EQ(ring->attack.knockback, c.knockback);
    EXPECT_FLOAT_EQ(ring->attack.angle, 0.0f);
  }
}

TEST_F(ExplosionTest, EveryStartSoundsAtTheCameraAndReplaysFireAndRingOnTheOwnersClock) {
  scene->camera()->position = Vector3(1.0f, 2.0f, 3.0f);
  Animator* parent = owner(8);
  Animator* victim = target(Vector3(10.0f, 0.0f, 0.7f));
  frames(4);
  // The first build also makes the pools its effects share with the scene.
  dokan().create(parent);
  Animator* flash = dokan().create(parent);
  EXPECT_EQ(flash->parent, parent);
  // What a start entered besides the flash; the fire and the ring come from
  // pools its build made, the same each run.
  const auto startedBy = [&](const Mark& m) {
    std::vector<Animator*> started = enteredSince(m);
    std::erase(started, flash);
    return started;
  };
  Animator* fire = nullptr;
  Animator* ring = nullptr;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    recording::reset();
    parent->timer.update({parent->animationIndex("attack"), 0.0});
    const Mark m = mark();
    Animator::Starter s = pose(victim->position);
    flash->enter(&s);
    EXPECT_EQ(count("playSound"), 1);
    EXPECT_EQ(recording::calls.back().floats, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // Events fire in the frame after the clock passes them: the fire (frame
    // 2, 1/30 s) in the third, the ring (frame 6, 1/6 s) in the seventh.
    frames(3);
    std::vector<Animator*> started = startedBy(m);
    ASSERT_EQ(started.size(), 1u) << "the fire";
    if (run == 1) fire = started[0];
    EXPECT_EQ(started[0], fire);
    EXPECT_EQ(fire->useCount, 1);
    frames(3);
    EXPECT_EQ(startedBy(m).size(), 1u) << "no ring yet";
    frame();
    started = startedBy(m);
    ASSERT_EQ(started.size(), 2u) << "the fire, then the ring";
    std::erase(started, fire);
    if (run == 1) ring = started[0];
    EXPECT_EQ(started[0], ring);
    EXPECT_EQ(ring->useCount, 1);
    EXPECT_EQ(ring->group, PLAYERS) << "the group of the spawning pose";
    for (int f = 0; f < 60; ++f) frame();
    EXPECT_EQ(flash->useCount + fire->useCount + ring->useCount, 0);
  }
  EXPECT_LT(victim->life.value, 1000u) << "the ring hurt the victim";

  // The owner leaves its animation before 1/6 s: the flash ends, no ring.
  parent->timer.update({parent->animationIndex("attack"), 0.0});
  Animator::Starter s = pose(victim->position);
  flash->enter(&s);
  frames(2);
  parent->timer.update({parent->animationIndex("stand"), 0.0});
  frames(10);
  EXPECT_EQ(flash->useCount, 0);
  EXPECT_EQ(ring->useCount, 0);
}

TEST_F(ExplosionTest, AnExplosionThatAttacksAllTakesItsOwnGroupForFlashAndRing) {
  Animator* parent = owner(8);
  qel::ExplosionSource r = dokan();
  r.attacksAll = true;
  const size_t before = animatorCount();
  Animator* flash = r.create(parent);
  Animator* ring = qel::animatorRegistry(*scene).animators[before].get();
  parent->timer.update({parent->animationIndex("attack"), 0.0});
  Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.0f));
  flash->enter(&s);
  EXPECT_EQ(flash->group, qel::ExplosionSource::ATTACK_ALL_GROUP);
  frames(7);
  EXPECT_EQ(ring->useCount, 1);
  EXPECT_EQ(ring->group, qel::ExplosionSource::ATTACK_ALL_GROUP);
}

}  // namespace
