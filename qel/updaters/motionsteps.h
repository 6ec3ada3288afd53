// qel.updaters, the small steps the movement, attachment, weapon, enemy,
// boss and grave-tablet motions are written in: facing and turning, braking
// and approaching a velocity, the flat way to the cursor, and the checks of
// what a component needs when it is bound. Private to the updaters of this
// folder; inline, allocation-free. Only the build-time checks throw.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/core/units.h"

namespace qel::motion {

inline void face(Animator* a, const Vector3& d) { a->orientation.lookat(d); }
// A turn of at most 2 × h radians.
inline void turnToward(Animator* a, const Vector3& d, double h) {
  a->orientation.lookat(d, float(h));
}
inline void brake(Animator* a, double rate, double dt) { a->velocity.toZero(float(rate * dt)); }
inline void approach(Animator* a, const Vector3& w, double step) {
  a->velocity.moveTo(w, float(step));
}

// The cursor seen from the animator, with the height dropped.
inline Vector3 flatToCursor(const Animator* a) {
  Vector3 v = a->input->cursor - a->position;
  v.z = 0.0f;
  return v;
}

// Motions that read the cursor need an input to read it from.
inline void requireInput(const Animator* a, const char* component) {
  if (a->input == nullptr) throw std::invalid_argument(std::string(component) + ": no input!");
}
// Components that follow a parent need one when they are bound; returns it.
inline Animator* requireParent(Animator* parent, const char* component) {
  if (parent == nullptr) throw std::invalid_argument(std::string(component) + ": no parent!");
  return parent;
}

}  // namespace qel::motion
