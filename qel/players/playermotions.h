// qel.playermotions: the motion list of every player fighter: how it moves,
// turns, brakes, charges and stays invincible in each of its animations
// (lunges of the swings, aiming of the shots, the run, the evasion, the
// charge levels, knock-back and knock-out). Rows for animations a fighter
// never enters are harmless and are added for everyone; a row whose
// component comes from a hook nobody has filled is left out. The rows are
// made per fighter; their components allocate nothing per frame.
#pragma once

#include "qel/players/fighter.h"

namespace qel {

// Appends the motion rows that follow the events to b.motions; a knock-out
// ends the fighter at the end of "ko".
void addPlayerMotions(PlayerBuild& b);

}  // namespace qel
