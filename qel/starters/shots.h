// qel.starters shots: the launchers of the bow's arrows and beams, the
// volmitar's shots and charge glows and the spirit shots of enemies. Each
// starter is given the makers of what it launches (the weapon and enemy
// entities) and, bound to an owner, makes one pool per launched kind and
// the sound object; each spawn enters one animator of every pool at the
// starter and plays the sound at its position. Pools live with the owner's
// bound components and grow to the most shots of a kind in flight at once.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"
#include "qel/starters/spawners.h"
#include "wux/video/color.h"

namespace wux::system {
class Scene;
}

namespace qel {

// The two halves of the bow's charge glow (flag true, then false).
using ChargeShotMaker = Delegate<Animator*(Animator* owner, bool flag)>;
// The numbered charge glows of the volmitar.
using ChargeEffectMaker = Delegate<Animator*(Animator* owner, int32_t i)>;
// An expanding ring drawn with two numbers and two colours, in a scene.
using RingMaker = Delegate<Animator*(float a, float b, wux::video::Color c1, wux::video::Color c2,
                                     wux::system::Scene* scene)>;
// A spirit shot flying at a speed.
using SpiritShotMaker = Delegate<Animator*(float speed, Animator* owner)>;

// The colours of the volmitar's charge ring.
inline constexpr wux::video::Color CHARGE_RING_INNER = wux::video::WHITE;
inline constexpr wux::video::Color CHARGE_RING_OUTER{160, 224, 255, 255};

// An arrow, then the shot sound. Returns null.
SpawnerFactory shotArrow(AnimatorMaker createArrow);
// An arrow beam, then the charged shot sound. Returns null.
SpawnerFactory chargeShot(AnimatorMaker createArrowBeam);
// Both halves of the charge glow, then the charge sound (one sound object
// for every owner). Returns null.
SpawnerFactory chargeShotEffect(ChargeShotMaker createChargeShot);
// The left-hand shot and its muzzle effect. Returns null.
SpawnerFactory shotVolmitarL(AnimatorMaker createVolmitarL, AnimatorMaker createVolmitarLEffect);
// The right-hand beam and its particles, then the shot sound. Returns null.
SpawnerFactory shotVolmitarR(AnimatorMaker createVolmitarR, AnimatorMaker createVolmitarREffect);
// The charge sound first, then a ring and the charge glows 0, 1 and 2.
SpawnerFactory addVolmitarLChargeEffect(RingMaker createRing,
                                        ChargeEffectMaker createVolmitarLChargeEffect);
// The charge sound first, then the charge glows 0 and 1.
SpawnerFactory addVolmitarRChargeEffect(ChargeEffectMaker createVolmitarRChargeEffect);
// A spirit shot at speed, then the shot sound. Returns null.
SpawnerFactory shotOnryou(float speed, SpiritShotMaker createOnryouShot);
// A drum spirit's shot; returns it.
SpawnerFactory shotTaikoOnryou(AnimatorMaker createTaikoShot);

}  // namespace qel
