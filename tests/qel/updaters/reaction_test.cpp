// Hit reactions and the component adapter: pushes restored in the first
// frame of the knock-back, super armour thresholds, the knock-out handler,
// the defaults of adapted records and the build error of a missing name.
#include <gtest/gtest.h>

#include "qel/updaters/components.h"
#include "tests/support/behaviour_harness.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::toComponent;

constexpr int32_t HIT = qel::CollisionResult::hit;
constexpr int32_t GUARDED = qel::CollisionResult::guarded;
constexpr int32_t KNOCKED_OUT = qel::CollisionResult::knockedOut;

class ReactionTest : public testing::Test {
 protected:
  BehaviourScene bench;
  // The error test expects these names in the order knockback, ko, stand, not in the order given
  // here.
  std::vector<Animation> table{{"stand", 1.0}, {"knockback", 1.0}, {"ko", 2.0}};

  Animator* enterWith(std::vector<UpdaterFactory> updaters) {
    Animator* a = bench.make(animations(table), std::move(updaters));
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    // The extra frame lets the entry take effect before the test sets up a hit.
    bench.frame();
    return a;
  }
  int32_t index(const Animator* a, const char* name) { return a->timer.indexOf(name); }
};

TEST_F(ReactionTest, KnockbackSwitchesThenRestoresThePushAndConsumesTheHit) {
  // A hit switches to "knockback" at 0.1 s into it. The hit bits stay set for one more frame, and
  // then the saved push comes back and the bits are cleared.
  Animator* a = enterWith({toComponent<qel::KnockbackTransition, 2>("knockback", 0.1f)});
  a->collision.result = HIT | GUARDED;  // as the rule leaves it after a step
  a->velocity = Vector3(3.0f, 0.0f, 0.0f);
  bench.frame();
  EXPECT_EQ(a->timer.position.index, index(a, "knockback"));
  EXPECT_NEAR(a->timer.position.time, 0.1, 1e-6);
  EXPECT_EQ(a->collision.result, HIT | GUARDED);
  // This overwrite stands for the previous animation's updaters. The next frame must bring the
  // saved push of (3, 0, 0) back.
  a->velocity = Vector3(0.0f, 9.0f, 0.0f);  // what the previous animation's updaters did
  bench.frame();
  EXPECT_EQ(a->velocity, Vector3(3.0f, 0.0f, 0.0f));
  EXPECT_EQ(a->collision.result, 0);
}

TEST_F(ReactionTest, KnockbackRestartsOnAHitDuringItself) {
  Animator* a = enterWith({toComponent<qel::KnockbackTransition, 2>("knockback", 0.0f)});
  a->collision.result = HIT;
  // Two frames switch and consume the first hit. Ten more put the knock-back past 0.1 s.
  bench.frames(2);
  bench.frames(10);
  ASSERT_EQ(a->timer.position.index, index(a, "knockback"));
  ASSERT_GT(a->timer.position.time, 0.1);
  a->collision.result = HIT;
  a->velocity = Vector3(0.0f, -2.0f, 0.0f);
  // A new hit during the knock-back sets its time back to 0 and saves the current push of (0, −2,
  // 0).
  bench.frame();
  EXPECT_EQ(a->timer.position.time, 0.0);
  a->velocity = Vector3(0.0f, 0.0f, 0.0f);
  bench.frame();
  EXPECT_EQ(a->velocity, Vector3(0.0f, -2.0f, 0.0f));
  EXPECT_EQ(a->collision.result, 0);
}

TEST_F(ReactionTest, SuperArmourFlinchesAtEachThirtyLostOfAHundred) {
  Animator* a = enterWith({toComponent<qel::SuperArmorTransition, 3>("knockback", 0.0f, 30)});
  a->life.max = 100;
  // Life after each hit, and whether the hit makes it flinch.
  const struct {
    uint32_t life;
    bool flinches;
  } hits[] = {{90, false}, {71, false}, {70, true}, {50, false}, {41, false},
              {40, true},  {20, false}, {10, true}, {9, true},   {8, true}};
  for (auto hit : hits) {
    // Back to standing between hits, so a flinch is a switch.
    a->timer.position = {index(a, "stand"), 0.0};
    // Clearing changed makes a flinch show up as a fresh switch to "knockback".
    a->timer.changed = false;
    a->life.value = hit.life;
    a->collision.result = HIT;
    bench.frame();
    EXPECT_EQ(a->timer.position.index == index(a, "knockback"), hit.flinches) << hit.life;
    if (!hit.flinches) {
      EXPECT_EQ(a->collision.result, 0) << hit.life;
    }
    if (hit.flinches) {
      bench.frame();
      // The flinch leaves the hit for its own next frame, which clears the hit and guard bits.
      EXPECT_EQ(a->collision.result & (HIT | GUARDED), 0) << hit.life;
    }
  }
}

