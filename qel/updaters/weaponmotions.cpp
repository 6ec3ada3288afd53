/*
 * Steers weapon and skill animators from the cursor, the parent and the animation timer. Each
 * create checks what its update needs and curries update with the shared record. The timer's
 * changed flag marks a new animation pass: most motions face the cursor then and steer or brake in
 * later frames, and WarpMotion's done and InupindrelDaggerMotion's anchor are reset at that point.
 */
#include "qel/updaters/weaponmotions.h"

#include <cmath>
#include <memory>

#include "qel/core/soundspawner.h"
#include "qel/core/units.h"
#include "qel/updaters/motionsteps.h"
#include "qel/updaters/movement.h"
#include "wux/audio/sound.h"
#include "wux/file/path.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/world.h"

namespace qel {

using namespace motion;
using wux::base::curry;
using Updater = Animator::Updater;
using Context = Animator::Context;

// ---- JumpMotion ----

Updater JumpMotion::create(Animator* a, const std::shared_ptr<JumpMotion>& self) {
  requireInput(a, "JumpMotion");
  return curry(&JumpMotion::update, self);
}

int32_t JumpMotion::update(int32_t, Animator* a, Context* c) {
  if (a->timer.position.time < double(until)) {
    // Velocity is set only in the pass's changed frame and kept until `until`; braking follows.
    if (a->timer.changed) {
      const Vector3 v = flatToCursor(a);
      const float l = v.length();
      if (l > 1.0f) face(a, v / l);
      a->velocity = a->orientation.front * speed;
    }
  } else {
    brake(a, 10.0, c->dt);
  }
  return 0;
}

// ---- KillerDaggerRMotion ----

Updater KillerDaggerRMotion::create(Animator* a, const std::shared_ptr<KillerDaggerRMotion>& self) {
  requireInput(a, "KillerDaggerRMotion");
  return curry(&KillerDaggerRMotion::update, self);
}

int32_t KillerDaggerRMotion::update(int32_t, Animator* a, Context* c) {
  const Vector3 v = flatToCursor(a);
  const float l = v.length();
  if (a->timer.changed) {
    if (l > 1.0f) face(a, v / l);
    return 0;
  }
  // Within 0.1 of the cursor it brakes instead, which also keeps the division by l below away from
  // near-zero lengths.
  if (l <= 0.1f) {
    brake(a, 10.0, c->dt);
    return 0;
  }
  const Vector3 n = v / l;
  turnToward(a, n, c->dt * PI_F);
  Vector3 w = n * float(distance2velocity(l) * V);
  w.z = a->velocity.z;  // the vertical speed is left alone
  approach(a, w, c->dt * 10.0);
  return 0;
}

// ---- WarpMotion ----

Updater WarpMotion::create(Animator* a, const std::shared_ptr<WarpMotion>& self) {
  requireInput(a, "WarpMotion");
  // Checked once at bind; the sound spawner is also made here, so frames only call it.
  if (!find) throw std::invalid_argument("WarpMotion: no finder!");
  sound = soundSpawner(std::make_shared<wux::audio::Sound>(wux::file::Path(SOUND)));
  return curry(&WarpMotion::update, self);
}

int32_t WarpMotion::update(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    done = false;
    const Vector3 v = flatToCursor(a);
    const float l = v.length();
    if (l > 1.0f) face(a, v / l);
    return 0;
  }
  if (done || !(a->timer.position.time >= double(time))) {
    brake(a, 10.0, c->dt);
    return 0;
  }
  // done is set before the search, so a pass whose cursor finds nothing still uses up its one pull
  // and brakes afterwards.
  done = true;
  Animator* target = find(a->input->cursor);
  if (target == nullptr) return 0;
  // One unit behind and one to the left of this animator, at the target's height.
  Vector3 goal;
  a->orientation.toWorld(Vector3(-1.0f, -1.0f, 0.0f), goal);
  goal += a->position;
  goal.z = target->position.z;
  wux::physics::RayResult& r = a->world()->rayTest(target->position, goal, uint16_t(1));
  if (r.hasHit()) {
    // e runs from the target to the obstacle: a hit 3 units away moves the target 2.5 units along,
    // half a unit short of it.
    const Vector3 e = r.hitPoint() - target->position;
    const float l = e.length();
    // An obstacle closer than a unit keeps the target where it is.
    if (l >= 1.0f) target->position = r.hitPoint() - e * (0.5f / l);
  } else {
    target->position = goal;
  }
  if (target->motionSetter) target->motionSetter(target);
  Animator::Starter s;
  s.position = target->position;
  sound(&s);
  return 0;
}

// ---- UdrelLMotion ----

Updater UdrelLMotion::create(Animator* a, const std::shared_ptr<UdrelLMotion>& self) {
  requireInput(a, "UdrelLMotion");
  return curry(&UdrelLMotion::update, self);
}

int32_t UdrelLMotion::update(int32_t, Animator* a, Context* c) {
  if (a->timer.position.time < f2t(60)) {
    const Vector3 v = flatToCursor(a);
    const float l = v.length();
    if (distance2velocity(l) > 0.0) {
      const Vector3 n = v / l;
      // A new pass faces the cursor at once; later frames turn toward it with dt·π/2 as the step.
      if (a->timer.changed)
        face(a, n);
      else
        turnToward(a, n, c->dt * PI_F / 2.0);
    }
    const Vector3 w = a->orientation.front * 7.142857142857143f;
    if (a->timer.changed)
      a->velocity = w;
    else
      approach(a, w, c->dt * 10.0);
  } else {
    brake(a, 10.0, c->dt);
  }
  return 0;
}

// ---- MoveForward2 ----

Updater MoveForward2::create(Animator*, const std::shared_ptr<MoveForward2>& self) {
  return curry(&MoveForward2::update, self);
}

int32_t MoveForward2::update(int32_t, Animator* a, Context* c) {
  a->position += a->orientation.front * float(speed * c->dt);
  return 0;
}

// ---- InupindrelDaggerMotion ----

Updater InupindrelDaggerMotion::create(Animator* a,
                                       const std::shared_ptr<InupindrelDaggerMotion>& self) {
  requireParent(a->parent, "InupindrelDaggerMotion");
  return curry(&InupindrelDaggerMotion::update, self);
}

int32_t InupindrelDaggerMotion::update(int32_t, Animator* a, Context*) {
  const Animator* p = a->parent;
  // anchor is an offset from the parent, set once a pass. d is measured from the parent's current
  // position plus that offset, so the anchor follows the parent but keeps the throw's direction.
  if (a->timer.changed) anchor = p->orientation.front * 4.0f;
  const Vector3 d = a->position - p->position - anchor;
  Vector3& front = a->orientation.front;
  // Turns back only when past 4 units and still heading outward. Once mirrored, the front points
  // inward, so later frames still beyond 4 units do not flip it again.
  if (d.dot(front) >= 0.0f && d.square() >= 16.0f) {
    // The front mirrored on the sphere of radius 4 around the anchor.
    Vector3 n = d;
    n.normalize();
    // With the anchor at (4,0,0) from the parent, the dagger at (8,0,0) and front (1,0,0): d =
    // (4,0,0), n = (1,0,0), so the front becomes (−1,0,0).
    face(a, front - n * (2.0f * n.dot(front)));
  }
  a->velocity = a->orientation.front * speed;
  return 0;
}

}  // namespace qel
