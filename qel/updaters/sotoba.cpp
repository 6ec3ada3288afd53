/*
 * Moves one tablet through its launch phases. Each phase runs the setup in the frame its animation
 * starts (timer.changed) and interpolates or steers in later frames. start and goal carry
 * positions from one phase to the next. remaining, runEnded and backEnded are read by the
 * predicates that choose the next animation.
 */
#include "qel/updaters/sotoba.h"

#include <algorithm>
#include <cmath>

#include "qel/core/units.h"
#include "qel/updaters/motionsteps.h"

namespace qel {

using namespace motion;
using Context = Animator::Context;

namespace {

Vector3 lerp(const Vector3& p, const Vector3& q, double k) { return p + (q - p) * float(k); }

// easeOut maps 0.5 to 0.75; easeInOut maps 0.25 to 0.125 and 0.75 to 0.875. Both map 0 to 0 and 1
// to 1.
double easeOut(double x) { return 1.0 - (x - 1.0) * (x - 1.0); }

double easeInOut(double x) { return x <= 0.5 ? 2.0 * x * x : 1.0 - 2.0 * (x - 1.0) * (x - 1.0); }

}  // namespace

Vector3 SotobaMotion::getRunGoal() const {
  const Vector3& t = **target;
  // remaining is already decremented when a dash asks, so the three dashes use 2, 1 and 0 times
  // six golden angles, plus the tablet's own angle.
  const double phi = double(remaining) * (6.0 * GOLDEN_ANGLE) + baseAngle;
  return Vector3(float(double(t.x) + double(L) * std::cos(phi)),
                 float(double(t.y) + double(L) * std::sin(phi)), t.z);
}

int32_t SotobaMotion::detach(int32_t, Animator* a, Context*) {
  if (a->timer.changed) {
    start = a->position;
    goal = a->position - a->orientation.front;  // one unit back along its facing
    // Every launch restarts the dash count here.
    remaining = MAX_COUNT;
  } else {
    a->position = lerp(start, goal, easeOut(a->timer.progress()));
  }
  return 0;
}

int32_t SotobaMotion::rise(int32_t, Animator* a, Context*) {
  if (a->timer.changed) {
    // Snaps to the end of the step back, so the rise starts exactly there.
    a->position = goal;
    start = goal;
    goal = start + a->orientation.up * 2.5f;
  } else {
    a->position = lerp(start, goal, easeInOut(a->timer.progress()));
  }
  return 0;
}

int32_t SotobaMotion::run(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    if (remaining == MAX_COUNT) a->position = goal;  // the first dash leaves the top of the rise
    runEnded = false;
    remaining -= 1;
    start = a->position;
    goal = getRunGoal();
    runTime = 0.0;
    // Example: a goal 10 units away takes 0.5 s at V 20.
    runDuration = double((goal - a->position).length()) / double(V);
    if (runSpawner) a->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), runSpawner);
    return 0;
  }
  runTime += c->dt;
  goal = getRunGoal();  // the goal follows the moving target
  if (runTime < runDuration) {
    runEnded = false;
    a->position = lerp(start, goal, easeInOut(runTime / runDuration));
    Vector3 d = goal - a->position;
    d.normalize();
    face(a, d);
  } else {
    a->position = goal;
    runEnded = true;
  }
  return 0;
}

int32_t SotobaMotion::shot(int32_t, Animator* a, Context* c) {
  if (a->timer.changed) {
    start = **target - a->position;
    start.normalize();
    a->velocity = Vector3(0.0f, 0.0f, 0.0f);
  }
  turnToward(a, start, c->dt * PI_F / f2t(10));
  return 0;
}

int32_t SotobaMotion::back(int32_t, Animator* a, Context* c) {
  // The return speed is kept in the x component of the velocity.
  if (a->timer.changed) a->velocity = Vector3(a->velocity.length(), 0.0f, 0.0f);
  goal = a->parent->position + Vector3(0.0f, 0.0f, 2.0f);
  const float l = (goal - a->position).length();
  if (l < 0.01f) {
    a->position = goal;
    backEnded = true;
    return 0;
  }
  // The speed grows by A × dt up to V; from rest at dt 1/60 that is 0.667, a first step of about
  // 0.011.
  a->velocity.x = std::min(float(double(a->velocity.x) + c->dt * double(A)), V);
  const float step = float(double(a->velocity.x) * c->dt);
  if (step >= l) {
    a->position = goal;
    backEnded = true;
  } else {
    a->position.moveTo(goal, step);
    backEnded = false;
  }
  return 0;
}

int32_t SotobaMotion::fall(int32_t, Animator* a, Context*) {
  if (a->timer.changed) {
    start = a->position;
  } else {
    const Animator* p = a->parent;
    // Recomputed each frame, so the tablet settles half a unit behind its owner even while the
    // owner moves.
    goal = p->position - p->orientation.front * 0.5f;
    a->position = lerp(start, goal, easeOut(a->timer.progress()));
  }
  return 0;
}

bool SotobaMotion::endsRun(int32_t*, Animator*, Context*) { return runEnded; }
bool SotobaMotion::endsBack(int32_t*, Animator*, Context*) { return backEnded; }
bool SotobaMotion::remain(int32_t*, Animator*, Context*) { return remaining != 0; }

}  // namespace qel
