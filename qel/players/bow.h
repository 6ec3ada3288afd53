// qel.players bow: the arrow, the charged arrow beam and the two glows of
// the charge, and the bow's starters over them. Every maker takes the
// archer and builds one new animator (not entered) in its scene; the
// starters pool them per archer, so each shot reuses a finished one. An
// arrow never passes through what it hits; the beam hurts its whole line.
#pragma once

#include "qel/core/animator.h"
#include "qel/starters/spawners.h"

namespace qel {

// Flies 2 s at 20 units per second; ends in the frame it touches anything.
Animator* createArrow(Animator* archer);
// A 10-unit beam for 0.25 s at 2/3 of the archer's attack (tripled by the
// special-move skills), hitting a target up to 8 times per second.
Animator* createArrowBeam(Animator* archer);
// The glow held at the bow while the archer charges: the shine (which
// turns "ready" at the second stage) or the particles.
Animator* createChargeShot(Animator* archer, bool shine);

SpawnerFactory shotArrow();
SpawnerFactory chargeShot();
SpawnerFactory chargeShotEffect();

}  // namespace qel
