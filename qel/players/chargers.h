// qel.players chargers and levels: the timing charge of the one-hand sword
// uniques "krando" and "gersk" (the longer the fighter waits between
// swings, the harder the next strike lands), the counter level of the doll
// unique "sotobaff", and the healing laser of the "tirmo" twinblade's
// special. The player builder makes one record per fighter that needs it,
// for the fighter's whole life, and binds its updater, parameter setter and
// conditions; the records allocate nothing per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "qel/updaters/attack.h"

namespace qel {

struct KrandoCharger : std::enable_shared_from_this<KrandoCharger> {
  static constexpr double PARTIAL = 0.5;  // seconds of waiting below which a strike is weak
  static constexpr double FULL = 0.75;    // seconds of waiting for a full strike

  Animator::CollisionHandler chargedHandler;
  Animator::CollisionHandler plainHandler;
  float charge = 0.0f;  // seconds since the last strike
  Fraction damage;      // factor of the last strike

  // Makes the two hit handlers for the fighter, empties the charge and
  // returns the updater that lets it grow. The record must be held by a
  // shared pointer.
  Animator::Updater create(Animator* fighter);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
  // The strike's parameter setter, run at each start of a striker whose
  // parent is the fighter: damage, freeze, knock-back and handler by the
  // charge, which it empties.
  void setAttackParameter(StrikerSource* source, Animator* striker);
  Fraction getDamageFraction(Animator* a) const;

  Delegate<void(StrikerSource*, Animator*)> parameterSetter();
  FractionOf damageFraction();
};

struct SotobaLevel : std::enable_shared_from_this<SotobaLevel> {
  static constexpr float CHARGED_INVINCIBILITY = 2.0f;

  int32_t level = 0;

  // Records level 1 (and 2 s of invincibility) when the fighter is
  // invincible, else 0; always true.
  bool execute(int32_t* state, Animator* a, Animator::Context* c);
  // Level 0; always true.
  bool reset(int32_t* state, Animator* a, Animator::Context* c);

  Animator::Predicate executePredicate();
  Animator::Predicate resetPredicate();
};

struct PlayerBuild;
// The player builder's step for "gersk" and "krando": the fighter's charger,
// the updater that lets it grow and the strike setter that spends it.
void addKrandoCharger(PlayerBuild& build);

// The "tirmo" special's laser: heals its owner by a thirty-second of the
// owner's maximum life at every hit.
Animator* createFBLaser(Animator* owner);

}  // namespace qel
