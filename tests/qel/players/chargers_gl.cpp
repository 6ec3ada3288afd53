// The krando timing charge on real strikers, the grave-tablet level, and
// the healing laser of the fostrabellin special.
#include <gtest/gtest.h>

#include <memory>

#include "qel/players/chargers.h"
#include "qel/players/fighter.h"
#include "qel/players/striker.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class ChargerTest : public WeaponTest {};

TEST_F(ChargerTest, TheWaitBeforeAStrikeSetsItsDamageImpactAndFraction) {
  // An attack of 100, so the striker's 1/2 fraction gives a base of 50.
  Animator* fighter = owner(100, {{"stand", 1.0}, {"attack", 1.0}});
  auto charger = std::make_shared<qel::KrandoCharger>();
  // grow is the updater that adds each frame's time to charger->charge.
  Animator::Updater grow = charger->create(fighter);
  // Handlers that tell which one a striker was given.
  int charged = 0, plain = 0;
  // The striker is handed one of these two handlers; the counters show which one.
  charger->chargedHandler = [&charged](Animator*, Animator::CollisionContext) { ++charged; };
  charger->plainHandler = [&plain](Animator*, Animator::CollisionContext) { ++plain; };
  qel::StrikerSource source;
  source.radius = 0.5f;
  source.animationIndex = fighter->animationIndex("attack");
  source.start = 0.0;
  source.end = 1.0;
  source.damage = qel::Fraction{1, 2};
  source.owner = fighter;
  source.attack.freeze = 0.5f;
  source.attack.knockback = 4.0f;
  source.attack.angle = 0.25f;
  // The charger's setter runs when the striker enters. It reads the charge to set damage, freeze
  // and knockback, and then empties the charge.
  source.enter = charger->parameterSetter();
  Animator* striker = qel::createStriker(&source, nullptr);
  fighter->timer.update({source.animationIndex, 0.0});

  // Rows compare the wait with 0.5 s and 0.75 s. A wait of 0.5 s or less gives 1 point, fraction
  // 0/1 and half the freeze and knockback. 0.625, halfway, gives 1/2 of 50 = 25. 0.75 gives the
  // full 50 and full impact. Full while invincible doubles it to 2/1 = 100.
  struct Case {
    double wait;
    float invincibility;
    int32_t damage;
    qel::Fraction fraction;
    float freeze, knockback;
  } cases[] = {
      {0.4, 0.0f, 1, {0, 1}, 0.25f, 2.0f},     // too soon: one point, half impact
      {0.5, 0.0f, 1, {0, 1}, 0.25f, 2.0f},     // exactly 0.5 s is still uncharged
      {0.625, 0.0f, 25, {1, 2}, 0.25f, 2.0f},  // half way: half the base of 50
      {0.75, 0.0f, 50, {1, 1}, 0.5f, 4.0f},    // full
      {0.75, 0.5f, 100, {2, 1}, 0.5f, 4.0f},   // full while still invincible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    // The charge grows by the frame times of the fighter's free animations.
    charger->charge = 0.0f;
    // The context's frame time is the whole wait, added in one step.
    Animator::Context context{c.wait, {}};
    grow(0, fighter, &context);
    fighter->regist.invincibility = c.invincibility;
    Animator::Starter s = pose(fighter->position);
    striker->enter(&s);
    EXPECT_EQ(striker->attack.damage, c.damage);
    EXPECT_EQ(charger->getDamageFraction(fighter), c.fraction);
    EXPECT_EQ(charger->damageFraction()(fighter), c.fraction);
    EXPECT_FLOAT_EQ(striker->attack.freeze, c.freeze);
    EXPECT_FLOAT_EQ(striker->attack.knockback, c.knockback);
    // The angle passes through unchanged at every charge.
    EXPECT_FLOAT_EQ(striker->attack.angle, 0.25f);
    EXPECT_EQ(charger->charge, 0.0f) << "every strike empties the charge";
    charged = plain = 0;
    // The handler is called directly with an empty context. Only a full charge (wait ≥ 0.75)
    // carries the charged handler.
    striker->collision.handler(striker, Animator::CollisionContext{});
    EXPECT_EQ(charged, c.wait >= 0.75 ? 1 : 0);
    EXPECT_EQ(plain, c.wait >= 0.75 ? 0 : 1);
    // The striker is ended and one frame run so that the next row enters it afresh.
    striker->terminate();
    frame();
  }
}

TEST(SotobaLevel, RecordsAChargedShotOnlyWhileInvincible) {
  qel::Animator fighter;
  auto level = std::make_shared<qel::SotobaLevel>();
  Animator::Predicate record = level->executePredicate();
  Animator::Predicate reset = level->resetPredicate();
  int32_t state = 0;
  // With no invincibility, recording still returns true but leaves the level at 0 and the
  // invincibility at 0.
  EXPECT_TRUE(record(&state, &fighter, nullptr));
  EXPECT_EQ(level->level, 0);
  EXPECT_EQ(fighter.regist.invincibility, 0.0f);
  // While any invincibility remains, recording raises the level to 1 and sets invincibility to
  // 2.0.
  fighter.regist.invincibility = 0.1f;
  EXPECT_TRUE(record(&state, &fighter, nullptr));
  EXPECT_EQ(level->level, 1);
  EXPECT_EQ(fighter.regist.invincibility, 2.0f);
  // The reset predicate returns the level to 0.
  EXPECT_TRUE(reset(&state, &fighter, nullptr));
  EXPECT_EQ(level->level, 0);
}

TEST_F(ChargerTest, TheFostrabellinLaserHealsItsOwnerAThirtySecondOfMaximumPerHit) {
  Animator* victim = target(Vector3(0.0f, 4.0f, 0.7f));
  frames(4);
  Animator* fighter = owner(10);
  // 100 of a maximum of 1000, so the heal can be seen.
  fighter->life = qel::Capacity{100, 1000};
  Animator* laser = qel::createFBLaser(fighter);
  EXPECT_EQ(laser->parent, fighter);
  Animator::Starter s = pose(fighter->position);
  laser->enter(&s);
  for (int f = 0; f < 100 && laser->useCount > 0; ++f) frame();
  // The victim takes one hit of the owner's attack of 10.
  EXPECT_EQ(victim->life.value, 990u) << "one hit of the owner's attack";
  // 1000 / 32 is 31 in integer division, so the owner ends at 131.
  EXPECT_EQ(fighter->life.value, 100u + 1000u / 32u);
}

}  // namespace

namespace {

using namespace qeltest;

TEST_F(ChargerTest, TheBuildersStepMakesTheChargerItsUpdaterAndItsStrikeSetter) {
  qel::PlayerBuild build;
  // This fills build.charger together with the updater and setter used below.
  qel::addKrandoCharger(build);
  ASSERT_NE(build.charger, nullptr);
  Animator* fighter = owner(40);
  Animator::Updater grow = build.chargerUpdater(fighter);
  // 0.8 s is past the 0.75 s full mark, so the charge holds 0.8.
  Animator::Context context{0.8, {}};
  grow(0, fighter, &context);
  EXPECT_FLOAT_EQ(build.charger->charge, 0.8f);
  qel::StrikerSource source;
  source.owner = fighter;
  source.damage = qel::Fraction{1, 2};
  Animator* striker = make(standTable(), {}, fighter);
  // The setter is applied directly: a full charge on half of an attack of 40 gives 20, and the
  // charge is emptied.
  build.chargerSetter(&source, striker);
  EXPECT_EQ(striker->attack.damage, 20) << "a full strike of half the attack";
  EXPECT_EQ(build.charger->charge, 0.0f);
}

}  // namespace
