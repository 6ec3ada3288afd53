/*
 * Builds the attack and defence behaviour of animators: damage that is recomputed from a source
 * animator at each start, sweep and contact tests for beams, strikes, explosions and daggers, and
 * guard, invincibility, fixed-life and repeated-hit steps. Each component's create runs once when
 * an animator is bound: it makes shapes and testers, registers start events with addEvent and
 * returns an updater curried over a shared_ptr to the record, so the record lives as long as the
 * updater. The update methods only read fields and call testers made at binding. A Striker needs a
 * source with an owner before create, and daggers share one DaggerState between starters and
 * bullets.
 */
#include "qel/updaters/attack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace qel {

using wux::base::curry;
using wux::physics::SphereShape;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;

namespace {

constexpr CollisionType ATTACK_TYPE = CollisionType::attack;
// Longest step the strike sampler takes. A frame with dt 0.04 is sampled as 1/60, 1/60 and then
// about 0.0067.
constexpr double SLICE = 1.0 / 60.0;

// An explicit source wins; otherwise the parent is read when the event runs, not when it was
// registered.
Animator* damageSource(Animator* a, Animator* source) { return source ? source : a->parent; }

void applyDamage(Fraction f, Animator* source, Animator* a) {
  Animator* src = damageSource(a, source);
  // With neither a source nor a parent, the damage and the collision type keep their previous
  // values.
  if (src == nullptr) return;
  a->attack.damage = f.multiply(src->attack.damage);
  a->collision.type = ATTACK_TYPE;
}

void applyRatedDamage(FractionOf& rate, Fraction f, Animator* source, Animator* a) {
  Animator* src = damageSource(a, source);
  if (src == nullptr) return;
  // rate is called at every start with the source, and its fraction scales f before it is applied
  // to the source's damage.
  a->attack.damage = (rate(src) * f).multiply(src->attack.damage);
  a->collision.type = ATTACK_TYPE;
}

void takeOwnerPose(Animator* a, const Animator* owner) {
  a->orientation = owner->orientation;
  a->position = owner->position;
}

// Turns a point in the owner's local frame by the owner's orientation, then shifts it by the
// owner's position.
Vector3 ownerToWorld(const Animator* owner, const Vector3& local) {
  Vector3 w;
  owner->orientation.toWorld(local, w);
  return w + owner->position;
}

}  // namespace

