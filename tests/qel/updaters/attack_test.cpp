// Attacks and defences in a real physics world: a flying sphere hits a body
// once, an explosion hits at its rate, strike samples walk back over long
// frames, guard windows absorb hits and restore the defence; and the
// damage, repeat-hit and distance rules on their own.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/combinators.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/components.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/templates.h"
#include "tests/support/behaviour_harness.h"
#include "wux/physics/world.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::Fraction;
using qel::toComponent;

// Attacks in these tests enter in the players' group and their targets in the enemies' group.
constexpr uint16_t PLAYERS = qel::CollisionGroup::players;
constexpr uint16_t ENEMIES = qel::CollisionGroup::enemies;

class AttackTest : public testing::Test {
 protected:
  BehaviourScene bench;

  // Every test gets ground first, and bodies are run for 20 to 30 frames on it before anything is
  // fired at them.
  void SetUp() override { bench.addGround(); }

  // A standing body of the given group with life 100 and no push taken.
  Animator* body(Vector3 at, uint16_t group, std::vector<UpdaterFactory> more = {},
                 std::vector<Animation> table = {{"stand", 1.0}}) {
    // The character controller is inserted first, so it runs ahead of any extra updaters the test
    // supplies.
    more.insert(more.begin(), qel::characterController(0.4f, 1.4f));
    Animator* a = bench.make(animations(std::move(table)), std::move(more), bench.input());
    a->life.max = a->life.value = 100;
    a->regist.knockbackRate = 0.0f;
    Animator::Starter s;
    s.position = at;
    s.group = group;
    // The Starter carries both the position and the collision group, so one enter call sets both.
    a->enter(&s);
    return a;
  }
  // An owner whose damage the attacks take.
  Animator* owner(int32_t damage) {
    // The owner has an input, which the dagger test uses for the cursor, and an "attack"
    // animation, which the striker test points its sample window at.
    Animator* a = bench.make(animations({{"stand", 1.0}, {"attack", 1.0}}), {}, bench.input());
    a->attack.damage = damage;
    Animator::Starter s;
    s.group = PLAYERS;
    a->enter(&s);
    return a;
  }
};

TEST_F(AttackTest, AFlyingSphereHitsABodyOnceOnItsWay) {
  // The target stands 5 units ahead along +y at the arrow's height of 0.7.
  Animator* target = body(Vector3(0.0f, 5.0f, 0.7f), ENEMIES);
  bench.frames(30);
  Animator* shooter = owner(5);
  Animator* arrow =
      bench.make(animations({{"stand", 2.0}}), {qel::arrowMotion(shooter, 10.0f, 0.0f)});
  arrow->attack.freeze = 0.0f;
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 0.7f);
  s.group = PLAYERS;
  arrow->enter(&s);
  // The arrow must fly past the target (y above 8) yet take only the owner's 5 once, 100 → 95,
  // though its sphere overlaps the body over several frames.
  bench.frames(90);
  EXPECT_GT(arrow->position.y, 8.0f);
  EXPECT_EQ(target->life.value, 95u);
}

TEST_F(AttackTest, AnExplosionOfFourHitsPerSecondLandsFourInOneSecond) {
  Animator* target = body(Vector3(0.0f, 0.0f, 0.7f), ENEMIES);
  bench.frames(30);
  Animator* source = owner(1);
  // The terminator ends the blast when its one-second "stand" runs out, which the useCount check
  // confirms; at 4 hits a second with the owner's damage 1, life falls 100 → 96.
  Animator* blast = bench.make(animations({{"stand", 1.0}}),
                               {toComponent<qel::ExplosionAttacker, 4>(2.0f, Fraction{}, 0.0f, 4u),
                                qel::terminator(std::string("stand"))},
                               nullptr, source);
  blast->attack.freeze = 0.0f;
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 0.7f);
  s.group = PLAYERS;
  blast->enter(&s);
  bench.frames(90);
  EXPECT_EQ(blast->useCount, 0);
  EXPECT_EQ(target->life.value, 96u);
}

