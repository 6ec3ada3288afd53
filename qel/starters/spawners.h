// qel.starters: the starters, functions that return a SpawnerFactory. A
// builder puts the factory into a timed event, terminator or collision
// handler; binding it to the owner prepares everything the spawner needs
// (pools, sounds, copied parameters) and the spawner, called with a starter
// pose, enters pooled animators, plays a sound or acts on the owner.
// Every binding has its own pools: two owners never share animators. The
// starter passed to a spawner is the caller's; a spawner may change it while
// it runs. Spawning allocates only when a pool grows. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "qel/core/animator.h"
#include "wux/audio/sound.h"

namespace qel {

using Spawner = Animator::Spawner;
using SpawnerFactory = Animator::SpawnerFactory;
// Builds a new, not yet entered, animator for an owner.
using AnimatorMaker = Delegate<Animator*(Animator* owner)>;

// One pool per maker; each spawn enters one animator of each pool at the
// starter, in the order of the makers. With one maker the spawner returns
// the entered animator, with more null. No maker is a build error.
SpawnerFactory startFromPool(std::span<const AnimatorMaker> makers);
inline SpawnerFactory startFromPool(std::initializer_list<AnimatorMaker> makers) {
  return startFromPool(std::span<const AnimatorMaker>(makers.begin(), makers.size()));
}

// Plays the sound at the starter's position; every owner gets the same
// spawner and so the same sound object. Returns null.
SpawnerFactory play(wux::audio::Sound sound);

// Owner actions: they ignore the starter's pose, act on the owner they were
// bound to and return it. The cursor ones need an owner with an Input;
// binding them to one without is an error naming the starter.
SpawnerFactory terminateMe();
// Faces the cursor horizontally; nothing within 0.1 units.
SpawnerFactory lookatCursor();
// Copies the cursor into *target at each spawn.
SpawnerFactory copyCursorPosition(Vector3* target);
// velocity = front × speed (z included).
SpawnerFactory addFrontImpulse(float speed);
// velocity = −front × speed.
SpawnerFactory addBackImpulse(float speed);
// Faces the cursor and lunges toward it: full speed from 1.5 units away,
// none within 1 unit; the vertical velocity becomes 0.
SpawnerFactory addStrikeImpulse(float speed);

}  // namespace qel
