/*
 * Attack updaters that test spheres against the world: an arc swept around the animator, a beam
 * growing forward, a sphere moving with its velocity, a single contact at an offset, and a shot
 * that speeds up. Each create sets the collision type or handlers and the attack damage. It builds
 * a tester from the animator once and curries update with the shared self. Each update then only
 * computes where to test this frame.
 */
#include "qel/updaters/sphereattackers.h"

#include <cmath>
#include <stdexcept>

#include "qel/core/combinators.h"
#include "wux/physics/shape.h"

namespace qel {

using wux::base::curry;
using wux::physics::SphereShape;
using Context = Animator::Context;
using Updater = Animator::Updater;

namespace {

Vector3 local(const Animator* a, double x, double y) {
  Vector3 r;
  // Turns an offset in the animator's x-y plane into a world point.
  a->orientation.toWorld(Vector3(float(x), float(y), 0.0f), r);
  return r + a->position;
}

}  // namespace

// ---- ring ----

Updater RingStriker::create(Animator* a, const std::shared_ptr<RingStriker>& self) {
  // With sweep 0 the step s is 0, so every theta equals now and the loop below would not end.
  if (sweep == 0.0 || !std::isfinite(sweep))
    throw std::invalid_argument("RingStriker: the sweep must be finite and not 0!");
  a->collision.type = CollisionType::attack;
  setAttackDamage(a, Fraction{}, nullptr);
  tester = a->tester(std::make_shared<SphereShape>(float(sphereRadius)), false);
  return curry(&RingStriker::update, self);
}

int32_t RingStriker::update(int32_t, Animator* a, Context* c) {
  const double t = a->timer.position.time;
  const double dt = c->dt;
  // Only while dt ≤ t < duration, so t − dt is never negative.
  if (!(t >= dt && t < duration)) return 0;
  const double now = sweep * t / duration;
  const double before = sweep * (t - dt) / duration;
  const double s = sweep / 16.0;
  // Counted, not accumulated: the last sample lands exactly on the
  // previous frame's angle when the step is a whole number of segments.
  for (int32_t k = 0;; ++k) {
    const double theta = now - double(k) * s;
    // Stops once theta leaves the span from before to now. Example: with sweep 2π, duration 1, dt
    // 0.1 and t 0.5, now is π, before is 0.8π and s is π/8. The segments 0.875π to π and 0.75π to
    // 0.875π are tested, then theta 0.75π breaks the loop.
    if (!((now - theta) * (before - theta) <= 0.0)) break;
    tester(local(a, radius * std::cos(theta - s), radius * std::sin(theta - s)),
           local(a, radius * std::cos(theta), radius * std::sin(theta)));
  }
  return 0;
}

// ---- wind ----

Updater WindStriker::create(Animator* a, const std::shared_ptr<WindStriker>& self) {
  a->collision.type = CollisionType::attack;
  setAttackDamage(a, Fraction{}, nullptr);
  tester = a->tester(std::make_shared<SphereShape>(float(radius)), false);
  return curry(&WindStriker::update, self);
}

int32_t WindStriker::update(int32_t, Animator* a, Context*) {
  const double t = a->timer.position.time;
  // Testing stops growTime before the end. The reach grows linearly, so reach 3 with growTime 0.2
  // gives 1.5 at t 0.1.
  if (a->timer.length(a->timer.position.index) <= t + growTime) return 0;
  const double g = t >= growTime ? reach : reach * t / growTime;
  tester(a->position, a->position + a->orientation.front * float(g));
  return 0;
}

// ---- moving sphere ----

Updater MovingSphereAttacker::create(Animator* a,
                                     const std::shared_ptr<MovingSphereAttacker>& self) {
  setAttackDamage(a, damage, nullptr);
  a->collision.type = CollisionType::attack;
  tester = a->tester(std::make_shared<SphereShape>(radius), true);
  return curry(&MovingSphereAttacker::update, self);
}

int32_t MovingSphereAttacker::update(int32_t, Animator* a, Context* c) {
  // The segment is tested before the move, so the path the sphere covers this frame is checked.
  const Vector3 next = a->position + a->velocity * float(c->dt);
  tester(a->position, next);
  a->position = next;
  return 0;
}

// ---- contact at an offset ----

Updater ContactOffsetAttacker::create(Animator* a) {
  if (!shape) throw std::invalid_argument("ContactOffsetAttacker: no shape!");
  if (damageRate)
    setAttackDamage(a, damageRate, damage, nullptr);
  else
    setAttackDamage(a, damage, nullptr);
  tester = a->contactTesterOffset(shape, false);
  Updater self = curry(&ContactOffsetAttacker::update, shared_from_this());
  if (hits == 0) return self;
  return pack(self, multiAttack(hits)(a));
}

int32_t ContactOffsetAttacker::update(int32_t, Animator* a, Context*) {
  // done resets at each animation start, so the contact fires once per run, in the first frame
  // with time at or past time.
  if (a->timer.changed) done = false;
  if (!done && a->timer.position.time >= time) {
    done = true;
    tester(offset);
  }
  return 0;
}

// ---- accelerating shot ----

Updater ForwardAccelerator::create(Animator* a, const std::shared_ptr<ForwardAccelerator>& self) {
  if (!slowHandlerFactory || !fastHandlerFactory)
    throw std::invalid_argument("ForwardAccelerator: no collision handler factory!");
  handlers[0] = slowHandlerFactory(a);
  handlers[1] = fastHandlerFactory(a);
  a->collision.handler = handlers[0];
  return curry(&ForwardAccelerator::update, self);
}

int32_t ForwardAccelerator::update(int32_t, Animator* a, Context*) {
  const Animator* parent = a->parent;
  if (parent == nullptr) return 0;
  const double t = a->timer.position.time;
  // Speed and knockback grow as acceleration × t, and damage as the parent's damage × t². For
  // example, parent damage 10 at t 2 gives 40. The slow handler holds until t reaches 1.
  a->velocity = a->orientation.front * float(double(acceleration) * t);
  a->attack.damage = truncateSaturated(double(parent->attack.damage) * t * t);
  a->attack.knockback = float(double(acceleration) * t);
  a->collision.handler = handlers[t < 1.0 ? 0 : 1];
  return 0;
}

}  // namespace qel