TEST_F(AttackTest, StrikeSamplesWalkBackInSlicesAndEndWithTheOwnersAnimation) {
  // With a 0.04 s frame, one frame covers more than one 1/60 s slice, which forces the walk-back
  // into several samples.
  bench.setStep(0.04);
  Animator* striker_owner = owner(3);
  const int32_t attack = striker_owner->timer.indexOf("attack");
  struct Sample {
    double time, step;
  };
  std::vector<Sample> samples;
  qel::StrikerSource source;
  source.radius = 0.3f;
  source.animationIndex = attack;
  source.start = 0.0;
  source.end = 1.0;
  source.owner = striker_owner;
  source.sampler = [&samples](double t, double step, Vector3&, Vector3&, float&) {
    samples.push_back({t, step});
    return false;
  };
  Animator* striker = bench.make(animations({}), {toComponent<qel::Striker, 1>(&source)});
  // The parent is taken from the source's owner when the striker is built, before it enters.
  EXPECT_EQ(striker->parent, striker_owner);
  striker_owner->timer.position = {attack, 0.5};
  striker->enterWithAnimator(striker_owner);
  bench.frame();
  // The frame moves the owner from 0.5 to 0.54 s, sampled backward in slices of at most 1/60 s:
  // 0.54, 0.54 − 1/60, 0.54 − 2/60, the last step being the rest, 0.04 − 2/60 = 1/150.
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_NEAR(samples[0].time, 0.54, 1e-9);
  EXPECT_NEAR(samples[0].step, 1.0 / 60.0, 1e-12);
  EXPECT_NEAR(samples[1].time, 0.54 - 1.0 / 60.0, 1e-9);
  EXPECT_NEAR(samples[1].step, 1.0 / 60.0, 1e-12);
  EXPECT_NEAR(samples[2].time, 0.54 - 2.0 / 60.0, 1e-9);
  EXPECT_NEAR(samples[2].step, 1.0 / 150.0, 1e-9);
  // The striker copies the owner's damage of 3 unchanged.
  EXPECT_EQ(striker->attack.damage, 3);
  // The owner is knocked out of its strike: the striker ends that frame.
  striker_owner->timer.position = {striker_owner->timer.indexOf("stand"), 0.0};
  samples.clear();
  bench.frame();
  // Once the owner leaves its "attack" animation, the next frame records no samples and ends the
  // striker.
  EXPECT_TRUE(samples.empty());
  EXPECT_EQ(striker->useCount, 0);
}

TEST_F(AttackTest, ABeamHitsAlongItsWholeLengthAtTwiceTheOwnersDamage) {
  Animator* target = body(Vector3(0.0f, 4.0f, 0.7f), ENEMIES);
  bench.frames(20);
  Animator* beam =
      bench.make(animations({{"stand", 1.0}}), {qel::chargeShotMotion(5.0f, 0.3f, Fraction{2, 1})},
                 nullptr, owner(3));
  beam->attack.freeze = 0.0f;
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 0.7f);
  s.group = PLAYERS;
  beam->enter(&s);
  // Damage is set on entry as the owner's 3 times 2/1 = 6.
  EXPECT_EQ(beam->attack.damage, 6);
  bench.frames(10);
  // Ten frames leave the target 4 units away at 94: exactly one hit of 6.
  EXPECT_EQ(target->life.value, 94u);
}

TEST_F(AttackTest, AnAttackSphereFollowsItsAnimatorWithTheRadiusOfItsScale) {
  Animator* target = body(Vector3(2.0f, 0.0f, 0.7f), ENEMIES);
  bench.frames(20);
  const int before = bench.world().objectCount();
  Animator* a = bench.make(animations({{"stand", 1.0}}),
                           {pass(Updater([](int32_t, Animator* self, Context*) -> int32_t {
                             self->scale.x = 1.8f;
                             return 0;
                           }))});
  qel::sphereAttack(a);
  a->attack.freeze = 0.0f;
  a->attack.damage = 5;
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 0.7f);
  s.group = PLAYERS;
  a->enter(&s);
  // sphereAttack adds exactly one physics object on entry, and scale.x reads 0 right after entry,
  // before any frame has run the updater.
  EXPECT_EQ(bench.world().objectCount(), before + 1);
  EXPECT_EQ(a->scale.x, 0.0f);
  bench.frames(3);
  EXPECT_EQ(target->life.value, 95u);
  a->terminate();
  bench.frame();
  // Terminating and running a frame removes the sphere's physics object, so the world's count is
  // back where it started.
  EXPECT_EQ(bench.world().objectCount(), before);
}