TEST_F(ReactionTest, SuperArmourLeavesAKnockOutAlone) {
  Animator* a = enterWith({toComponent<qel::SuperArmorTransition, 3>("knockback", 0.0f, 1)});
  a->life.value = 0;
  // A knock-out is left to the knock-out handling: the armour does not switch, and it keeps every
  // bit.
  a->collision.result = HIT | KNOCKED_OUT;
  bench.frame();
  EXPECT_EQ(a->timer.position.index, index(a, "stand"));
  EXPECT_EQ(a->collision.result, HIT | KNOCKED_OUT);
}

TEST_F(ReactionTest, KnockOutCallsItsHandlerOnceInTheFirstFrameOfItsAnimation) {
  int calls = 0;
  Animator::Event handler = [&calls](Animator*) { ++calls; };
  Animator* a = enterWith({toComponent<qel::KOTransition, 3>("ko", 0.0f, handler)});
  a->collision.result = KNOCKED_OUT | GUARDED;
  // The first frame switches to "ko". The handler runs in the next frame, the first one of that
  // animation, and never again after that.
  bench.frame();
  EXPECT_EQ(a->timer.position.index, index(a, "ko"));
  EXPECT_EQ(calls, 0);
  bench.frame();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(a->collision.result, 0);
  bench.frames(20);
  EXPECT_EQ(calls, 1);
}

TEST_F(ReactionTest, KnockOutWithoutAHandlerClearsTheBits) {
  // With a null handler, the switch still happens and the bits are still cleared.
  Animator* a = enterWith({toComponent<qel::KOTransition, 3>("ko", 0.0f, nullptr)});
  a->collision.result = KNOCKED_OUT;
  bench.frames(2);
  EXPECT_EQ(a->collision.result, 0);
}

TEST_F(ReactionTest, CollisionTerminatorEndsAtAnyContactEvenAGuard) {
  Animator* a = enterWith({toComponent<qel::CollisionTerminator, 0>()});
  bench.frames(3);
  // With no contact, the animator is still in use after three frames.
  EXPECT_EQ(a->useCount, 1);
  // A guard alone, without a hit, ends it in the next frame.
  a->collision.result = GUARDED;
  bench.frame();
  EXPECT_EQ(a->useCount, 0);
}

TEST_F(ReactionTest, AdaptedRecordsStartAtTheirDefaults) {
  UpdaterFactory factory = toComponent<qel::SuperArmorTransition, 3>("ko", 0.5f, 7);
  Animator* a = bench.make(animations(table), {factory});
  (void)a;
  // The factory's record is reached through a second binding: create ran
  // once per binding and set count to 1 each time.
  Animator* b = bench.make(animations(table), {factory});
  b->enter(Vector3(0.0f, 0.0f, 0.0f));
  b->life.max = 100;
  // At count 1 the threshold is 100 - 7 × 1 = 93: 94 shrugs the hit off,
  // 93 flinches.
  b->life.value = 94;
  b->collision.result = HIT;
  bench.frame();
  EXPECT_EQ(b->timer.position.index, index(b, "stand"));
  b->life.value = 93;
  b->collision.result = HIT;
  bench.frame();
  EXPECT_EQ(b->timer.position.index, index(b, "ko"));
  EXPECT_NEAR(b->timer.position.time, 0.5, 1e-6);
}

TEST_F(ReactionTest, AMissingAnimationIsABuildErrorNamingTheTable) {
  try {
    bench.make(animations(table), {toComponent<qel::KnockbackTransition, 2>("down", 0.0f)});
    FAIL() << "no error";
  } catch (const qel::NoSuchAnimation& e) {
    // The message is the missing name, then each table name followed by a space. The names come
    // after "!" in the order knockback, ko, stand.
    EXPECT_STREQ(e.what(), "down: no such animation!knockback ko stand ");
  }
}

}  // namespace
