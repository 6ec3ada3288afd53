/*
 * Charge and doll updaters. The two charge updaters add each frame's dt to hold and write a
 * whole-number level into the Fraction the builder gave them; a timer change restarts the count at
 * level 1. DollLMotion and DollRMotion move a child animator relative to its parent. Each one
 * works out its path when the timer changes, moves the doll every frame, fires its spawner at most
 * once per start and turns the doll toward a point through face. Each create throws
 * invalid_argument for a missing field before it binds update to the shared record.
 */
#include "qel/updaters/charge.h"

#include <cmath>
#include <stdexcept>

#include "qel/core/input.h"
#include "qel/core/random.h"
#include "qel/core/units.h"

namespace qel {

using wux::base::curry;
using Context = Animator::Context;
using Updater = Animator::Updater;

namespace {

// The level is stored as n/1, so DollLMotion can test numerator == denominator to recognise level
// 1.
void setLevel(Fraction* level, int32_t n) { level->set(n, 1); }

const Vector3 ORIGIN{0.0f, 0.0f, 0.0f};
const Vector3 FORWARD{0.0f, 1.0f, 0.0f};
// Offsets passed to Animator::execute; MUZZLE lies half a unit along the same y axis that FORWARD
// names.
const Vector3 MUZZLE{0.0f, 0.5f, 0.0f};

// A doll standing on the point it faces (a right doll sent onto its own
// mark) keeps its facing: the direction to it is none, and a normalised
// zero vector would turn it, and its shot, to the world's x axis.
void face(Animator* a, const Vector3& point) {
  Vector3 d = point - a->position;
  // A square below 1e-6 means the point is closer than 0.001 units.
  if (d.square() < 1e-6f) return;
  d.normalize();
  a->orientation.lookat(d);
}

}  // namespace

// ---- greatsword ----

Updater GreatswordCharge::create(Animator*, const std::shared_ptr<GreatswordCharge>& self) {
  if (level == nullptr) throw std::invalid_argument("GreatswordCharge: no level!");
  return curry(&GreatswordCharge::update, self);
}

int32_t GreatswordCharge::update(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    setLevel(level, 1);
    hold = 0.0f;
    return 1;
  }
  hold += float(c->dt);
  // Example: a hold of 0.5 s gives 1, 1.0 s gives 2, exactly 1.8 s still gives 2, and 1.81 s gives
  // 4.
  setLevel(level, hold > 1.8f ? 4 : hold >= 1.0f ? 2 : 1);
  return 1;
}

// ---- doll ----

Updater DollLCharge::create(Animator* a, const std::shared_ptr<DollLCharge>& self) {
  if (level == nullptr) throw std::invalid_argument("DollLCharge: no level!");
  if (!effectFactory) throw std::invalid_argument("DollLCharge: no effect!");
  // The effect is bound once per animator here, and update executes it at each start.
  effect = effectFactory(a);
  return curry(&DollLCharge::update, self);
}

int32_t DollLCharge::update(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    setLevel(level, 1);
    hold = 0.0f;
    a->execute(ORIGIN, FORWARD, effect);
    return 1;
  }
  hold += float(c->dt);
  // With chargeTime left at 0, the level becomes 2 on the first frame after the start.
  setLevel(level, hold >= chargeTime ? 2 : 1);
  return 1;
}

Updater DollLMotion::create(Animator*, const std::shared_ptr<DollLMotion>& self) {
  if (!firstSpawner || !secondSpawner) throw std::invalid_argument("DollLMotion: no spawner!");
  if (level == nullptr) throw std::invalid_argument("DollLMotion: no level!");
  return curry(&DollLMotion::update, self);
}

