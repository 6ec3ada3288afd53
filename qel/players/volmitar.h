// qel.players volmitar: the left shot that flies to the cursor and bursts
// into a damaging ring, the right beam that turns with its shooter, their
// muzzle effects and charge glows, the star bullet of the unique "mini",
// and the volmitar's starters over them. Every maker takes the shooter and
// builds one new animator (not entered) in its scene; the starters pool
// them per shooter. Glows and the beam end with the shooter's animation.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"
#include "qel/starters/effects.h"
#include "qel/starters/spawners.h"

namespace qel {

// The muzzle flash of the left shot: the light-hit billboard and sound.
SkinnedBillboardSource volmitarLEffectSource();

// Flies to the shooter's cursor at 10 units per second, then bursts.
Animator* createVolmitarL(Animator* shooter);
// A ring of radius 2 hitting up to 8 times per second for half the
// shooter's attack, with its billboard and sound.
Animator* createVolmitarLExplosion(Animator* shooter);
Animator* createVolmitarLEffect(Animator* shooter);
// A 10-unit beam of radius 1 held 0.82 units ahead of the shooter for up
// to 1.33 s, at the shooter's attack (tripled by the special-move skills).
Animator* createVolmitarR(Animator* shooter);
Animator* createVolmitarREffect(Animator* shooter);
// The glows of a charge; a level outside 0..2 (left) or 0..1 (right) is
// refused with std::invalid_argument.
Animator* createVolmitarLChargeEffect(Animator* shooter, int32_t level);
Animator* createVolmitarRChargeEffect(Animator* shooter, int32_t level);
// The "mini" star: flies 2 s at 5 units per second through what it hits,
// then shrinks for 0.25 s; its sparkling trail restarts and ends with it.
Animator* createStarBullet(Animator* shooter);

SpawnerFactory shotVolmitarL();
SpawnerFactory shotVolmitarR();
SpawnerFactory addVolmitarLChargeEffect();
SpawnerFactory addVolmitarRChargeEffect();

}  // namespace qel
