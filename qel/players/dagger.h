// qel.players daggers: the thrown dagger that flies to a turning point and
// on to the aim point with its trail, the sparkling marker of a turning
// point, and the dagger's starters over them. The dagger state belongs to
// the fighter (the player builder makes it) and is shared by its starters
// and daggers; markers and daggers are pooled by those starters.
#pragma once

#include "qel/core/animator.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attack.h"

namespace qel {

// Flies at 20 units per second via the state's current turning point to
// the thrower's cursor, through what it hits; ends on the terrain or after
// 2 s. With a special-move skill a hit between 4 and 5 units of flight
// deals four times the thrower's attack.
Animator* createDaggerBullet(DaggerState* state, Animator* thrower);
// Sparkles for 8.5 s; a turning point counts while it lives.
Animator* createDaggerTurningPoint(Animator* owner);

SpawnerFactory addDaggerTurningPoint(DaggerState* state);
SpawnerFactory throwDagger(DaggerState* state);

}  // namespace qel
