// qel.players dolls: the two floating dolls the doll class fights through,
// their lasers, the target cursor of the right attack and the charge
// glows of the left, and the projectiles of the doll uniques "tembra" (a
// travelling beam with a flash) and "inupindrel" (thrown daggers). The
// player builder pools every factory here per fighter; the target cell is
// shared by the cursor (which sets it) and the right doll (which aims at
// it). An empty target cell aims at the owner's cursor point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"

namespace qel {

// The nearest enemy to a point, or null.
using EnemyFinder = Delegate<Animator*(Vector3 point)>;

Animator* createDollL(std::string_view dollMesh, Fraction* charge, std::string_view unique,
                      Animator* player);
// Level 0 uncharged, 1 charged.
Animator* createDollLLaser(uint32_t level, std::string_view unique, Animator* owner);
Animator* createDollR(std::string_view dollMesh, Vector3** target, std::string_view unique,
                      Animator* player);
Animator* createDollRLaser(Animator* owner);
Animator* createTargetCursor(Vector3** target, EnemyFinder finder, Animator* owner);
Animator* createDollLChargeEffect(double chargeTime, Animator* player);
Animator* createDollLChargeEffect2(Animator* player, Animator* spawner);

Animator* createUniqueLaser(Animator* owner);
Animator* createUniqueLaserEffect(Animator* owner);
Animator* createInupindrelDaggerL(uint32_t level, Animator* owner);
Animator* createInupindrelDaggerR(Animator* owner);

}  // namespace qel
