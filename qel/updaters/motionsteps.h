// qel.updaters, the small steps the weapon, enemy, boss and grave-tablet
// motions are written in: facing and turning, braking and approaching a
// velocity, the flat way to the cursor, and animation frames as times.
// Private to the motion modules of this folder; inline, allocation-free.
// Only the build-time checks throw.
#pragma once

#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>

#include "qel/core/animator.h"
#include "qel/core/input.h"

namespace qel::motion {

inline constexpr float PI = std::numbers::pi_v<float>;

// Frame f of an animation, at 30 frames per second, in seconds.
constexpr double f2t(double f) { return (f - 1.0) / 30.0; }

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
// Motions that follow the parent need one when they are bound.
inline void requireParent(const Animator* a, const char* component) {
  if (a->parent == nullptr) throw std::invalid_argument(std::string(component) + ": no parent!");
}

}  // namespace qel::motion
