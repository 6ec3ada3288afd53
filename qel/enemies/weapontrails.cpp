// The weapon trails of the kinds that swing a weapon and the focus strikes
// that attack motions start.
#include "qel/enemies/enemybuilder.h"

namespace qel {

void addWeaponTrails(EnemyBuild&) {}

}  // namespace qel
