// qel.enemies belvasho's coins with their muzzle flash and hendrel's
// summoned figure. Factories as the other boss attacks: built once per
// pooled entity for a boss (the boss comes last), reused at every start.
// The coin flies through up to four targets without hit-stop; the figure
// has no hit of its own (the boss's strikes carry the summon's damage).
#pragma once

#include "qel/core/animator.h"

namespace qel {

// A coin four times its mesh size, turning eight times over its 0.5 s at
// 20 units a second.
Animator* createBelvashoCoin(Animator* boss);
// The flash at the hand, a billboard shrinking from 4 to 0 in 0.2 s.
Animator* createBelvashoCoinEffect(Animator* boss);
// The figure on the boss's position facing the other way, in step with
// the boss's animation until the boss leaves it.
Animator* createDorventasama(Animator* boss);

}  // namespace qel
