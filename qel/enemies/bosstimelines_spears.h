// qel.enemies timelines of the bosses that throw and blast: pelmu's spirit
// shots, laser and great explosion with its warning tapes, pindrel's fan of
// homing knives, zorvalna's four sweeps and its spear. Each adds its rows to
// a timeline once per enemy; the rows' pools belong to the enemy they are
// bound to. pelmu's target point is made here, one per enemy, and lives as
// long as the rows that write and read it.
#pragma once

#include "qel/enemies/timelines.h"

namespace qel {

void pelmuTimeline(Timeline& t);
void pindrelTimeline(Timeline& t);
void zorvalnaTimeline(Timeline& t);

}  // namespace qel
