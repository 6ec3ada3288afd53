// qel.starters strikes and daggers: the melee strike, an invisible striker
// that follows its owner's animation and sweeps a sphere, and the dagger
// wielder's turning points and throws. A bound strike fills one striker
// source, makes one collision handler and one pool of strikers, shared by
// all its strikers; the animation it is tied to is the owner's at binding
// (the timed events bind with the owner's timer set to the event's
// animation). The strikers and dagger entities come from the makers given.
#pragma once

#include <cstdint>
#include <limits>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attack.h"

namespace qel {

// The parameters of one strike event, made by the weapon and enemy
// builders and the weapon-trail renderer.
struct StrikeEventSource {
  StrikerSource::Sampler sampler;
  StrikerSource::Segment segment;
  Animator::Attack attack;
  float radius = std::numeric_limits<float>::quiet_NaN();
  float start = std::numeric_limits<float>::quiet_NaN();  // seconds of the owner's animation
  float end = std::numeric_limits<float>::quiet_NaN();
  Fraction damage{1, 1};
  uint32_t hitRate = 0;                     // hits per second on one victim; 0: one hit per strike
  Animator::HandlerFactory handlerFactory;  // must be set
  Delegate<void(StrikerSource*, Animator*)> enter;  // replaces the damage set-up
};

// Builds the striker of a source with its collision handler (not entered).
using StrikerMaker = Delegate<Animator*(StrikerSource* source, Animator::CollisionHandler handler)>;
// Builds a dagger bullet flying via the state's current turning point.
using DaggerBulletMaker = Delegate<Animator*(DaggerState* state, Animator* owner)>;

// One pooled striker per spawn. A null source, or one without a handler
// factory, is a build error naming the starter.
SpawnerFactory strike(StrikeEventSource* source, StrikerMaker createStriker);

// Places the next of the four turning points at the owner's cursor (the
// starter's position is overwritten); a null state does nothing. The owner
// must have an input.
SpawnerFactory addDaggerTurningPoint(DaggerState* state, AnimatorMaker createDaggerTurningPoint);
// One dagger via each active turning point, in slot order, then one
// straight to the cursor; returns the last. A null state does nothing.
SpawnerFactory throwDagger(DaggerState* state, DaggerBulletMaker createDaggerBullet);

}  // namespace qel
