/*
 * Implements the boss motions, which steer velocity and orientation each frame with the motion
 * steps (approach, brake, turnToward, face, flatToCursor), chosen by the animation index and by
 * the time compared against f2t marks. HendrelBikeMotion shares elapsed and turnDone between its
 * ride updater and its transition predicates. The updater accumulates elapsed during straight runs
 * and turns, resets it otherwise and sets turnDone; finishes and turnFinishes read those fields.
 * GembrolBHMotion is a child of the boss: it copies the boss's pose and clock through the throw,
 * flies forward, then hovers and tests a blast sphere and each large-enough rock of its own
 * armature. Indices, bones and testers are resolved in create.
 */
#include "qel/updaters/bossmotions.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "qel/core/units.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/motionsteps.h"
#include "wux/physics/shape.h"
#include "wux/video/armature.h"
#include "wux/video/skinningmatrixarray.h"

namespace qel {

using namespace motion;
using wux::base::curry;
using Updater = Animator::Updater;
using Context = Animator::Context;

// ---- HendrelBikeMotion ----

Updater HendrelBikeMotion::create(Animator* a) {
  // update reads a->input->cursor every frame.
  requireInput(a, "HendrelBikeMotion");
  // Looked up once here; update compares the current animation index against them.
  straightIndex = a->animationIndex("attack0_straight");
  rightIndex = a->animationIndex("attack0_r");
  leftIndex = a->animationIndex("attack0_l");
  return curry(&HendrelBikeMotion::update, shared_from_this());
}

int32_t HendrelBikeMotion::update(int32_t, Animator* a, Context* c) {
  const int32_t i = a->timer.position.index;
  const Orientation& o = a->orientation;
  if (i == straightIndex) {
    approach(a, o.front * 10.0f, c->dt * 10.0);
    elapsed = float(double(elapsed) + c->dt);
  } else if (i == rightIndex || i == leftIndex) {
    // The turning side is right for "attack0_r" and negated right for "attack0_l".
    Vector3 side = i == rightIndex ? o.right : -o.right;
    Vector3 d = a->input->cursor - a->position;
    d.normalize();
    // d is the unit direction to the cursor; a non-positive dot means the target has left the
    // turning side.
    if (side.dot(d) <= 0.0f) {
      turnDone = true;  // the target is no longer on the turning side
    } else {
      if (o.front.dot(d) > 0.0f) side = d;  // ahead: turn toward the target itself
      // Turns at up to π/2 radians per second.
      turnToward(a, side, c->dt * PI_F / 2.0);
      approach(a, d * 10.0f, c->dt * 10.0);
      Vector3 heading = a->velocity;
      heading.normalize();
      // The turn ends when both the facing and the velocity direction are within about 2.6° of the
      // target (cos ≈ 0.999).
      turnDone = a->orientation.front.dot(d) >= 0.999f && heading.dot(d) >= 0.999f;
    }
    elapsed = float(double(elapsed) + c->dt);
  } else {
    // Wind-up: until f2t(44) it turns toward the target at π/8 per second and brakes; after that
    // it speeds up forward at A. elapsed is reset, so RIDE_TIME counts only straight runs and
    // turns.
    if (a->timer.position.time <= f2t(44)) {
      Vector3 v = flatToCursor(a);
      v.normalize();
      turnToward(a, v, c->dt * PI_F / 8.0);
      brake(a, 10.0, c->dt);
    } else {
      approach(a, o.front * 10.0f, c->dt * A);
    }
    elapsed = 0.0f;
  }
  return 0;
}

bool HendrelBikeMotion::finishes(int32_t*, Animator*, Context*) {
  // The ride ends after 6 seconds of straight runs and turns.
  return double(elapsed) >= RIDE_TIME;
}

bool HendrelBikeMotion::turnFinishes(int32_t*, Animator*, Context*) { return turnDone; }

bool HendrelBikeMotion::turnsLeft(int32_t*, Animator* a, Context*) {
  return beginsTurn(turns(a, -TURN_SIDE));
}

bool HendrelBikeMotion::turnsRight(int32_t*, Animator* a, Context*) {
  return beginsTurn(turns(a, TURN_SIDE));
}

bool HendrelBikeMotion::beginsTurn(bool turning) {
  // The transitions read turnDone before the ride's updater has seen the
  // new turn: what the last turn left there must not end this one.
  if (turning) turnDone = false;
  return turning;
}

bool HendrelBikeMotion::turns(Animator* a, float k) {
  Vector3 w = a->input->cursor - a->position;
  // Only a target behind the rider (negative component along front) can start a turn.
  if (w.dot(a->orientation.front) >= 0.0f) return false;  // not behind
  w.normalize();
  // With k = 0.75 the right-turn range is w·right in [0, 0.75); with k = -0.75 the left-turn range
  // is (-0.75, 0]. A target directly behind satisfies both, and the transition order decides.
  const float s = w.dot(a->orientation.right) * k;
  return 0.0f <= s && s < k * k;
}

// ---- GembrolAttack2Motion ----

Updater GembrolAttack2Motion::create(Animator* a,
                                     const std::shared_ptr<GembrolAttack2Motion>& self) {
  requireInput(a, "GembrolAttack2Motion");
  return curry(&GembrolAttack2Motion::update, self);
}

int32_t GembrolAttack2Motion::update(int32_t, Animator* a, Context* c) {
  const double t = a->timer.position.time;
  if (t <= f2t(187)) {
    const Vector3 v = flatToCursor(a);
    const float l = v.length();
    // Turns only when the target is more than 1 unit away, which also avoids dividing by a
    // near-zero length.
    if (l > 1.0f) turnToward(a, v / l, c->dt * PI_F / 4.0);
  }
  // The pauses leave the velocity to other components.
  if ((f2t(16) <= t && t <= f2t(29)) || (f2t(44) <= t && t <= f2t(54))) return 0;
  if (f2t(84) <= t && t <= f2t(187)) {
    // Lunge: approaches 2 units per second forward.
    approach(a, a->orientation.front * 2.0f, c->dt * 10.0);
    return 0;
  }
  brake(a, A, c->dt);
  return 0;
}

// ---- GembrolAttack3Motion ----

Updater GembrolAttack3Motion::create(Animator* a,
                                     const std::shared_ptr<GembrolAttack3Motion>& self) {
  requireInput(a, "GembrolAttack3Motion");
  return curry(&GembrolAttack3Motion::update, self);
}

int32_t GembrolAttack3Motion::update(int32_t, Animator* a, Context* c) {
  const double t = a->timer.position.time;
  const Vector3 v = flatToCursor(a);
  const float l = v.length();
  // On the first frame of a new animation it faces the target at once and stops.
  if (a->timer.changed) {
    if (l > 1.0f) face(a, v / l);
    a->velocity = Vector3(0.0f, 0.0f, 0.0f);
    return 0;
  }
  if (t < f2t(44)) {
    if (l > 1.0f) turnToward(a, v / l, c->dt * PI_F / 16.0);
    brake(a, 10.0, c->dt);
    return 0;
  }
  if (t <= f2t(69)) {
    // Dash: approaches 20 units per second forward at rate 40.
    approach(a, a->orientation.front * 20.0f, c->dt * 40.0);
    return 0;
  }
  brake(a, 10.0, c->dt);
  return 0;
}

// ---- GembrolBHMotion ----

const std::array<Vector3, GembrolBHMotion::ROCKS> GembrolBHMotion::CENTERS = {
    Vector3(0.0f, 0.0f, -2.0f), Vector3(-4.0f, 0.0f, -2.0f), Vector3(-8.0f, 0.0f, -2.0f),
    Vector3(4.0f, 0.0f, -2.0f), Vector3(8.0f, 0.0f, -2.0f)};

Updater GembrolBHMotion::create(Animator* a, const std::shared_ptr<GembrolBHMotion>& self) {
  // Every check below throws before the record keeps any state.
  if (!armature) throw std::invalid_argument("GembrolBHMotion: no armature!");
  requireParent(a->parent, "GembrolBHMotion");
  matrices = std::make_shared<wux::video::SkinningMatrixArray>(armature->boneTree());
  pose = std::make_shared<wux::video::Pose>(matrices->numMatrices());
  for (int32_t i = 0; i < ROCKS; ++i) {
    const std::string name = "gembrol_BHrock" + std::to_string(i);
    // Rock bones are named by index, "gembrol_BHrock0" to "gembrol_BHrock4"; a missing one throws
    // out_of_range.
    auto found = matrices->boneIndex.find(name);
    if (found == matrices->boneIndex.end()) throw std::out_of_range(name + ": no such bone!");
    rockBones[size_t(i)] = int32_t(found->second);
  }
  // Resolved on the parent, because update checks that the boss is still in "attack4".
  attackIndex = a->parent->animationIndex("attack4");
  setAttackDamage(a, Fraction{1, 1}, nullptr);
  blastTester = a->contactTester(std::make_shared<wux::physics::SphereShape>(4.0f), false);
  rockTester = a->contactTester(std::make_shared<wux::physics::SphereShape>(1.0f), false);
  return curry(&GembrolBHMotion::update, self);
}

int32_t GembrolBHMotion::update(int32_t, Animator* a, Context* c) {
  const double t = a->timer.position.time;
  // A negative time waits without acting.
  if (t < 0.0) return 0;
  if (t < f2t(48)) {
    // The rocks ride with the boss's throw, in step with its animation.
    const Animator* boss = a->parent;
    if (boss->timer.position.index != attackIndex) {
      a->terminate();
      return 0;
    }
    const double pt = boss->timer.position.time;
    // While the boss's clock is still negative, the child's clock is held at 0.
    if (pt < 0.0) {
      c->position.time = 0.0;
      return 0;
    }
    a->orientation = boss->orientation;
    a->position = boss->position;
    a->timer.position.time = pt;
    // Setting the next time to pt + dt keeps the child's clock equal to the boss's after this
    // frame's advance.
    c->position.time = pt + c->dt;
    return 0;
  }
  if (t <= f2t(57)) {
    // Flies forward at 20 units per second.
    a->position += a->orientation.front * float(c->dt * 20.0);
    return 0;
  }
  if (t <= f2t(143)) {
    // The blast is tested at ground level; the rocks are tested at height 3, and z stays 3
    // afterwards.
    a->position.z = 0.0f;
    blastTester();
    a->position.z = 3.0f;
    const auto& list = armature->animationList()->items();
    const int32_t index = a->timer.position.index;
    if (index < 0 || size_t(index) >= list.size()) return 0;  // no such animation: skip
    list[size_t(index)]->getPose(float(t), *pose);
    const auto m = matrices->getMatrices(*pose);
    const Vector3 centre = a->position;
    for (int32_t i = 0; i < ROCKS; ++i) {
      const uint32_t b = uint32_t(rockBones[size_t(i)]);
      // Rocks whose bone scale is below 0.6 (squared 0.36) do not hit.
      if (pose->scaleOf(b).square() < MIN_SQUARE_SCALE) continue;  // still small, or shrunk
      Vector3 local;
      // Each rock centre is moved by its bone matrix, turned by the orientation and added to the
      // centre. The position is shifted for the test and then restored.
      m[b].transform(CENTERS[size_t(i)], local);
      Vector3 offset;
      a->orientation.toWorld(local, offset);
      a->position = centre + offset;
      rockTester();
      a->position = centre;
    }
    return 0;
  }
  // After the hover, it ends when the next step would reach the length of animation 0.
  if (a->timer.length(0) <= t + c->dt) a->terminate();
  return 0;
}

}  // namespace qel
