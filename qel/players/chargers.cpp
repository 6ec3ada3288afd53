/*
 * Holds per-fighter records that the player builder binds into updaters, strike setters and
 * predicates. KrandoCharger adds each frame's dt to its charge. When a strike starts, it reads the
 * charge to set the strike's damage, freeze, knock-back and hit effect, then empties it.
 * SotobaLevel's predicates record or clear a level from the fighter's invincibility and always
 * hold. addKrandoCharger makes the charger and its bindings. createFBLaser builds a laser whose
 * hits also heal its owner.
 */
#include "qel/players/chargers.h"

#include <cmath>
#include <numeric>

#include "qel/core/combinators.h"
#include "qel/players/effects.h"
#include "qel/players/fighter.h"
#include "qel/players/lasers.h"

namespace qel {

using wux::base::curry;

// Uses shared_from_this, so it must run on a record owned by a shared_ptr. The returned updater
// keeps the record alive.
Animator::Updater KrandoCharger::create(Animator* fighter) {
  chargedHandler = showCollisionEffect(fighter, hissatsuEffect());
  plainHandler = showCollisionEffect(fighter, hit1Effect());
  charge = 0.0f;
  return curry(&KrandoCharger::update, shared_from_this());
}

int32_t KrandoCharger::update(int32_t, Animator*, Animator::Context* c) {
  // Adds the frame's dt in double precision, so the charge counts the seconds since the last
  // strike.
  charge = float(double(charge) + c->dt);
  return 0;
}

void KrandoCharger::setAttackParameter(StrikerSource* source, Animator* striker) {
  const Animator* owner = striker->parent;
  // base is the striker's damage fraction applied to the owner's attack damage.
  const int32_t base = source->damage.multiply(owner->attack.damage);
  const double waited = double(charge);
  if (waited >= FULL) {
    striker->collision.handler = chargedHandler;
    // A full charge doubles the strike while the owner has more than 0.3 of invincibility left.
    const bool doubled = owner->regist.invincibility > 0.3f;
    damage = doubled ? Fraction{2, 1} : Fraction{1, 1};
    striker->attack.damage = damage.multiply(base);
    striker->attack.freeze = source->attack.freeze;
    striker->attack.knockback = source->attack.knockback;
  } else {
    striker->collision.handler = plainHandler;
    if (waited > PARTIAL) {
      // k rises linearly from 0 at 0.5 s to 1 at 0.75 s. Example: 0.625 s gives k = 0.5, so half
      // of base.
      const double k = (waited - PARTIAL) / (FULL - PARTIAL);
      striker->attack.damage = int32_t(k * double(base));
      // The same factor kept as a fraction over 256. At 0.625 s, n = 128 and the gcd reduces
      // 128/256 to 1/2, which equals k.
      int32_t n = int32_t((waited - PARTIAL) * 1024.0);
      int32_t d = 256;
      const int32_t g = std::gcd(n, d);
      if (g > 1) {
        n /= g;
        d /= g;
      }
      damage = Fraction{n, d};
    } else {
      // A strike after half a second or less still deals 1 damage but reports a zero fraction.
      striker->attack.damage = 1;
      damage = Fraction{0, 1};
    }
    striker->attack.freeze = source->attack.freeze / 2.0f;
    striker->attack.knockback = source->attack.knockback / 2.0f;
  }
  striker->attack.angle = source->attack.angle;
  striker->collision.type = CollisionType::attack;
  // Emptied so the next strike measures from this one.
  charge = 0.0f;
}

Fraction KrandoCharger::getDamageFraction(Animator*) const { return damage; }

Delegate<void(StrikerSource*, Animator*)> KrandoCharger::parameterSetter() {
  return curry(&KrandoCharger::setAttackParameter, shared_from_this());
}

FractionOf KrandoCharger::damageFraction() {
  return curry(
      [](std::shared_ptr<KrandoCharger>& k, Animator* a) { return k->getDamageFraction(a); },
      shared_from_this());
}

bool SotobaLevel::execute(int32_t*, Animator* a, Animator::Context*) {
  // Level 1 only while the fighter is invincible; that case also renews invincibility to 2 s.
  // Returning true means that, as part of a combined condition, it records the level without
  // blocking.
  level = a->regist.invincibility > 0.0f ? 1 : 0;
  if (level == 1) a->regist.invincibility = CHARGED_INVINCIBILITY;
  return true;
}

bool SotobaLevel::reset(int32_t*, Animator*, Animator::Context*) {
  level = 0;
  return true;
}

Animator::Predicate SotobaLevel::executePredicate() {
  return curry(&SotobaLevel::execute, shared_from_this());
}

Animator::Predicate SotobaLevel::resetPredicate() {
  return curry(&SotobaLevel::reset, shared_from_this());
}

namespace {

// Adapts create to the curried form, so the fighter is supplied later when the updater is bound.
Animator::Updater bindCharger(std::shared_ptr<KrandoCharger>& charger, Animator* fighter) {
  return charger->create(fighter);
}

}  // namespace

void addKrandoCharger(PlayerBuild& build) {
  build.charger = std::make_shared<KrandoCharger>();
  build.chargerUpdater = curry(&bindCharger, build.charger);
  build.chargerSetter = build.charger->parameterSetter();
}

namespace {

void healOwner(Animator* owner, Animator*, Animator::CollisionContext) {
  // Heals by a thirty-second of maximum life. Example: max 320 adds 10.
  owner->life.add(int32_t(owner->life.max >> 5));
}

}  // namespace

Animator* createFBLaser(Animator* owner) {
  ColorLaser record;
  record.color = BeamColor::twinblade;
  record.damage = Fraction{1, 1};
  record.range = 8.0f;
  record.radius = 0.5f;
  record.time = 0.25f;
  record.hits = 1;
  record.segments = 1;
  record.freeze = 0.2f;
  record.knock = 2.0f;
  Animator* laser = record.create(owner);
  // Joins the laser's hit handler with the heal, so one hit both applies the laser's handler and
  // heals the owner.
  laser->collision.handler = cons(laser->collision.handler, curry(&healOwner, owner));
  return laser;
}

}  // namespace qel
