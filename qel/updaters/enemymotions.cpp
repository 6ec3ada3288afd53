/*
 * Motion components for enemies and their projectiles. Each create checks what its update needs
 * (an input or a parent) and returns update curried on its record. Most updaters set the velocity
 * rather than the position. Several compute the velocity that lands on a chosen point in one
 * frame, dividing by dt, and stop instead when dt is not positive. Some rescale their speed in
 * create. BrenvoloMotion nests an ExplosionAttacker made through toComponent. attackRun shares one
 * parameter-only updater among all animators.
 */
#include "qel/updaters/enemymotions.h"

#include <algorithm>
#include <cmath>

#include "qel/core/capacity.h"
#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/components.h"
#include "qel/updaters/motionsteps.h"

namespace qel {

using namespace motion;
using wux::base::curry;
using Updater = Animator::Updater;
using Context = Animator::Context;

namespace {

// A step whose length cannot be divided by: the motions that reach a point
// within one frame stop instead.
bool unusableStep(double dt) { return !(dt > 0.0); }

}  // namespace

// ---- RunForward ----

Updater RunForward::create(Animator*, const std::shared_ptr<RunForward>& self) {
  return curry(&RunForward::update, self);
}

int32_t RunForward::update(int32_t, Animator* a, Context* c) {
  // The third argument is 2·speed per second of dt; at speed 3 and dt 1/60 it is 0.1.
  approach(a, a->orientation.front * speed, double(speed) * 2.0 * c->dt);
  return 0;
}

// ---- BackwardMotion ----

Updater BackwardMotion::create(Animator* a, const std::shared_ptr<BackwardMotion>& self) {
  requireInput(a, "BackwardMotion");
  return curry(&BackwardMotion::update, self);
}

int32_t BackwardMotion::update(int32_t, Animator* a, Context* c) {
  if (a->timer.position.time < double(until)) {
    if (a->timer.changed) {
      // The facing is aimed at the cursor once per start, and the velocity then runs directly away
      // from it.
      Vector3 v = flatToCursor(a);
      v.normalize();
      face(a, v);
    }
    a->velocity = -a->orientation.front * speed;
  } else {
    brake(a, A, c->dt);
  }
  return 0;
}

// ---- BoomerangMotion ----

Updater BoomerangMotion::create(Animator*, const std::shared_ptr<BoomerangMotion>& self) {
  return curry(&BoomerangMotion::update, self);
}

int32_t BoomerangMotion::update(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) start = a->position;
  // The test also catches a NaN dt, since the comparison with 0 fails.
  if (unusableStep(c->dt)) {
    a->velocity = Vector3(0.0f, 0.0f, 0.0f);
    return 0;
  }
  const double u = a->timer.progress() - 0.5;
  // The offset rises and falls as a parabola over progress: 0 at the start and end, full distance
  // at 0.5, and 0.75·distance at progress 0.25 or 0.75.
  const float s = float((1.0 - 4.0 * u * u) * double(distance));
  // This is the velocity that puts the animator on the curve's point after this frame.
  a->velocity = (start + a->orientation.front * s - a->position) / float(c->dt);
  return 0;
}

// ---- WaveMotion ----

Updater WaveMotion::create(Animator*, const std::shared_ptr<WaveMotion>& self) {
  return curry(&WaveMotion::update, self);
}

int32_t WaveMotion::update(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    origin = a->position;
    time = 0.0f;
  }
  if (unusableStep(c->dt)) {
    a->velocity = Vector3(0.0f, 0.0f, 0.0f);
    return 0;
  }
  time = float(double(time) + c->dt);
  const Vector3 p = origin + a->orientation.front * (speed * time) +
                    a->orientation.right * float(double(amplitude) * std::sin(PI_F * double(time)));
  a->velocity = (p - a->position) / float(c->dt);
  return 0;
}

// ---- HomingChargeMotion ----

Updater HomingChargeMotion::create(Animator* a, const std::shared_ptr<HomingChargeMotion>& self) {
  requireInput(a, "HomingChargeMotion");
  // The builder's speed is multiplied in create, and update reads the tripled value.
  speed *= 3.0f;
  return curry(&HomingChargeMotion::update, self);
}