// Range checks come before the cast because converting an out-of-range double to int32_t is
// undefined. For example, 3e9 gives INT32_MAX and -2.7 gives -2.
int32_t truncateSaturated(double x) {
  if (std::isnan(x)) return 0;
  if (x >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (x <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(x);
}

Animator* setAttackDamage(Animator* a, Fraction f, Animator* source) {
  // Only a start event is registered (the end handler is null), so the damage follows whatever the
  // source holds at each start; a is returned for chaining.
  a->addEvent(curry(&applyDamage, f, source), nullptr);
  return a;
}

Animator* setAttackDamage(Animator* a, FractionOf rate, Fraction f, Animator* source) {
  a->addEvent(curry(&applyRatedDamage, std::move(rate), f, source), nullptr);
  return a;
}

// ---- beam ----

namespace {

int32_t chargeShotStep(Delegate<void(Vector3, Vector3)>& tester, float length, float radius,
                       int32_t, Animator* a, Context*) {
  // A terminated beam stops testing.
  if (a->terminated) return 0;
  const Vector3& f = a->orientation.front;
  // Sweeps from radius behind to length ahead. At the origin facing +z with length 10 and radius
  // 1, the sweep runs from (0,0,-1) to (0,0,10).
  tester(a->position - f * radius, a->position + f * length);
  return 0;
}

Updater bindChargeShot(float length, float radius, Fraction damage, Animator* a) {
  a->collision.type = ATTACK_TYPE;
  setAttackDamage(a, damage, nullptr);
  auto tester = a->tester(std::make_shared<SphereShape>(radius), false);
  return curry(&chargeShotStep, std::move(tester), length, radius);
}

}  // namespace

UpdaterFactory chargeShotMotion(float length, float radius, Fraction damage) {
  return curry(&bindChargeShot, length, radius, damage);
}

// ---- striker ----

Updater Striker::create(Animator* a, const std::shared_ptr<Striker>& self) {
  // Both checks throw before anything on a is changed.
  if (source == nullptr) throw std::invalid_argument("Striker: no striker source!");
  if (source->owner == nullptr)
    throw std::invalid_argument("Striker: the striker source has no owner!");
  // Replaces the striker's timer with one one-second animation named "stand" at index 0.
  a->timer.lengths.assign(1, 1.0);
  a->timer.indices.clear();
  a->timer.indices.emplace("stand", 0);
  // With the owner as parent, update reads the owner's clock, and the damage event (null source)
  // takes its damage from the owner.
  a->parent = source->owner;
  // When enter is present, it is called with the source at each start instead of the damage
  // computation.
  if (!source->enter)
    setAttackDamage(a, source->damage, nullptr);
  else
    a->addEvent(curry([](StrikerSource* s, Animator* striker) { s->enter(s, striker); }, source),
                nullptr);
  shape = std::make_shared<SphereShape>(source->radius);
  // Exactly one tester is made: a contact tester when there is neither segment nor sampler,
  // otherwise a sweep tester. update takes the matching branch.
  if (!source->segment && !source->sampler)
    contactTester = a->contactTester(shape, false);
  else
    tester = a->tester(shape, false);
  a->collision.type = ATTACK_TYPE;
  a->attack = source->attack;
  return curry(&Striker::update, self);
}

int32_t Striker::update(int32_t, Animator* a, Context* c) {
  const Animator* owner = a->parent;
  const int32_t index = owner->timer.position.index;
  const double time = owner->timer.position.time;
  // The strike ends as soon as the owner leaves the strike animation or passes end. Before start
  // it waits without testing.
  if (index != source->animationIndex || time > source->end) {
    a->terminate();
    return 0;
  }
  if (time < source->start) return 0;
  Vector3 from, to;
  if (source->segment) {
    if (source->segment(time, c->dt, from, to)) {
      takeOwnerPose(a, owner);
      tester(ownerToWorld(owner, from), ownerToWorld(owner, to));
    }
  } else if (source->sampler) {
    // Walks backward from the current time in slices of at most SLICE, so each sweep covers a
    // short stretch of the owner's motion.
    double t = time;
    double rest = c->dt;
    while (rest > 0.0) {
      const double step = rest <= SLICE ? rest : SLICE;
      // The radius is reset for each slice; the shape takes the sampler's radius only when the
      // sampler reports a sweep.
      float r = source->radius;
      if (source->sampler(t, step, from, to, r)) {
        shape->radius(r);
        takeOwnerPose(a, owner);
        tester(ownerToWorld(owner, from), ownerToWorld(owner, to));
      }
      rest -= step;
      t -= step;
    }
  } else {
    takeOwnerPose(a, owner);
    contactTester();
  }
  return 0;
}

// ---- explosion ----

Updater ExplosionAttacker::create(Animator* a, const std::shared_ptr<ExplosionAttacker>& self) {
  if (damageRate)
    setAttackDamage(a, damageRate, damage, nullptr);
  else
    setAttackDamage(a, damage, nullptr);
  shape = std::make_shared<SphereShape>(radius);
  contactTester = a->contactTester(shape, false);
  // The explosion update is packed with a multiAttack(hits) updater built for a, so its black list
  // is cleared hits times per second of animation time.
  return pack(Updater(curry(&ExplosionAttacker::update, self)), multiAttack(hits)(a));
}

int32_t ExplosionAttacker::update(int32_t, Animator* a, Context*) {
  float r = radius;
  // growTime 0 gives the full radius at once. Otherwise the radius grows linearly and is clamped:
  // radius 4 with growTime 0.5 at time 0.25 gives 2.
  if (growTime != 0.0f)
    r = float(double(radius) * std::clamp(a->timer.position.time / double(growTime), 0.0, 1.0));
  shape->radius(r);
  contactTester();
  return 0;
}

// ---- critical distance ----

Updater CriticalDistance::create(Animator* a, const std::shared_ptr<CriticalDistance>& self) {
  a->addEvent(curry(&CriticalDistance::onEnter, self), nullptr);
  return curry(&CriticalDistance::update, self);
}

// Reset at each start, so the distance counts from the current flight only.
void CriticalDistance::onEnter(Animator*) { travelled = 0.0f; }

int32_t CriticalDistance::update(int32_t, Animator* a, Context*) {
  // Adds the length of this frame's move.
  travelled = float(double(travelled) + std::sqrt(a->squareDeltaPosition()));
  // Both bounds are inclusive. With minimum 5 and maximum 10, travelled 7 uses the inside fraction
  // and handler. Damage is recomputed every frame from owner's current damage, so owner must be
  // set.
  if (minimum <= travelled && travelled <= maximum) {
    a->attack.damage = inside.multiply(owner->attack.damage);
    a->collision.handler = insideHandler;
  } else {
    a->attack.damage = outside.multiply(owner->attack.damage);
    a->collision.handler = outsideHandler;
  }
  return 0;
}

// ---- daggers ----

Animator* DaggerState::currentPoint() const {
  if (current >= POINTS) return nullptr;
  Animator* p = points[current];
  // A slot that was never filled, or whose animator is no longer in use, yields null.
  if (p == nullptr || p->useCount == 0) return nullptr;
  return p;
}

DaggerState* DaggerState::addPoint(Animator::Starter* starter) {
  Animator* p = points[next];
  // A point still in use is moved and its clock restarted; otherwise it is entered at the starter.
  // next wraps modulo POINTS, and current is left unchanged.
  if (p->useCount != 0) {
    p->position = starter->position;
    p->timer.position.time = 0.0;
  } else {
    p->enter(starter);
  }
  next = (next + 1) % POINTS;
  return this;
}

Updater DaggerMotion::create(Animator* a, const std::shared_ptr<DaggerMotion>& self) {
  a->addEvent(curry(&DaggerMotion::onEnter, self), nullptr);
  return curry(&DaggerMotion::update, self);
}

void DaggerMotion::onEnter(Animator* a) {
  Animator* p = state->currentPoint();
  toPoint = p != nullptr;
  if (toPoint) point = p->position;
  // The final target is captured at the start, so later cursor moves do not retarget this dagger.
  finalTarget = state->owner->input->cursor;
  Vector3 d = (toPoint ? point : finalTarget) - a->position;
  d.normalize();
  a->orientation.lookat(d);
}

int32_t DaggerMotion::update(int32_t, Animator* a, Context* c) {
  // The point counts as passed once it no longer lies ahead along front (dot ≤ 0).
  if (toPoint && (point - a->position).dot(a->orientation.front) <= 0.0f) {
    toPoint = false;
    Vector3 d = finalTarget - a->position;
    d.normalize();
    a->orientation.lookat(d);
    // Restarts the animation clock for the second leg. Clearing the black list lets victims of the
    // first leg be hit again.
    c->position.time = 0.0;
    a->collision.blackList.clear();
  }
  a->velocity = a->orientation.front * speed;
  return 0;
}

// ---- guard ----

namespace {

// Guard windows are indexed by animation. The default window (start 100, end 0) can never contain
// a time, because start ≤ t < end is impossible.
struct Guard {
  struct Window {
    double start = 100.0;
    double end = 0.0;
  };
  std::vector<Window> windows;
  // Its own mark, so a defence of rate 0 is restored as well.
  bool saved = false;
  Fraction rate;
  float knockbackRate = 0.0f;
};

int32_t guardStep(Guard* g, int32_t, Animator* a, Context*) {
  const double t = a->timer.position.time;
  const int32_t i = a->timer.position.index;
  const bool inside = i >= 0 && size_t(i) < g->windows.size() && g->windows[size_t(i)].start <= t &&
                      t < g->windows[size_t(i)].end;
  if (inside) {
    // Saving only on entry keeps later frames from overwriting the stored values with the zeroed
    // ones.
    if (!g->saved) {
      g->saved = true;
      g->rate = a->regist.rate;
      g->knockbackRate = a->regist.knockbackRate;
      a->regist.rate.numerator = 0;
      a->regist.knockbackRate = 0.0f;
    }
  } else if (g->saved) {
    a->regist.rate = g->rate;
    a->regist.knockbackRate = g->knockbackRate;
    g->saved = false;
  }
  return 0;
}

Updater bindGuard(std::vector<GuardSource>& sources, Animator* a) {
  auto g = std::make_shared<Guard>();
  // One window slot per animation. Fractions become seconds: start 0.2 and end 0.5 of a 2-second
  // animation give [0.4, 1.0). A later source for the same animation overwrites an earlier one.
  g->windows.resize(a->timer.lengths.size());
  for (const GuardSource& s : sources) {
    const int32_t i = a->animationIndex(s.animation);
    const double length = a->timer.lengths[size_t(i)];
    g->windows[size_t(i)] = Guard::Window{double(s.start) * length, double(s.end) * length};
  }
  return curry(&guardStep, g);
}

int32_t tosafeStep(int32_t, Animator* a, Context*) {
  // Reset to 1 every frame, so invincibility never runs out while this updater runs.
  a->regist.invincibility = 1.0f;
  return 0;
}

int32_t unsafeStep(int32_t, Animator* a, Context* c) {
  if (a->regist.invincibility > 0.0f)
    a->regist.invincibility = float(std::max(0.0, double(a->regist.invincibility) - c->dt));
  return 0;
}

int32_t lifeFixStep(int32_t, Animator* a, Context*) {
  // Refills the life every frame, so damage never accumulates.
  a->life.fill();
  return 1;
}

Updater bindLifeFix(int32_t value, Animator* a) {
  a->life.max = uint32_t(value);
  a->life.value = uint32_t(value);
  return curry(&lifeFixStep);
}

int32_t multiAttackStep(uint32_t rate, int32_t, Animator* a, Context* c) {
  // Compares the 1/rate bucket of the coming time with that of the current time. With rate 4,
  // going from 0.24 to 0.26 moves from bucket 0 to bucket 1 and clears the list. With rate 0 both
  // buckets are 0.
  const int32_t now = truncateSaturated(c->position.time * double(rate));
  const int32_t before = truncateSaturated(a->timer.position.time * double(rate));
  if (now != before) a->collision.blackList.clear();
  return 0;
}

int32_t chargeStep(std::span<bool> flags, int32_t, Animator*, Context*) {
  // The span does not own its storage, so the caller's flags must outlive the updater.
  std::fill(flags.begin(), flags.end(), true);
  return 0;
}

struct SphereAttack {
  std::shared_ptr<SphereShape> shape;
  std::unique_ptr<wux::physics::CollisionObject> object;
};

void enterSphereAttack(SphereAttack* s, Animator* a) {
  // Each start begins at radius zero, so scale.x drives the growth from there.
  a->scale.x = 0.0f;
  s->shape->radius(0.0f);
  s->object->setPosition(a->position);
  // Enters with a mask that excludes a's own group and the neutral group.
  s->object->enter(*a->world(), a->group, uint16_t(~(a->group | CollisionGroup::neutral)));
}

void leaveSphereAttack(SphereAttack* s, Animator*) { s->object->leave(); }

void moveSphereAttack(SphereAttack* s, Animator* a) {
  s->shape->radius(a->scale.x);
  s->object->setPosition(a->position);
}

}  // namespace

UpdaterFactory guard(std::vector<GuardSource> sources) {
  return curry(&bindGuard, std::move(sources));
}

UpdaterFactory tosafe() { return pass(Updater(curry(&tosafeStep))); }

UpdaterFactory unsafe() { return pass(Updater(curry(&unsafeStep))); }

UpdaterFactory lifeFix(int32_t value) { return curry(&bindLifeFix, value); }

UpdaterFactory multiAttack(uint32_t rate) { return pass(Updater(curry(&multiAttackStep, rate))); }

UpdaterFactory charge(std::span<bool> flags) { return pass(Updater(curry(&chargeStep, flags))); }

Animator* sphereAttack(Animator* a) {
  auto s = std::make_shared<SphereAttack>();
  // The object is made once here and then entered and left on each start and end. Its radius is
  // replaced by scale.x through motionSetter.
  s->shape = std::make_shared<SphereShape>(1.0f);
  s->object = std::make_unique<wux::physics::CollisionObject>(s->shape, a->collisionContainer(),
                                                              Vector3(0.0f, 0.0f, 0.0f));
  a->collision.type = ATTACK_TYPE;
  a->addEvent(curry(&enterSphereAttack, s), curry(&leaveSphereAttack, s));
  a->motionSetter = curry(&moveSphereAttack, s);
  return a;
}

}  // namespace qel
