// qel.players ground attacks: the shock wave that runs out from a point of
// impact and the rock upheaval that shows it, started together by the
// timelines of the giant bosses and by the player fighters' own events.
// Either factory serves any owner: the owner becomes the entity's parent
// and the wave hits with the owner's attack value, taken at each start.
// The entities are pooled by their callers (startFromPool) and reused;
// neither reads the owner's input.
#pragma once

#include "qel/core/animator.h"

namespace qel {

// A wave of radius 4.0 grown over its first 0.2 s, hitting each target
// once per second of its "run" with a heavy hit.
Animator* createVirleshShockwave(Animator* owner);
// The rising rocks of the impact, purely visual.
Animator* createIwamoriagari(Animator* owner);

}  // namespace qel