int32_t HomingChargeMotion::update(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    wait = 0.0f;
    a->velocity = a->orientation.front * speed;
    return 1;
  }
  Vector3 d;
  if (!homing) {
    if (wait <= 0.0f) {
      // The target must lie far enough behind before a turn starts; the
      // turn itself begins next frame.
      if (flatToCursor(a).dot(a->orientation.front) <= threshold) {
        homing = true;
        // The cursor is sampled once, when the turn starts, and the turn chases that fixed point.
        target = a->input->cursor;
      }
    } else {
      wait = float(double(wait) - c->dt);
    }
    d = a->orientation.front;
  } else {
    d = target - a->position;
    d.normalize();
    // The turn rate is PI/2 radians per second.
    turnToward(a, d, c->dt * PI_F / 2.0);
    // For unit vectors, a dot of 0.99609375 means about 5 degrees apart. After lining up, the
    // motion waits 2 s before it checks again.
    if (a->orientation.front.dot(d) >= 0.99609375f) {
      homing = false;
      wait = 2.0f;
    }
  }
  approach(a, d * speed, 2.0 * double(speed) * c->dt);
  return 1;
}

// ---- BarskelMotion ----

Updater BarskelMotion::create(Animator* a, const std::shared_ptr<BarskelMotion>& self) {
  requireParent(a->parent, "BarskelMotion");
  requireInput(a->parent, "BarskelMotion (thrower)");
  speed *= 10.0f;
  return curry(&BarskelMotion::update, self);
}

int32_t BarskelMotion::update(int32_t, Animator* a, Context*) {
  Animator* p = a->parent;
  if (a->timer.changed) {
    // k is the cursor's distance along the thrower's front, but at least 2: a cursor behind the
    // thrower still gives a goal 2 units ahead.
    const float k = std::max((p->input->cursor - p->position).dot(p->orientation.front), 2.0f);
    goal = p->position + p->orientation.front * k;
    Vector3 d = goal - a->position;
    d.normalize();
    a->velocity = d * speed;
  } else if ((goal - a->position).dot(a->orientation.front) <= 0.0f) {
    a->collision.result = CollisionResult::hit;
    a->collision.other = p;
    a->position = goal;
  }
  return 1;
}

// ---- BrenvoloMotion ----

Updater BrenvoloMotion::create(Animator* a, const std::shared_ptr<BrenvoloMotion>& self) {
  // The burst updater is built once per animator with a full fraction.
  burst = toComponent<ExplosionAttacker, 4>(R, Fraction{1, 1}, 0.0f, 1u)(a);
  return curry(&BrenvoloMotion::update, self);
}

int32_t BrenvoloMotion::update(int32_t state, Animator* a, Context* c) {
  // Before f2t(91) the insect drifts; after it, the burst runs every frame.
  if (a->timer.position.time < f2t(91)) {
    if (a->timer.changed) {
      // The drift direction is taken from the spawn facing before the fixed drawing facing
      // overwrites it, at up to 4 units per second.
      a->velocity = a->orientation.front * float(fraction() * 4.0);
      // The insect is drawn in one fixed facing.
      a->orientation.front = Vector3(0.0f, -1.0f, 0.0f);
      a->orientation.right = Vector3(-1.0f, 0.0f, 0.0f);
      a->orientation.up = Vector3(0.0f, 0.0f, 1.0f);
    } else {
      // The position is advanced here from the stored velocity.
      a->position += a->velocity * float(c->dt);
    }
  } else {
    burst(state, a, c);
  }
  return 0;
}

// ---- DammerlBulletMotion ----

Updater DammerlBulletMotion::create(Animator* a, const std::shared_ptr<DammerlBulletMotion>& self) {
  requireInput(a, "DammerlBulletMotion");
  return curry(&DammerlBulletMotion::update, self);
}

int32_t DammerlBulletMotion::update(int32_t, Animator* a, Context*) {
  if (a->timer.changed) {
    Vector3 d = a->input->cursor - a->position;
    d.normalize();
    // The bullet's facing is set only at the start of each animation.
    face(a, d);
  }
  return 0;
}

// ---- attackRun ----

namespace {

struct AttackRun {
  float speed = 0.0f;
  float turnRate = 0.0f;
};

// AttackRun holds only the two parameters and is passed by value, so one updater can serve every
// animator.
int32_t attackRunStep(AttackRun run, int32_t, Animator* a, Context* c) {
  Vector3 w = flatToCursor(a);
  w.normalize();
  approach(a, w * run.speed, double(run.speed) * 2.0 * c->dt);
  Vector3 h = a->velocity;
  h.z = 0.0f;
  h.normalize();
  // The body turns toward its horizontal velocity rather than the cursor, so it faces where it
  // actually moves.
  turnToward(a, h, double(run.turnRate) * c->dt);
  return 0;
}

// Every animator gets the one shared updater, once it is known to have an input.
Updater bindAttackRun(Updater& shared, Animator* a) {
  requireInput(a, "attackRun");
  return shared;
}

}  // namespace

Animator::UpdaterFactory attackRun(float speed, float turnRate) {
  return curry(&bindAttackRun, Updater(curry(&attackRunStep, AttackRun{speed, turnRate})));
}

}  // namespace qel
