// qel.enemies plosso's attacks: the ring of cold breath, the ice block that
// grows in front of the boss, and the icicles that wait, spin and shoot.
// Factories as the other boss attacks: built once per pooled entity for a
// boss (the boss comes last) and reused at every start. Only the icicles
// hit; the breath and the block are visual. The block lives with the boss's
// animation; the icicles have no parent and fly on after the boss moves.
#pragma once

#include "qel/core/animator.h"

namespace qel {

// Seconds between the icicles of one volley: icicle i waits i times this.
inline constexpr float PLOSSO_ICICLE_STEP = 0.25f;

// A flat ring of 32 breath puffs spreading outward for 1.0 s.
Animator* createPlossoL(Animator* boss);
// The ice block: grows from a quarter while turning twice in 1.0 s, then
// turns slowly until the boss leaves its animation or 37/30 s pass.
Animator* createPlossoR0(Animator* boss);
// An icicle: spins where it is spawned for delay seconds (none when delay
// is not positive), then flies straight ahead at 10 units a second for
// 2.0 s or to its first hit, with the boss's attack.
Animator* createPlossoR1(float delay, Animator* boss);

}  // namespace qel
