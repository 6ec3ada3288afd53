// The striker behind every melee hit, through the strike starter, against
// bodies in a real physics world; and the special-move bonus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/players/striker.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class StrikerTest : public WeaponTest {
 protected:
  // A strike of a sphere of radius 1 at the owner, live for the whole
  // 2-second attack, counting the hits its handler sees.
  qel::StrikeEventSource event(uint32_t hitRate) {
    qel::StrikeEventSource e;
    e.radius = 1.0f;
    e.start = 0.0f;
    e.end = 2.0f;
    e.hitRate = hitRate;
    e.attack.freeze = 0.0f;
    e.attack.damage = 1;
    e.handlerFactory = [this](Animator*) -> Animator::CollisionHandler {
      return [this](Animator*, Animator::CollisionContext c) {
        if (c.result & qel::CollisionResult::hit) ++hits;
      };
    };
    return e;
  }
  Animator* fighter() {
    Animator* a = owner(10, {{"stand", 1.0}, {"attack", 2.0}, {"avoid", 1.0}});
    a->timer.update({a->animationIndex("attack"), 0.0});
    return a;
  }
  int hits = 0;
};

TEST_F(StrikerTest, HitsEachTargetOnceOrAtItsRatePerSecond) {
  struct Case {
    uint32_t rate;
    int expected;
  } cases[] = {{0, 1}, {4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    hits = 0;
    Animator* victim = target(Vector3(0.5f, 0.0f, 0.7f));
    frames(4);
    Animator* a = fighter();
    qel::StrikeEventSource e = event(c.rate);
    qel::Spawner spawn = qel::strike(&e)(a);
    Animator::Starter s = pose(a->position);
    Animator* striker = spawn(&s);
    ASSERT_NE(striker, nullptr);
    EXPECT_EQ(striker->parent, a);
    EXPECT_EQ(striker->priority, a->priority + 1);
    // The victim stays inside the sphere for the frames of one second
    // (times 1/32 to 31/32 s of the owner's attack).
    frames(31);
    EXPECT_EQ(hits, c.expected);
    EXPECT_EQ(victim->life.value, 1000u - 10u * uint32_t(c.expected));
    victim->terminate();
    a->terminate();
    frames(2);
  }
}

// A swing that starts inside a body (an enemy pressed against the fighter,
// or a mirrored one placed on it by its peer's state) and sweeps out of it
// hits it, once.
TEST_F(StrikerTest, ASwingStartingInsideABodyHitsIt) {
  Animator* victim = target(Vector3(0.0f, 0.3f, 0.7f));
  frames(4);
  Animator* a = fighter();
  qel::StrikeEventSource e = event(0);
  e.radius = 0.1f;
  // From the body's middle straight ahead, 0.6 a second.
  e.sampler = [](double time, double step, Vector3& from, Vector3& to, float&) {
    from = Vector3(0.0f, float(0.3 + 0.6 * (time - step)), 0.0f);
    to = Vector3(0.0f, float(0.3 + 0.6 * time), 0.0f);
    return true;
  };
  qel::Spawner spawn = qel::strike(&e)(a);
  Animator::Starter s = pose(a->position);
  ASSERT_NE(spawn(&s), nullptr);
  frames(31);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(victim->life.value, 990u);
}

TEST_F(StrikerTest, AnOwnerLeavingTheAnimationEndsTheStrikerInThatFrameWithoutATest) {
  target(Vector3(0.5f, 0.0f, 0.7f));
  frames(4);
  Animator* a = fighter();
  // 32 hits per second: at 1/32 s a frame, a hit in every frame it tests.
  qel::StrikeEventSource e = event(32);
  Animator::Starter s = pose(a->position);
  // The spawner keeps the pool and the striker source.
  qel::Spawner spawn = qel::strike(&e)(a);
  Animator* striker = spawn(&s);
  frames(3);
  EXPECT_EQ(hits, 3);
  // The owner evades: its animation changes before the striker runs.
  a->timer.update({a->animationIndex("avoid"), 0.0});
  frame();
  EXPECT_TRUE(striker->terminated);
  EXPECT_EQ(hits, 3);
  frame();
  EXPECT_TRUE(striker->isFree());
  EXPECT_EQ(hits, 3);
}

TEST(HissatsuSkill, TriplesTheDamageOnceAtTheFirstSpecialMoveSkill) {
  struct Case {
    std::vector<std::string> skills;
    bool applied;
    int32_t numerator;
  } cases[] = {
      {{}, false, 2},
      {{"krando"}, false, 2},
      {{"hissatsu"}, true, 6},
      {{"drainkill"}, true, 6},
      {{"krando", "hissatsu", "drainkill"}, true, 6},
  };
  for (const Case& c : cases) {
    qel::Fraction damage{2, 3};
    EXPECT_EQ(qel::applyHissatsuSkill(c.skills, damage), c.applied);
    EXPECT_EQ(damage.numerator, c.numerator);
    EXPECT_EQ(damage.denominator, 3);
  }
}

}  // namespace
