// qel.players greatsword charge: the five particle stages of the right
// attack's charge, each with its sound. Stages 1 and 2 gather around the
// player while the button is held (stage 1 starts stage 2 after 29/30 s)
// and end with the charge animation; stages 3 to 5 are the bursts of the
// level reached on release. Each maker takes the player (stage 2: the
// animator that spawns it) and builds one new animator (not entered).
#pragma once

#include "qel/core/animator.h"

namespace qel {

Animator* createGreatswordChargeEffect(Animator* player);
Animator* createGreatswordChargeEffect2(Animator* player);
Animator* createGreatswordChargeEffect3(Animator* player);
Animator* createGreatswordChargeEffect4(Animator* player);
Animator* createGreatswordChargeEffect5(Animator* player);

}  // namespace qel