TEST_F(AttackTest, AStrikerWithoutASourceIsABuildError) {
  EXPECT_THROW(bench.make(animations({}), {toComponent<qel::Striker, 1>(nullptr)}),
               std::invalid_argument);
  // A source whose owner is left unset is rejected at build time just like a null source.
  qel::StrikerSource orphan;
  EXPECT_THROW(bench.make(animations({}), {toComponent<qel::Striker, 1>(&orphan)}),
               std::invalid_argument);
}

TEST_F(AttackTest, AGuardWindowAbsorbsTheHitAndRestoresTheDefenceAfterwards) {
  // Restores also a defence whose rate was already 0 (the knock-back rate
  // must come back as it was).
  const struct {
    Fraction rate;
    float knockbackRate;
  } defences[] = {{Fraction{1, 1}, 1.0f}, {Fraction{0, 1}, 0.5f}};
  for (auto defence : defences) {
    Animator* guarded =
        body(Vector3(0.0f, 0.0f, 0.7f), ENEMIES, {qel::guard({{"guard", 0.2f, 0.6f}})},
             {{"stand", 1.0}, {"guard", 1.0}});
    guarded->regist.rate = defence.rate;
    guarded->regist.knockbackRate = defence.knockbackRate;
    bench.frames(30);
    // Time 0.3 lies inside the guard window of 0.2 to 0.6, so after one frame both the rate's
    // numerator and the knock-back rate are 0.
    guarded->timer.position = {guarded->timer.indexOf("guard"), 0.3};
    bench.frame();
    EXPECT_EQ(guarded->regist.rate.numerator, 0);
    EXPECT_EQ(guarded->regist.knockbackRate, 0.0f);

    Animator* blast =
        bench.make(animations({{"stand", 0.1}}),
                   {toComponent<qel::ExplosionAttacker, 4>(2.0f, Fraction{}, 0.0f, 0u),
                    qel::terminator(std::string("stand"))},
                   nullptr, owner(10));
    blast->attack.freeze = 0.0f;
    Animator::Starter s;
    s.position = Vector3(0.5f, 0.0f, 0.7f);
    s.group = PLAYERS;
    blast->enter(&s);
    bench.frame();
    // The hit sets the guarded flag but leaves life at 100 and the velocity near zero.
    EXPECT_EQ(guarded->collision.result & qel::CollisionResult::guarded,
              qel::CollisionResult::guarded);
    EXPECT_EQ(guarded->life.value, 100u);
    EXPECT_NEAR(guarded->velocity.x, 0.0f, 1e-4);
    EXPECT_NEAR(guarded->velocity.y, 0.0f, 1e-4);
    bench.frames(20);  // 0.3 + 21/60 > 0.6: out of the window
    // Both fields return to their values from before the window, including a rate that was already
    // 0 with knock-back 0.5.
    EXPECT_EQ(guarded->regist.rate, defence.rate);
    EXPECT_EQ(guarded->regist.knockbackRate, defence.knockbackRate);
    guarded->terminate();
    bench.frame();
  }
}

// ---- rules without physics ----

class DamageRuleTest : public AttackTest {};

TEST_F(DamageRuleTest, DamageFollowsTheSourceAtEveryStart) {
  Animator* source = owner(5);
  Animator* a = bench.make(animations({{"stand", 1.0}}), {});
  qel::setAttackDamage(a, Fraction{3, 2}, source);
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // The owner's 5 times 3/2 = 7.5 is truncated to 7, and the collision type becomes attack.
  EXPECT_EQ(a->attack.damage, 7);
  EXPECT_EQ(a->collision.type, qel::CollisionType::attack);
  a->terminate();
  bench.frame();
  source->attack.damage = 10;
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Damage is recomputed at each entry, so raising the source's damage to 10 gives 10 × 3/2 = 15
  // on the next start.
  EXPECT_EQ(a->attack.damage, 15);
}

TEST_F(DamageRuleTest, DamageWithoutSourceOrParentLeavesTheStartAlone) {
  Animator* a = bench.make(animations({{"stand", 1.0}}), {});
  qel::setAttackDamage(a, Fraction{3, 2}, nullptr);
  a->attack.damage = 4;
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(a->attack.damage, 4);
  // With no source and no parent, both the preset damage of 4 and the body collision type survive
  // entry.
  EXPECT_EQ(a->collision.type, qel::CollisionType::body);
}

