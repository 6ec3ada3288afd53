// qel.enemies attacks of pindrel and zorvalna: homing knives that fly past
// their target and turn back onto it, and a spear thrown to a point ahead
// of the boss that explodes where it stops, with a burst of dark red trail
// particles. The knife and the spear read the boss's own Input (shared, not
// copied), whose cursor the boss's AI keeps on its target. A pooled knife
// keeps the lock of its previous flight; each spear owns the pool of its
// explosion. Nothing here allocates once the pools are full.
#pragma once

#include "qel/core/animator.h"

namespace qel {

// pindrel's knife: 6 units a second along its facing; once the cursor lies a
// unit behind it, it turns at 180° a second back onto that point, flies
// straight for 2 s once it faces it, and looks again. Ends after 5.0 s or at
// its first hit.
Animator* createHomingKnife(Animator* boss);
// zorvalna's spear: flies at 10 units a second to the point at least 2 units
// ahead of the boss on its cursor's line; reaching it or hitting anything
// plays "end" and bursts into an explosion owned by the boss.
Animator* createBarskel(Animator* boss);
// The spear's dark red explosion.
Animator* createBarskelExplosion(Animator* boss);
// Dark red particles bursting from the throwing hand, while the boss plays
// the animation it started in.
Animator* createBarskelParticle(Animator* boss);

}  // namespace qel