int32_t DollLMotion::update(int32_t, Animator* a, Context*) {
  const Animator* parent = a->parent;
  // Without a parent the frame neither moves nor fires.
  if (parent == nullptr) return 0;
  const Orientation& p = parent->orientation;
  const bool tembra = unique == TEMBRA;
  if (a->timer.changed) {
    spawned = false;
    start = a->position;
    const Vector3 d = a->position - parent->position;
    if (tembra) {
      const float side = d.dot(p.right);
      // Tembra flies forward by the square of its sideways offset. Example: 1.5 units to the right
      // gives scale 2.25, an end 2.25 units ahead, a flight of f2t(8)·2.25 and a target 2·2.25+4 =
      // 8.5 units in front of the parent. A side of 0 gives a zero flight, so the doll stays put
      // and fires on its first frame.
      scale = side * side;
      end = a->position + p.front * scale;
    } else {
      scale = 1.0f;
      // The doll ends at three times its offset from the parent: standing at parent+(1,0,0), it
      // ends at parent+(3,0,0).
      end = a->position + d * 2.0f;
    }
    const float k = tembra ? 2.0f * scale + 4.0f : 4.0f;
    target = parent->position + p.front * k;
  }

  const double t = a->timer.position.time;
  const double progress = a->timer.progress();
  const double flight = f2t(8.0) * double(scale);
  if (t < flight) {
    a->position = start + (end - start) * float(t / flight);
  } else if (progress < 0.75) {
    a->position = end;
  } else {
    // Over the last quarter w falls from 1 at progress 0.75 to 0 at 1, blending from end onto the
    // parent's current position; at progress 0.875 the doll is halfway.
    const auto w = float((1.0 - progress) * 4.0);
    a->position = parent->position * (1.0f - w) + end * w;
  }
  face(a, target);

  if (!spawned && t >= f2t(12.0) * double(scale)) {
    // Level 1 (n/1 with n == 1) picks the first spawner, and any other level picks the second.
    const bool first = level->numerator == level->denominator;
    a->execute(MUZZLE, FORWARD, first ? firstSpawner : secondSpawner);
    spawned = true;
  }
  return 0;
}

Updater DollRMotion::create(Animator*, const std::shared_ptr<DollRMotion>& self) {
  if (!spawner) throw std::invalid_argument("DollRMotion: no spawner!");
  if (aim == nullptr) throw std::invalid_argument("DollRMotion: no aim!");
  return curry(&DollRMotion::update, self);
}

int32_t DollRMotion::update(int32_t, Animator* a, Context* c) {
  const Animator* parent = a->parent;
  if (parent == nullptr) return 0;
  if (a->timer.changed) {
    phase = 0;
    spawned = false;
    // When fraction() lies in [0,1], sin(angle) is not negative. The local vector then leans
    // toward the parent's front (y), so subtracting it puts sidePoint 2 units behind the parent.
    const double angle = fraction() * PI;
    Vector3 v;
    parent->orientation.toWorld(Vector3(float(std::cos(angle)), float(std::sin(angle)), 0.0f), v);
    sidePoint = parent->position - v * 2.0f;
  }
  // At 20 units per second and dt = 1/60, each frame moves at most about 0.33 units.
  const auto step = float(c->dt * double(V));
  switch (phase) {
    case 0:
      if (a->position.moveTo(sidePoint, step)) {
        phase = 1;
        // The cursor is read once, on arrival at the side point; without an input the doll goes
        // back to the parent's position.
        cursorPoint = parent->input != nullptr ? parent->input->cursor : parent->position;
      }
      break;
    case 1:
      if (a->position.moveTo(cursorPoint, step)) {
        phase = 2;
        waited = 0.0f;
      }
      break;
    case 2:
      waited += float(c->dt);
      // The shot fires once, 0.125 s after reaching the cursor point, and the return starts at 1
      // s.
      if (waited >= 0.125f) {
        if (!spawned) {
          a->execute(MUZZLE, FORWARD, spawner);
          spawned = true;
        }
        if (waited >= 1.0f) phase = 3;
      }
      break;
    default:
      // The doll chases the parent's current position and ends itself on arrival.
      if (a->position.moveTo(parent->position, step)) a->terminate();
      break;
  }
  // The double indirection lets the builder change which point is aimed at. A null inner pointer
  // skips the facing.
  if (*aim != nullptr) face(a, **aim);
  return 0;
}

}  // namespace qel
