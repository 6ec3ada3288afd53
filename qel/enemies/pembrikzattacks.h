// qel.enemies pembrik_z's attacks: the wide beam from its waist that stays
// on through "attack1_0" to "attack1_2" and swings during the last two, the
// thin hand beam whose hit reaches far beyond what is drawn, and the
// two-stage charge glow (also nollo's) whose first stage starts the second
// from a pool of its own. Factories as the other boss attacks: built once
// per pooled entity for an owner (it comes last), reused at every start.
// The beams take their damage from the boss at each start.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"

namespace qel {

// The waist beam: 10 units long, radius 0.8, for up to 6.0 s while the boss
// plays "attack1_0", "attack1_1" or "attack1_2"; it turns to −90° of the
// boss's facing over "attack1_1" and to +90° over "attack1_2".
Animator* createPembrikZWaistBeam(Animator* boss);
// The hand beam: drawn 10 units long, hitting 50 units ahead, for 0.25 s.
Animator* createPembrikZHandBeam(Animator* boss);
// The charge glow 0.5 in front of its owner for 1.7 s (level 0) or 1.1 s;
// level 0 starts a level-1 glow in front of itself at its frame 20. Each
// level up makes the particles larger and faster.
Animator* createPembrikZChargeEffect(int32_t level, Animator* owner);

}  // namespace qel
