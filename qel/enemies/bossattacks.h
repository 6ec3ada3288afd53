// qel.enemies boss attack entities: the short-lived shots, beams, hammers
// and effects through which bosses attack, one factory per kind of entity
// taking its leading arguments and, last, the boss. The timelines keep
// them in pools of the boss (startFromPool), so a factory runs once per
// pooled entity and all it builds is reused at every later start. Damage
// always derives from the boss's attack value at each start; an entity
// ends by its terminator, its hit transition, its boss's animation or its
// parent's end. Nothing here allocates once the pools are full.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"

namespace qel {

// Gives an attack entity its strike's freeze, knock-back and knock-back
// angle, and the collision handler that shows its hit effect.
void setHit(Animator* a, float freeze, float knock, Animator::HandlerFactory effect,
            float angle = 0.0f);

// Frames of folmek's "attack_l" between which the hammer strikes.
inline constexpr int32_t FOLMEK_HAMMER_FRAMES[2][2] = {{7, 11}, {33, 37}};

// kovrel's laser, fixed to the boss and sweeping from angle × 45° off its
// facing to straight ahead over one second of the boss's clock.
Animator* createKovrelLaser(float angle, Animator* boss);
// A cloud of dark flames moving out from kovrel on a spiral for 5.0 s.
Animator* createKovrelFire(Animator* boss);
// darvune's music notes, flying straight ahead for 5.0 s.
Animator* createOnpu(Animator* boss);
// The pale blue sparks of garvel's laser, a visual only.
Animator* createGarvelLaserParticle(Animator* boss);

// gorvi's fountain of bullet-shaped particles, while the boss plays the
// animation it started in.
Animator* createGorviStrikeEffect(Animator* boss);
// The straight bullets of gorvi and lurbe: 10 units a second for 1.0 s or
// to the first hit, pulsing, with a trail of their own particles.
Animator* createGorviBullet(Animator* boss);
Animator* createLurbeBullet(Animator* boss);
// lurbe's (and nollo's) broad beam, one unit ahead of the boss and turning
// with it, hitting a target again every 1/8 s of its clock for 2.0 s.
Animator* createLurbeLaser(Animator* boss);

// folmek's hammer: plays the boss's "attack_l" in step with it and strikes
// twice along its trails; ends when the boss leaves the animation.
Animator* createFolmekHammer(Animator* boss);
// virlesh's ground slam, purely visual.
Animator* createVirleshTatakitsukeEffect(Animator* boss);
// A pillar falling where it is spawned; at frame 41 of its fall it starts
// its own shock wave (built with it, outside any pool).
Animator* createVirleshPlummendarFall(Animator* boss);
// A spanner thrown straight ahead, turning eight times over its 4.0 s.
Animator* createSpanner(Animator* boss);

// Nuvra's burst of rising leaves, while the boss plays the animation it
// started in.
Animator* createNuvraneStrikeEffect(Animator* boss);
// Nuvra's leaf bullet: runs at 5 units a second swinging sideways by the
// amplitude, for 2.0 s or to its first hit, then shrinks away in 0.25 s;
// a trail of leaves follows it.
Animator* createNuvraneBullet(float amplitude, Animator* boss);
// The slap effects of wolb and vaskurn, playing the boss's "attack_l" at
// its time.
Animator* createWolbastuStrikeEffect(Animator* boss);
Animator* createVaskurnStrikeEffect(Animator* boss);
// The pumpkin wolb holds during "attack_r" until frame 41, and the one it
// then rolls along the ground for 2.0 s or to its first hit.
Animator* createSkinnedWolbKabocha(Animator* boss);
Animator* createWolbKabocha(Animator* boss);
// The snowman vaskurn carries over its head along a keyed path during its
// throw and then lets fly at 10 units a second for up to 5.0 s.
Animator* createVaskurnSnowman(Animator* boss);
// The burst of blue smoke of the snowman's throw, with its sound.
Animator* createVaskurnSnowmanSmoke(Animator* boss);

}  // namespace qel
