/*
 * Turns the hit, guarded and knocked-out bits of collision.result into jumps to a reaction
 * animation. Each create resolves the animation name to an index once and curries update with the
 * shared self, so the fields persist between frames. A reaction takes two frames: the first
 * requests the animation through the context and saves the velocity, and the next, seeing the
 * timer's change, clears the bits.
 */
#include "qel/updaters/reaction.h"

namespace qel {

using wux::base::curry;
using Updater = Animator::Updater;
using Context = Animator::Context;

namespace {

constexpr int32_t HIT = CollisionResult::hit;
constexpr int32_t GUARDED = CollisionResult::guarded;
constexpr int32_t KNOCKED_OUT = CollisionResult::knockedOut;
constexpr int32_t HIT_AND_GUARD = HIT | GUARDED;

// True only in the frame the timer switched to index.
bool startsNow(const Animator* a, int32_t index) {
  return a->timer.position.index == index && a->timer.changed;
}

}  // namespace

Updater KnockbackTransition::create(Animator* a, const std::shared_ptr<KnockbackTransition>& self) {
  index = a->animationIndex(animation);
  start = time;
  return curry(&KnockbackTransition::update, self);
}

int32_t KnockbackTransition::update(int32_t, Animator* a, Context* c) {
  if ((a->collision.result & HIT) == 0) return 0;
  if (startsNow(a, index)) {
    // The requested animation has begun, so the bits are spent and the push saved in the frame of
    // the hit is put back.
    a->collision.result &= ~HIT_AND_GUARD;
    a->velocity = savedVelocity;
    return 0;
  }
  c->position = Animator::Timer::Position{index, start};
  savedVelocity = a->velocity;
  return 0;
}

Updater SuperArmorTransition::create(Animator* a,
                                     const std::shared_ptr<SuperArmorTransition>& self) {
  index = a->animationIndex(animation);
  start = time;
  count = 1;
  return curry(&SuperArmorTransition::update, self);
}

int32_t SuperArmorTransition::update(int32_t, Animator* a, Context* c) {
  if ((a->collision.result & HIT) == 0 || (a->collision.result & KNOCKED_OUT) != 0) return 0;
  if (startsNow(a, index)) {
    a->collision.result &= ~HIT_AND_GUARD;
    a->velocity = savedVelocity;
    return 0;
  }
  // Unsigned on purpose: once armor × count passes the maximum the
  // difference wraps and every hit flinches.
  const uint32_t threshold = a->life.max - uint32_t(armor) * uint32_t(count);
  // Example: max 100, armor 30, count 1 gives threshold 70; life 80 absorbs the hit, while life 60
  // flinches and makes count 2, so the next flinch needs life 40 or less.
  if (threshold < a->life.value) {
    a->collision.result &= ~HIT;
    return 0;
  }
  count += 1;
  c->position = Animator::Timer::Position{index, start};
  savedVelocity = a->velocity;
  return 0;
}

Updater KOTransition::create(Animator* a, const std::shared_ptr<KOTransition>& self) {
  index = a->animationIndex(animation);
  start = time;
  return curry(&KOTransition::update, self);
}

int32_t KOTransition::update(int32_t, Animator* a, Context* c) {
  if ((a->collision.result & KNOCKED_OUT) == 0) return 0;
  if (a->timer.position.index != index) {
    c->position = Animator::Timer::Position{index, start};
    return 0;
  }
  // Clearing all three bits makes this run once per knock-out.
  if (handler) handler(a);
  a->collision.result &= ~(HIT_AND_GUARD | KNOCKED_OUT);
  return 0;
}

Updater CollisionTerminator::create(Animator*, const std::shared_ptr<CollisionTerminator>& self) {
  return curry(&CollisionTerminator::update, self);
}

int32_t CollisionTerminator::update(int32_t, Animator* a, Context*) {
  // Any recorded contact ends the animator: hit, guard or knock-out.
  if (a->collision.result != 0) a->terminate();
  return 0;
}

}  // namespace qel
