// qel.pool: pools made at their size. A pool (`pool` in animator.h) makes a
// new animator whenever a spawn finds none of its own free, which allocates
// inside a frame. A starter that knows the most animators of its pool in use
// at once makes them when it is bound to its owner instead, so that a fight
// after its warm-up allocates nothing; the pool still grows past that size if
// it ever must. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "qel/core/animator.h"

namespace qel {

// A pool holding the animators already made (by create, not entered),
// reused oldest first; it grows with create like any other pool.
Animator::Spawner pool(std::vector<Animator*> made, Animator::Create create);

// How long a pooled animator lives once entered: the length of the
// animation it starts in (its terminator ends it there).
double lifeOf(const Animator& pooled);

// How many firings of one binding can have their animators alive at once,
// for animators that live `life` seconds. A timed event binds its spawner
// while the owner's timer stands at the event (combinators.h) and fires
// again at the soonest the event's time after its animation starts again;
// a binding made elsewhere, or by an event at an animation's start, counts
// one firing.
size_t firingsAlive(const Animator& owner, double life);

}  // namespace qel
