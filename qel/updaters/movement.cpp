/*
 * Implements the movement updaters as step functions curried with their parameters. Shared
 * factories wrap one updater with pass; binding functions build a per-animator record and return a
 * step curried with it. Steps read the Input's cursor and buttons and the timer, then change
 * velocity, position and orientation. The character body links the animator and a physics
 * controller through motionSetter and the enter and leave events.
 */
#include "qel/updaters/movement.h"

#include <cmath>
#include <limits>
#include <memory>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/pool.h"
#include "qel/core/units.h"
#include "qel/updaters/motionsteps.h"
#include "wux/physics/charactercontroller.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

using wux::base::curry;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;

namespace {

using motion::brake;
using motion::face;

// A turn of at most 2π × dt radians: half a turn per second each way.
void turnWithin(Animator* a, const Vector3& d, double dt) { motion::turnToward(a, d, dt * PI_F); }

bool anyActionHeld(const Input* in) {
  return in->buttons[Input::attack] || in->buttons[Input::special] || in->buttons[Input::evade];
}

// k is speed·100/14 (see run). For example, speed 1.4 gives k 10, and a cursor 1.25 away gives a
// target speed of 0.5·10 = 5, approached at 20 per second. Holding attack, special or evade makes
// the target zero, so the runner slows to a stop.
int32_t runStep(float k, int32_t, Animator* a, Context* c) {
  Vector3 t(0.0f, 0.0f, 0.0f);
  if (!anyActionHeld(a->input)) {
    Vector3 v = a->input->cursor - a->position;
    v.z = 0.0f;
    float d = v.length();
    if (d > 0.0f) t = v / d * float(distance2velocity(d) * k);
  }
  // The vertical velocity is left to whatever else sets it.
  t.z = a->velocity.z;
  a->velocity.moveTo(t, float(2.0 * k * c->dt));
  Vector3 h = a->velocity;
  h.z = 0.0f;
  // Below a horizontal speed of 0.1 the facing is kept.
  if (h.square() >= 0.01f) {
    h.normalize();
    turnWithin(a, h, c->dt);
  }
  return 0;
}

int32_t runAnimationStep(float k, int32_t, Animator* a, Context* c) {
  if (c->position.index == a->timer.position.index)
    c->position.time += std::sqrt(a->squareDeltaPosition()) / k - c->dt;
  return 0;
}

int32_t strikeStep(float speed, int32_t, Animator* a, Context* c) {
  // Frames after the start only brake. The lunge is set once when the animation starts, and not at
  // all when the cursor is under 0.1 away.
  if (!a->timer.changed) {
    brake(a, 10.0, c->dt);
    return 0;
  }
  Vector3 v = a->input->cursor - a->position;
  v.z = 0.0f;
  float d = v.length();
  if (d >= 0.1f) {
    Vector3 u = v / d;
    face(a, u);
    a->velocity = u * float(speed * distance2velocity(d));
    a->velocity.z = 0.0f;
  }
  return 0;
}

int32_t shotStep(float time, int32_t, Animator* a, Context* c) {
  if (a->timer.position.time < time) face(a, horizontalDirection(a, a->input->cursor));
  brake(a, 10.0, c->dt);
  return 0;
}

int32_t avoidStep(float k, int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    face(a, horizontalDirection(a, a->input->cursor));
    // At the start the animator gets half a second of invincibility and a push of 6.25 along its
    // new facing. Braking waits for the last quarter of the animation and a height under 0.75.
    a->regist.invincibility = 0.5f;
    a->velocity = a->orientation.front * 6.25f;
  } else if (a->timer.progress() >= 0.75 && a->position.z < 0.75f) {
    brake(a, k, c->dt);
  }
  return 0;
}

Updater bindAvoid(Animator* a) {
  // k scales with the animation: a length of 0.5 gives a braking rate of 50.
  const float k = float(25.0 / a->timer.length(a->timer.position.index));
  return curry(&avoidStep, k);
}

// Faces back along the horizontal push; brakes once brakeNow says so.
void reactToPush(Animator* a, bool brakeNow, double dt) {
  Vector3 v = a->velocity;
  v.z = 0.0f;
  // With no horizontal velocity, neither turning nor braking happens.
  if (v.isZero()) return;
  v.invert();
  v.normalize();
  face(a, v);
  if (brakeNow) brake(a, 10.0, dt);
}

int32_t knockbackStep(int32_t, Animator* a, Context* c) {
  reactToPush(a, a->timer.progress() >= 0.5, c->dt);
  return 0;
}

int32_t koStep(double time, int32_t, Animator* a, Context* c) {
  reactToPush(a, c->position.time >= time, c->dt);
  return 0;
}

int32_t brakeStep(float rate, int32_t, Animator* a, Context* c) {
  brake(a, rate, c->dt);
  return 0;
}

int32_t moveToStep(Vector3* target, Animator::Spawner& spawner, float speed, int32_t, Animator* a,
                   Context* c) {
  // Returns 1 every frame. On arrival the animator ends and runs the spawner.
  if (a->position.moveTo(*target, float(speed * c->dt))) {
    a->terminate();
    a->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), spawner);
  }
  return 1;
}

struct CursorShot {
  Animator::Spawner spawner;
  Vector3 target{0.0f, 0.0f, 0.0f};
};

int32_t cursorShotStep(CursorShot* s, int32_t state, Animator* a, Context* c) {
  // The cursor is taken only in state 0. Returning 1 afterwards keeps the target fixed for the
  // rest of the flight, flown at 10 units a second.
  if (state == 0) s->target = a->input->cursor;
  if (a->position.moveTo(s->target, float(10.0 * c->dt))) {
    a->terminate();
    a->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), s->spawner);
  }
  return 1;
}

