/*
 * Builds updater factories that curry a step function with one heap record made when the factory
 * is built. They cover flight along the facing, a sphere that moves its animator by the velocity
 * and sweeps each step, a spiral facing around the parent, a random wander, a cursor-led swing,
 * and a clock following another animator. bindMovingSphere and bindSynchronizer run per animator
 * and write into the record.
 */
#include "qel/updaters/templates.h"

#include <cmath>
#include <limits>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/movement.h"
#include "wux/physics/shape.h"

namespace qel {

using wux::base::curry;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;

namespace {

struct MoveForward {
  float speed = 20.0f;
};

int32_t moveForwardStep(MoveForward* s, int32_t, Animator* a, Context*) {
  a->velocity = a->orientation.front * s->speed;
  return 0;
}

struct MovingSphere {
  Animator* source = nullptr;
  float radius = 0.2f;
  float lead = 0.0f;
  bool flag = true;
  Delegate<void(Vector3 from, Vector3 to)> tester;
};

// Adds in double and rounds once to float, so a small velocity·dt step is not rounded away term by
// term.
int32_t movingSphereStep(MovingSphere* s, int32_t, Animator* a, Context* c) {
  Vector3 next(float(double(a->position.x) + double(a->velocity.x) * c->dt),
               float(double(a->position.y) + double(a->velocity.y) * c->dt),
               float(double(a->position.z) + double(a->velocity.z) * c->dt));
  // Sweeps while more than lead seconds of the animation remain: with length 2 s and lead 0.5,
  // sweeps stop from 1.5 s on. The move to next happens either way.
  if (a->timer.length(c->position.index) > c->position.time + double(s->lead))
    s->tester(a->position, next);
  a->position = next;
  return 0;
}

Updater bindMovingSphere(std::shared_ptr<MovingSphere>& s, Animator* a) {
  setAttackDamage(a, Fraction{}, s->source);
  a->collision.type = CollisionType::attack;
  // The tester lives in the shared record, so each bind replaces the last one; one factory per
  // animator keeps each step on its own tester.
  s->tester = a->tester(std::make_shared<wux::physics::SphereShape>(s->radius), s->flag);
  return curry(&movingSphereStep, s);
}

int32_t turnScrewStep(int32_t, Animator* a, Context*) {
  Vector3 d = a->position - a->parent->position;
  d.z = 0.0f;
  d.normalize();
  // 1/√2 makes the outward vector plus its clockwise perpendicular unit length: d = (1,0) gives
  // (0.707, −0.707).
  d *= 0.70710677f;
  a->orientation.lookat(d + Vector3(d.y, -d.x, 0.0f));
  return 0;
}

struct RandomWalk {
  float speed = float(5.0 / 7.0);
  Vector3 target{0.0f, 0.0f, 0.0f};
  float countdown = 0.0f;
};

int32_t randomWalkStep(RandomWalk* s, int32_t, Animator* a, Context* c) {
  // A countdown of 0 on the first step picks a target at once, then a new one every 2 s.
  if (s->countdown <= 0.0f) {
    s->countdown = 2.0f;
    const double angle = fraction() * 2.0 * PI;
    s->target = Vector3(float(s->speed * std::cos(angle)), float(s->speed * std::sin(angle)), 0.0f);
  } else {
    s->countdown = float(double(s->countdown) - c->dt);
  }
  // Copies the vertical speed into the target, so moveTo changes only the horizontal velocity.
  s->target.z = a->velocity.z;
  a->velocity.moveTo(s->target, float(double(s->speed) * 2.0 * c->dt));
  Vector3 v = a->velocity;
  v.z = 0.0f;
  // Faces the motion only above 0.1 units per second horizontally (0.01 squared), so a near-zero
  // vector is never normalized into a facing.
  if (v.x * v.x + v.y * v.y >= 0.01f) {
    v.normalize();
    a->orientation.lookat(v, float(c->dt * PI));
  }
  return 0;
}

int32_t twinbladeStep(int32_t, Animator* a, Context* c) {
  a->orientation.lookat(horizontalDirection(a, a->input->cursor), float(c->dt * PI / 2.0));
  a->velocity = a->orientation.front * 2.5f;
  return 0;
}

struct Synchronizer {
  Animator* target = nullptr;
  int32_t index = 0;
  // NaN until synchronizerEnter records the target's time.
  double startTime = std::numeric_limits<double>::quiet_NaN();
};

void synchronizerEnter(Synchronizer* s, Animator*) {
  s->index = s->target->timer.position.index;
  s->startTime = s->target->timer.position.time;
}

int32_t synchronizerStep(Synchronizer* s, int32_t, Animator* a, Context* c) {
  // Any animation change of the target ends this animator. Otherwise this animator's time becomes
  // the target's time since the start: a target at 3.2 s that started at 1.0 s gives 2.2 s.
  if (s->target->timer.position.index != s->index) {
    a->terminate();
  } else if (c->position.index == a->timer.position.index) {
    c->position.time = s->target->timer.position.time - s->startTime;
  }
  return 0;
}

Updater bindSynchronizer(std::shared_ptr<Synchronizer>& s, Animator* a) {
  a->priority = s->target->priority + 1;
  a->addEvent(curry(&synchronizerEnter, s), nullptr);
  return curry(&synchronizerStep, s);
}

}  // namespace

namespace detail {

UpdaterFactory moveForward(float speed) {
  auto s = std::make_shared<MoveForward>();
  s->speed = speed;
  return pass(Updater(curry(&moveForwardStep, s)));
}

UpdaterFactory movingSphereAttacker(Animator* source, float radius, float lead, bool flag) {
  auto s = std::make_shared<MovingSphere>();
  s->source = source;
  s->radius = radius;
  s->lead = lead;
  s->flag = flag;
  return curry(&bindMovingSphere, s);
}

}  // namespace detail

UpdaterFactory arrowMotion(Animator* owner, float speed, float lead) {
  return pack(moveForward(speed), movingSphereAttacker(owner, 0.2f, lead));
}

UpdaterFactory turnScrew() { return pass(Updater(curry(&turnScrewStep))); }

UpdaterFactory randomWalk() {
  return pass(Updater(curry(&randomWalkStep, std::make_shared<RandomWalk>())));
}

UpdaterFactory twinbladeRMotion() { return pass(Updater(curry(&twinbladeStep))); }

UpdaterFactory animationSynchronizer(Animator* target) {
  auto s = std::make_shared<Synchronizer>();
  s->target = target;
  return curry(&bindSynchronizer, s);
}

}  // namespace qel
