// qel.players killer dagger: the unique dagger's own attacks. One
// KillerDaggerState per fighter, beside its dagger state, throws killer
// daggers through every live turning point and tells the attack chain
// whether a dagger hit landed inside the figure of the four points (a
// cross); it also fires the right slashes, straight and crescent, fanned
// out at the golden angle. The state is held by the player builder for the
// fighter's life; its pools hold plain pointers back to it. Also the flash
// of the right attack and the strokes of the third left attack.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/core/animator.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attack.h"

namespace qel {

struct KillerDaggerState : std::enable_shared_from_this<KillerDaggerState> {
  // The receiver of one killer dagger's hits.
  struct DaggerHitEvent {
    KillerDaggerState* state = nullptr;
    Animator* dagger = nullptr;
    void onHit(Animator* a, Animator::CollisionContext c);
  };

  DaggerState* dagger = nullptr;
  bool cross = false;  // a dagger hit inside the four turning points
  Spawner daggerSpawner;
  Spawner slashSpawner;
  uint32_t slashCount = 0;
  Spawner crescentSpawner;
  uint32_t crescentCount = 0;

  void initialize(DaggerState* d) { dagger = d; }
  // No turning point is alive.
  bool areNotTurningPoints(int32_t* state, Animator* a, Animator::Context* c);
  bool makesCross(int32_t* state, Animator* a, Animator::Context* c);
  // Sets the cross when the contact lies inside the four live points.
  void onHit(Animator* dagger, Animator::CollisionContext c);

  // The spawners, made on first use for the owner.
  Spawner throwDagger(Animator* owner);
  Spawner rattack(Animator* owner);
  Spawner rattackB(Animator* owner);

  Animator* createDagger(Animator* owner);
  Animator* createRAttack(Animator* owner);
  Animator* createRAttack2(Animator* owner);

  // Factories and predicates over this record (held by a shared pointer).
  SpawnerFactory throwDaggerFactory();
  SpawnerFactory rattackFactory();
  SpawnerFactory rattackBFactory();
  Animator::Predicate notTurningPointsPredicate();
  Animator::Predicate crossPredicate();
};

struct PlayerBuild;
// The player builder's step for "killerdagger": the state over the
// fighter's dagger state and the two conditions of the chains.
void addKillerDaggerState(PlayerBuild& build);

// The sparkling flash of the right attack.
Animator* createKillerDaggerREffect(Animator* owner);
// Stroke 0, 1 or 2 of the third left attack: a vertical ring of ribbons
// that hits once, 2/30 s after its start, and heals the player.
Animator* createKillerLTrajectory(uint32_t step, Animator* owner);

}  // namespace qel
