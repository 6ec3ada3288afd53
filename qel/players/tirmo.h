// qel.players tirmo effects: the companion spirit that follows every
// fighter of the character "tirmo", and the sparks and flash of the tirmo
// twinblade's special "fostrabellin". The spirit is built once per fighter
// and enters and leaves with it; sparks and flashes are pooled by the
// player's events and end after their animation.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"

namespace qel {

// The spirit: one unit behind its owner at the start, following it beyond
// 1.5 units, resting closer.
Animator* createGollavin(Animator* owner);
// Kind 0: the opening burst with the special's sound; any other: small
// silent sparks.
Animator* createFostrabellinSpark(int32_t kind, Animator* owner);
// The flash of the special's laser, played once where it is spawned.
Animator* createFostrabellinLaserEffect(Animator* owner);

}  // namespace qel
