// qel.updaters, partner AI: drives a partner fighter's Input as a player
// would (cursor, attack, special, evade) from its leader and the nearest
// enemy; the fighter's own updaters do the moving. The fighter list makes
// one AI per partner, initialises it with the partner's animator and packs
// execute after the fighter's updaters. The AI keeps only its own fields
// and never moves the animator; nothing allocates per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "qel/state/equipment.h"

namespace qel {

class AI : public IUpdater, public std::enable_shared_from_this<AI> {
 public:
  enum Modes : int32_t { follow = 0, fight = 1 };
  // Attack ranges by weapon type, in the order of the equipment type
  // folders (sword, bow, volmitar, twinblade, greatsword, dagger, doll,
  // onehandsword); accessories have none.
  static constexpr double RANGES[] = {2, 20, 20, 2, 2, 20, 20, 2};

  using Leader = Delegate<Animator*()>;
  using NearestEnemy = Delegate<Animator*(Vector3)>;

  // A weapon type without a range (from a damaged save) never fights; it
  // is reported once on the standard error stream.
  AI(Equipment::Type weaponType, Leader leader, NearestEnemy nearestEnemy);

  // "stand", "run" and "avoid" must be in the animator's table (a build
  // error names the missing one); the dagger and doll names may be absent.
  // Returns this AI, shared with its owner when a shared_ptr holds it.
  std::shared_ptr<IUpdater> initialize(Animator* animator) override;
  bool putsTurningPoint(int32_t index) const;
  bool runs(int32_t index) const;
  int32_t execute(int32_t state, Animator* animator, Animator::Context* context) override;

  int32_t standIndex = 0;
  int32_t runIndex = 0;
  int32_t avoidIndex = 0;
  int32_t daggerIndex = -1;
  int32_t daggerIndex1 = -1;
  int32_t dollIndex = -1;
  int32_t dollIndex1 = -1;
  int32_t turningPoints = 0;
  bool side = false;
  Modes mode = follow;
  float stuckTimer = 0.0f;
  float windowTimer = 0.0f;
  double range = 0.0;
  Vector3 dollTarget{0.0f, 0.0f, 0.0f};
  Equipment::Type weaponType = Equipment::Type::sword;
  Leader leader;
  NearestEnemy nearestEnemy;

 private:
  bool armed_ = true;  // false for a weapon type without a range
  void fightStep(Animator* a, Animator::Context* c, Animator* enemy);
};

}  // namespace qel
