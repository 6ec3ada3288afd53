// qel.players gersk: the three specials of the one-hand sword "gersk". The
// fire swing is a growing blade of flame (scaled by the krando charger's
// fraction) that drops three burning rings; the dokan is a line of rising
// sparks, a small burst and an explosion crossed by two beams of which one
// hurts; four of a kind sets three copies of the player around it, flashes
// short lasers and ends in sparks and a dokan. The player's events pool
// every entity; entities with a parent end with their owner.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"
#include "qel/players/explosion.h"
#include "qel/updaters/attack.h"

namespace qel {

// damage: the charger's fraction of each swing, or empty for the plain
// third of the owner's attack.
Animator* createGerskSwingFire(FractionOf damage, Animator* owner);
Animator* createGerskSwingFireParticle(FractionOf damage, Animator* owner);
Animator* createGerskFireRing(FractionOf damage, Animator* owner);
Animator* createPreDokan(Animator* owner);
Animator* createKyu(Animator* owner);
// The record of the dokan's explosion.
const ExplosionSource& dokanSource();
Animator* createDokan(Animator* owner);
Animator* createDokanCore(bool hits, Animator* owner);
Animator* create4kGersk(uint32_t n, Animator* owner);
Animator* create4kPreDokan(Animator* owner);
Animator* create4kLaser(Animator* owner);
Animator* create4kLaserEffect(Animator* owner);

}  // namespace qel