Updater bindCursorShot(Animator* owner, ShotMaker maker, Animator* a) {
  // The shot steers by its owner's input, and the animator it spawns is built by maker for the
  // owner.
  a->input = owner->input;
  auto s = std::make_shared<CursorShot>();
  s->spawner = boundPool(*owner, curry(maker, owner));
  return curry(&cursorShotStep, s);
}

struct Body {
  std::unique_ptr<wux::physics::CharacterController> controller;
};

void setBodyMotion(Body* b, Animator* a) {
  b->controller->setPosition(a->position);
  b->controller->setVelocity(a->velocity, float(a->scene->gameLoop->deltaTime()));
}

void enterBody(Body* b, Animator* a) {
  // Collides with every group but its own, then places the controller at once through
  // motionSetter.
  b->controller->run(*a->world(), a->group, uint16_t(~a->group));
  a->motionSetter(a);
}

void leaveBody(Body* b, Animator*) { b->controller->stop(); }

int32_t bodyStep(Body* b, int32_t, Animator* a, Context*) {
  // The controller moves the body; position and velocity are read back from it.
  b->controller->update();
  b->controller->getPosition(a->position);
  b->controller->getVelocity(a->velocity);
  return 1;
}

Updater bindBody(float width, float height, Animator* a) {
  auto b = std::make_shared<Body>();
  b->controller = std::make_unique<wux::physics::CharacterController>(
      width, height, a->collisionContainer(), Vector3(0.0f, 0.0f, 0.0f));
  a->motionSetter = curry(&setBodyMotion, b);
  a->addEvent(curry(&enterBody, b), curry(&leaveBody, b));
  return curry(&bodyStep, b);
}

struct EnemyStrike {
  PlayerList players;
  Animator* target = nullptr;
  float budget = 0.0f;
};

int32_t enemyStrikeStep(EnemyStrike* s, int32_t state, Animator* a, Context* c) {
  // Retargets at each animation start, when there is no target, when the target's use count is 0,
  // or once the target lies a unit or more behind the facing. Each retarget grants one second of
  // turning.
  if (a->timer.changed || s->target == nullptr || s->target->useCount == 0 ||
      (s->target->position - a->position).dot(a->orientation.front) <= -1.0f) {
    s->target = nearestPlayer(s->players(), a);
    s->budget = 1.0f;
  }
  if (s->budget > 0.0f && s->target != nullptr) {
    turnWithin(a, horizontalDirection(a, s->target->position), c->dt);
    s->budget = float(double(s->budget) - c->dt);
  }
  const Vector3& f = a->orientation.front;
  // Velocity eases toward 3 along the facing at 3 per second, keeping its vertical part. Target
  // and budget are shared by every animator bound to the factory.
  a->velocity.moveTo(Vector3(3.0f * f.x, 3.0f * f.y, a->velocity.z), float(3.0 * c->dt));
  return state;
}

}  // namespace

double distance2velocity(double d) {
  if (d <= 1.0) return 0.0;
  // For example, d = 1.25 gives 0.5.
  if (d < 1.5) return (d - 1.0) / 0.5;
  return 1.0;
}

Vector3 horizontalDirection(const Animator* a, const Vector3& p) {
  Vector3 d = p - a->position;
  d.z = 0.0f;
  d.normalize();
  return d;
}

Animator* nearestPlayer(std::span<Animator* const> players, const Animator* a) {
  Animator* best = nullptr;
  float bestSquare = std::numeric_limits<float>::max();
  for (Animator* p : players) {
    float sq = (p->position - a->position).square();
    if (sq < bestSquare) {
      bestSquare = sq;
      best = p;
    }
  }
  return best;
}

UpdaterFactory run(float speed) {
  return pass(Updater(curry(&runStep, float(double(speed) * 100.0 / 14.0))));
}

UpdaterFactory runAnimation(float k) { return pass(Updater(curry(&runAnimationStep, k))); }

UpdaterFactory strikeMotion(float speed) { return pass(Updater(curry(&strikeStep, speed))); }

UpdaterFactory shotMotion(float time) { return pass(Updater(curry(&shotStep, time))); }

UpdaterFactory avoidMotion() { return curry(&bindAvoid); }

UpdaterFactory knockbackMotion() {
  return [](Animator*) -> Updater { return curry(&knockbackStep); };
}

UpdaterFactory koMotion(double time) {
  return curry([](double t, Animator*) -> Updater { return curry(&koStep, t); }, time);
}

UpdaterFactory brake(float rate) {
  // The rate is scaled by 10, so brake(1) brakes at 10 per second.
  return curry([](float r, Animator*) -> Updater { return curry(&brakeStep, r); },
               float(double(rate) * 10.0));
}

UpdaterFactory moveTo(Vector3* target, Animator::Spawner spawner, float speed) {
  return curry([](Vector3* t, Animator::Spawner& s, float v,
                  Animator*) -> Updater { return curry(&moveToStep, t, s, v); },
               target, std::move(spawner), speed);
}

UpdaterFactory cursorShotMotion(Animator* owner, ShotMaker maker) {
  return curry(&bindCursorShot, owner, maker);
}

UpdaterFactory characterController(float a, float b) { return curry(&bindBody, a, b); }

UpdaterFactory enemyStrikeMotion(PlayerList players) {
  auto s = std::make_shared<EnemyStrike>();
  s->players = std::move(players);
  return pass(Updater(curry(&enemyStrikeStep, s)));
}

}  // namespace qel
