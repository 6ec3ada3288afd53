// qel.players striker: the invisible animator behind every melee hit. The
// strike starter fills a striker source from a strike event and starts a
// pooled striker made here; the striker follows its owner's pose while the
// owner plays the strike's animation inside the strike's window, sweeps its
// sphere along the weapon and ends itself afterwards. Also the special-move
// bonus that triples the damage of the attacks that honour it. The source
// belongs to the strike's pool and outlives every striker made over it.
#pragma once

#include <span>
#include <string>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "qel/starters/strikes.h"
#include "qel/updaters/attack.h"

namespace qel {

// The striker of one strike (not entered): the strike component in its
// renderer slot, so it runs after the updater and sees the owner's pose of
// the same frame; repeated hits when the source asks for them; onHit as its
// collision handler; its task right after its owner's.
Animator* createStriker(StrikerSource* source, Animator::CollisionHandler onHit);

// At the first skill "hissatsu" or "drainkill", multiplies the damage's
// numerator by 3 and returns true; otherwise leaves it and returns false.
bool applyHissatsuSkill(std::span<const std::string> skills, Fraction& damage);

// The strike starter over the striker maker.
SpawnerFactory strike(StrikeEventSource* source);

}  // namespace qel
