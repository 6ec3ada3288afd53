// qel.players death scythe: the long blade of light of the "deathscythe"
// right attack, reaching 7.5 units ahead of and behind where it is spawned
// and hitting everything along it once with the owner's full attack. The
// player's events pool it; the blade is the owner's child.
#pragma once

#include "qel/core/animator.h"

namespace qel {

Animator* createScytheRAttack(Animator* owner);

}  // namespace qel
