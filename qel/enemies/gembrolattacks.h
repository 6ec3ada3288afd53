// qel.enemies gembrol's and nalve's attack entities: the fire pillar with
// its two columns and the ring at its foot, the mist, the black hole with
// its gathering effect, and nalve's large effect. Factories as the other
// boss attacks: built once per pooled entity for a boss (the boss comes
// last), reused at every start; damage derives from the boss's attack at
// each start. The pillar's outer column and ring pool are built with the
// pillar and live as long as it. Nothing here allocates once pools are full.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"
#include "qel/renderers/effect.h"

namespace qel {

// The rings' radius and the reach of their attack sphere.
inline constexpr float GEMBROL_RING_RADIUS = 3.0f;
inline constexpr float GEMBROL_RING_REACH = 2.0f;

// Column i (0 inner, 1 outer) of the fire pillar.
RendererFactory gembrolPillarRenderer(int32_t i);
// The damaging ring at a pillar's foot; its parent is the boss.
Animator* createGembrolRing(Animator* boss);
// The fire pillar: returns the inner column, which starts the outer column
// at each start and, one frame later, a ring from its own pool.
Animator* createGembrolHibashira(Animator* boss);
// The mist on the boss, while the boss plays the animation it started in.
Animator* createGembrolMist(Animator* boss);
// The black hole: rides the boss's "attack4" throw, flies, hovers hitting
// with its sphere and rocks, then ends at the end of its "run".
Animator* createGembrolBH(Animator* boss);
// The gathering effect a black hole starts where it stops.
Animator* createGembrolShuchu(Animator* hole);
// Nalve's effect "attack<k>" facing away from the boss, in step with it.
Animator* createNalveEffect(int32_t k, Animator* boss);

}  // namespace qel
