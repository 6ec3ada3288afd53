// qel.enemies pelmu's great attack: a ball of fire resting before the boss,
// warning tapes growing on the target point, a second ball flying there and
// a large explosion whose ring hits everybody, the boss and its allies
// included (the blast takes a group no fighter has). Each factory builds one
// pooled entity with all its sub-entities; later starts re-enter them, so
// random layouts (the smoke) are drawn once per pooled explosion. The target
// point belongs to the boss's timeline; the factories only keep its address.
// Nothing here allocates once the pools are full.
#pragma once

#include "qel/core/animator.h"

namespace qel {

// The particles of a ball: k = 0 the yellow core, any other k the red outer
// part; moving for the ball that flies to the target point.
Animator::UpdaterFactory pelmuParticle(int k, bool moving);

// The ball: with no target the one resting 0.8 units before the boss on the
// boss's clock (its red part joins at frame 30, it ends itself at frame 99);
// with a target the one flying there at 3 units a second and bursting into
// an explosion owned by the boss on arrival.
Animator* createPelmuExplosionBullet(Vector3* target, Animator* boss);

// The warning mark on the ground: placed on *target at every start, it grows
// and turns half a turn over 4.0 s.
Animator* createPelmuDangerTape(Vector3* target, Animator* owner);

// The explosion: its shine (returned, with the explosion sound) starts the
// fire at frame 4 and the ring at frame 6; the fire starts the smoke. Only
// the ring hits: a sphere growing to 10 units over 2/9 s with the owner's
// attack value, once per target and start.
Animator* createPelmuExplosion(Animator* owner);

}  // namespace qel