TEST_F(DamageRuleTest, RatedDamageMultipliesTheRateFirst) {
  Animator* source = owner(10);
  Animator* a = bench.make(animations({{"stand", 1.0}}), {}, nullptr, source);
  qel::setAttackDamage(
      a,
      [](Animator*) {
        return Fraction{1, 2};
      },
      Fraction{3, 1}, nullptr);
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // With no source given, the owner passed to make supplies the 10; the rate 1/2 times 3 gives
  // 3/2, and 10 × 3/2 = 15.
  EXPECT_EQ(a->attack.damage, 15);
}

TEST_F(DamageRuleTest, MultiAttackClearsTheListWhenTheTimeCrossesASlot) {
  const struct {
    uint32_t rate;
    double timerTime, contextTime;
    bool clears;
  } table[] = {
      {4, 0.24, 0.26, true},          {4, 0.26, 0.30, false},         {1, 0.78, 0.80, false},
      {0, 0.5, 5.0, false},           {4000000000u, 0.6, 0.7, false},  // both slots saturate
      {4000000000u, 0.0, 1e-9, true},
  };
  for (auto row : table) {
    Animator* a = bench.make(animations({{"stand", 1.0}}), {qel::multiAttack(row.rate)});
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    a->timer.position.time = row.timerTime;
    a->collision.blackList.count = 2;
    Context c{row.contextTime - row.timerTime, {0, row.contextTime}};
    a->updater(0, a, &c);
    EXPECT_EQ(a->collision.blackList.count == 0, row.clears)
        << row.rate << " " << row.timerTime << " -> " << row.contextTime;
  }
  EXPECT_EQ(qel::truncateSaturated(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(qel::truncateSaturated(1e300), std::numeric_limits<int32_t>::max());
  // Truncation goes toward zero, so −1.9 becomes −1; NaN becomes 0 and values beyond the range
  // clamp to int32 max.
  EXPECT_EQ(qel::truncateSaturated(-1.9), -1);
}

TEST_F(DamageRuleTest, CriticalDistanceUsesTheInsideBandOnly) {
  Animator* source = owner(10);
  int insideCalls = 0;
  Animator::CollisionHandler inside = [&insideCalls](Animator*, Animator::CollisionContext) {
    ++insideCalls;
  };
  Animator* shot =
      bench.make(animations({{"stand", 1.0}}),
                 {toComponent<qel::CriticalDistance, 7>(5.0f, 10.0f, Fraction{1, 1}, Fraction{2, 1},
                                                        nullptr, inside, source)});
  shot->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Distance flown after each frame, and whether the band applies.
  const struct {
    float x;
    bool inside;
  } flight[] = {{4.9f, false}, {5.0f, true}, {10.0f, true}, {10.1f, false}};
  for (auto step : flight) {
    shot->position.x = step.x;
    bench.frame();
    EXPECT_EQ(shot->attack.damage, step.inside ? 20 : 10) << step.x;
    EXPECT_EQ(bool(shot->collision.handler), step.inside) << step.x;
  }
}

TEST_F(DamageRuleTest, DaggerPointsRingRoundMovingOrReenteringTheOldest) {
  qel::DaggerState state;
  for (auto& p : state.points) p = bench.make(animations({{"stand", 5.0}}), {});
  for (int i = 0; i < 4; ++i) {
    Animator::Starter s;
    s.position = Vector3(float(i), 0.0f, 0.0f);
    state.addPoint(&s);
  }
  bench.frames(3);
  // After four points the current one is still the first.
  EXPECT_EQ(state.currentPoint(), state.points[0]);
  Animator::Starter fifth;
  fifth.position = Vector3(9.0f, 0.0f, 0.0f);
  // A fifth point reuses the oldest slot: points[0] moves to (9,0,0), its timer restarts at 0 and
  // next advances to 1.
  state.addPoint(&fifth);
  EXPECT_EQ(state.points[0]->position, Vector3(9.0f, 0.0f, 0.0f));
  EXPECT_EQ(state.points[0]->timer.position.time, 0.0);
  EXPECT_EQ(state.next, 1u);
  state.points[1]->terminate();
  bench.frame();
  Animator::Starter sixth;
  sixth.position = Vector3(7.0f, 0.0f, 0.0f);
  // A slot whose animator has ended is entered again instead of moved, so its useCount is back to
  // 1.
  state.addPoint(&sixth);
  EXPECT_EQ(state.points[1]->useCount, 1);
  EXPECT_EQ(state.points[1]->position, Vector3(7.0f, 0.0f, 0.0f));
  state.current = 4;
  // An index past the four slots yields null rather than a point.
  EXPECT_EQ(state.currentPoint(), nullptr);
}

TEST_F(DamageRuleTest, ADaggerFliesByItsTurningPointToTheThrowersCursor) {
  Animator* thrower = owner(4);
  thrower->input->cursor = Vector3(10.0f, 10.0f, 0.0f);
  qel::DaggerState state;
  state.owner = thrower;
  state.points[0] = bench.make(animations({{"stand", 5.0}}), {});
  Animator::Starter at;
  at.position = Vector3(0.0f, 5.0f, 0.0f);
  state.addPoint(&at);
  Animator* dagger =
      bench.make(animations({{"stand", 1.0}}), {toComponent<qel::DaggerMotion, 2>(6.0f, &state)});
  dagger->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(3);
  EXPECT_NEAR(dagger->orientation.front.y, 1.0f, 1e-6);
  // Before the turning point the dagger flies straight at it, (0,5,0) from the origin, at the
  // given speed of 6.
  EXPECT_NEAR(dagger->velocity.y, 6.0f, 1e-5);
  thrower->input->cursor = Vector3(-50.0f, 0.0f, 0.0f);  // the target was fixed at the throw
  dagger->position = Vector3(0.0f, 5.1f, 0.0f);          // just past the point
  dagger->collision.blackList.count = 3;
  // Just past the point it turns toward the cursor fixed at the throw, (10,10,0), not the new one,
  // restarts its timer and empties its hit list.
  bench.frame();
  Vector3 expected = Vector3(10.0f, 10.0f, 0.0f) - Vector3(0.0f, 5.1f, 0.0f);
  expected.normalize();
  EXPECT_NEAR(dagger->orientation.front.x, expected.x, 1e-5);
  EXPECT_NEAR(dagger->orientation.front.y, expected.y, 1e-5);
  EXPECT_NEAR(dagger->velocity.x, 6.0f * expected.x, 1e-4);
  EXPECT_EQ(dagger->timer.position.time, 0.0);
  EXPECT_EQ(dagger->collision.blackList.count, 0u);
}

TEST_F(DamageRuleTest, InvincibilityAndFixedLife) {
  Animator* a = bench.make(animations({{"stand", 1.0}}), {qel::unsafe(), qel::lifeFix(7)});
  EXPECT_EQ(a->life.max, 7u);
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  a->regist.invincibility = 0.05f;
  a->life.value = 1;
  bench.frame();
  // lifeFix sets max life to 7 at build time, and each frame restores the value to 7.
  EXPECT_EQ(a->life.value, 7u);
  EXPECT_NEAR(a->regist.invincibility, 0.05f - 1.0f / 60.0f, 1e-6);
  bench.frames(5);
  // Invincibility drops by one frame step each frame and stops at 0: 0.05 − 6/60 would be
  // negative.
  EXPECT_EQ(a->regist.invincibility, 0.0f);
  Animator* b = bench.make(animations({{"stand", 1.0}}), {qel::tosafe()});
  b->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frame();
  // tosafe sets invincibility to 1.0 after a frame.
  EXPECT_EQ(b->regist.invincibility, 1.0f);
}

TEST_F(DamageRuleTest, AnExplosionWithARateTakesItsDefaultsOtherwise) {
  Animator* source = owner(12);
  auto withRate = toComponent<qel::ExplosionAttacker, 5>(1.0f, Fraction{1, 1}, 0.0f, 0u,
                                                         qel::FractionOf([](Animator*) {
                                                           return Fraction{1, 3};
                                                         }));
  auto without = toComponent<qel::ExplosionAttacker, 4>(1.0f, Fraction{1, 1}, 0.0f, 0u);
  Animator* a = bench.make(animations({{"stand", 1.0}}), {withRate}, nullptr, source);
  Animator* b = bench.make(animations({{"stand", 1.0}}), {without}, nullptr, source);
  a->enter(Vector3(0.0f, 0.0f, 30.0f));
  b->enter(Vector3(0.0f, 0.0f, 30.0f));
  EXPECT_EQ(a->attack.damage, 4);
  // The rate function gives 12 × 1/3 = 4; without it the 1/1 multiplier keeps the owner's 12.
  EXPECT_EQ(b->attack.damage, 12);
}

}  // namespace
