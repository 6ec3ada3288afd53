// qel.players gembrol: the small spinning vortex with inward-spiralling
// streaks and particles shown during the gembrol twinblade's right special.
// The effect deals no damage; it and its three children, built once with
// it, start together and end together when the special is interrupted or
// after 0.3 s. The player's event pools it.
#pragma once

#include "qel/core/animator.h"

namespace qel {

Animator* createSSREffect(Animator* owner);
Animator* createSSREffect1(Animator* owner);
Animator* createSSREffect2(Animator* owner);
Animator* createSSREffect3(Animator* owner);

}  // namespace qel
