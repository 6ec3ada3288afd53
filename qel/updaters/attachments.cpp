/*
 * Ties an animator to a parent: each public factory curries its arguments into a bind function,
 * which, when the animator is built, sets a->parent through requireParent (naming the factory in
 * its error) and returns a step curried with that parent. The lifetime and companion binds also
 * add an enter event that captures state when the animator starts. Steps copy or derive position,
 * orientation and timer from the parent each frame, or terminate the animator once the parent
 * leaves a time window.
 */
#include "qel/updaters/attachments.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/motionsteps.h"

namespace qel {

using wux::base::curry;
using Context = Animator::Context;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;

namespace {

using motion::requireParent;

Vector3 offsetFrom(const Animator* parent, const Vector3& offset) {
  Vector3 r;
  parent->orientation.toWorld(offset, r);
  return r + parent->position;
}

// The offset is taken in the parent's frame and turned into world space before adding the parent's
// position.
int32_t followStep(Animator* parent, Vector3 offset, int32_t, Animator* a, Context*) {
  a->position = offsetFrom(parent, offset);
  return 0;
}

int32_t followTurnedStep(Animator* parent, Vector3 offset, bool backward, int32_t, Animator* a,
                         Context*) {
  a->position = offsetFrom(parent, offset);
  a->orientation = parent->orientation;
  // Backward flips front and right together, so the animator faces opposite the parent; the rest
  // of the orientation is copied unchanged.
  if (backward) {
    a->orientation.front.invert();
    a->orientation.right.invert();
  }
  return 0;
}

Updater bindFollow(Animator* parent, Vector3 offset, Animator* a) {
  a->parent = requireParent(parent, "syncParent");
  return curry(&followStep, parent, offset);
}

Updater bindFollowTurned(Animator* parent, Vector3 offset, bool backward, Animator* a) {
  a->parent = requireParent(parent, backward ? "syncParentOrientationI" : "syncParentOrientation");
  return curry(&followTurnedStep, parent, offset, backward);
}

int32_t turnLikeParentStep(int32_t, Animator* a, Context*) {
  // No requireParent here: a missing parent leaves the orientation as it was.
  if (a->parent != nullptr) a->orientation = a->parent->orientation;
  return 0;
}

int32_t frontStep(Animator* parent, float distance, int32_t, Animator* a, Context*) {
  // Uses the animator's own front, not the parent's, so the distance follows wherever the animator
  // faces.
  a->position = parent->position + a->orientation.front * distance;
  return 0;
}

Updater bindFront(Animator* parent, float distance, Animator* a) {
  a->parent = requireParent(parent, "keepFrontPosition");
  return curry(&frontStep, parent, distance);
}

int32_t timerStep(Animator* parent, int32_t, Animator* a, Context* c) {
  // The context and the animator's own timer both take the parent's position, so this animator
  // plays in step with it.
  c->position = parent->timer.position;
  a->timer.position = parent->timer.position;
  a->orientation = parent->orientation;
  return 0;
}

Updater bindTimer(Animator* parent, Animator* a) {
  a->parent = requireParent(parent, "syncTimer");
  return curry(&timerStep, parent);
}

// ---- lifetimes ----

void lifeTimeEnter(LifeTime* life, Animator* parent, Animator*) {
  // Captured at enter, so the window starts where the parent was when this animator began, not
  // when it was bound.
  life->index = parent->timer.position.index;
  life->start = parent->timer.position.time;
}

bool within(const Animator* parent, int32_t index, double from, double to) {
  const auto& p = parent->timer.position;
  // Half-open, and a different animation index counts as outside.
  return p.index == index && from <= p.time && p.time < to;
}

int32_t lifeTimeStep(LifeTime* life, Animator* parent, int32_t, Animator* a, Context*) {
  if (!within(parent, life->index, life->start, life->start + life->length)) a->terminate();
  return 0;
}

Updater bindLifeTime(Animator* parent, float frames, Animator* a) {
  a->parent = requireParent(parent, "syncParent");
  auto life = std::make_shared<LifeTime>();
  // In double: the single-precision f2t would stretch 14/30 s by a hair.
  life->length = (double(frames) - 1.0) / 30.0;
  a->addEvent(curry(&lifeTimeEnter, life, parent), nullptr);
  return curry(&lifeTimeStep, life, parent);
}

int32_t spanStep(Animator* parent, int32_t index, double from, double to, int32_t, Animator* a,
                 Context*) {
  if (!within(parent, index, from, to)) a->terminate();
  return 0;
}

Updater bindSpan(Animator* parent, const std::string& animation, double from, double to,
                 Animator* a) {
  a->parent = requireParent(parent, "syncParent");
  // The animation index is resolved once, at bind time.
  return curry(&spanStep, parent, parent->animationIndex(animation), from, to);
}

// ---- companion ----

constexpr float COMPANION_SPEED = 10.0f;
constexpr float COMPANION_ACCELERATION = 10.0f;
constexpr float COMPANION_BRAKE = 50.0f;
constexpr float COMPANION_REST = 1.5f;

void companionEnter(Animator* parent, Animator* a) {
  a->orientation = parent->orientation;
  a->velocity = Vector3(0.0f, 0.0f, 0.0f);
  // Starts one front vector behind the parent, at rest.
  a->position = parent->position - parent->orientation.front;
}

int32_t companionStep(Animator* parent, int32_t, Animator* a, Context* c) {
  Vector3 v = parent->position - a->position;
  v.z = 0.0f;
  const float dt = float(c->dt);
  // Squared distances avoid a square root; at 1.5 units or more it chases, so the length divided
  // by below is never zero.
  if (v.square() >= COMPANION_REST * COMPANION_REST) {
    const Vector3 u = v / v.length();
    // Turns toward the parent at up to π radians per second.
    a->orientation.lookat(u, float(c->dt * PI));
    a->velocity.moveTo(u * COMPANION_SPEED, COMPANION_ACCELERATION * dt);
  } else {
    // Within the rest distance it brakes five times as hard as it accelerates.
    a->velocity.toZero(COMPANION_BRAKE * dt);
  }
  a->position += a->velocity * dt;
  return 0;
}

Updater bindCompanion(Animator* parent, Animator* a) {
  a->parent = requireParent(parent, "syncParent");
  a->addEvent(curry(&companionEnter, parent), nullptr);
  return curry(&companionStep, parent);
}

}  // namespace

UpdaterFactory syncParent(Animator* parent, Vector3 offset) {
  return curry(&bindFollow, parent, offset);
}

UpdaterFactory syncParentOrientation(Animator* parent, Vector3 offset) {
  return curry(&bindFollowTurned, parent, offset, false);
}

UpdaterFactory syncParentOrientationI(Animator* parent, Vector3 offset) {
  return curry(&bindFollowTurned, parent, offset, true);
}

UpdaterFactory syncParentOrientation() { return pass(Updater(curry(&turnLikeParentStep))); }

UpdaterFactory keepFrontPosition(Animator* parent, float distance) {
  return curry(&bindFront, parent, distance);
}

UpdaterFactory syncTimer(Animator* parent) { return curry(&bindTimer, parent); }

UpdaterFactory syncParent(Animator* parent, float frames) {
  return curry(&bindLifeTime, parent, frames);
}

UpdaterFactory syncParent(Animator* parent, std::string_view animation, float from, float to) {
  // Frames become seconds with frame 1 at 0: from 1 and to 31 give the window [0, 1).
  return curry(&bindSpan, parent, std::string(animation), (double(from) - 1.0) / 30.0,
               (double(to) - 1.0) / 30.0);
}

UpdaterFactory syncAnimation(Animator* other, std::string_view animation) {
  // Only checks the animator; no parent is set, since nothing is built yet.
  requireParent(other, "syncAnimation");
  return syncAnimation(other, other->animationIndex(animation));
}

UpdaterFactory syncParent(Animator* parent) { return curry(&bindCompanion, parent); }

}  // namespace qel
