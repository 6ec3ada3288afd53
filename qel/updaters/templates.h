// qel.updaters, generic updater templates: straight flight, a sphere swept
// along the animator's own motion, spirals around a parent, a random
// wander, the twin blade's homing swing and play in step with another
// animator; builders pass float or double constants as they come. Each
// call makes one heap record shared by the factory and every animator it
// is bound to, so builders call them once per animator they build.
// Nothing allocates per frame.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>

#include "qel/core/animator.h"

namespace qel {

template <class T>
concept Real = std::same_as<T, float> || std::same_as<T, double>;

namespace detail {
Animator::UpdaterFactory moveForward(float speed);
Animator::UpdaterFactory movingSphereAttacker(Animator* source, float radius, float lead,
                                              bool flag);
}  // namespace detail

// velocity = front × speed every frame.
template <Real T>
Animator::UpdaterFactory moveForward(T speed) {
  return detail::moveForward(float(speed));
}

// Moves the animator by its velocity and sweeps a sphere over each step
// until lead seconds before the end of its animation, with the source's
// damage (the parent's when source is null). flag: touch neutral objects.
template <Real T1>
Animator::UpdaterFactory movingSphereAttacker(Animator* source, T1 radius) {
  return detail::movingSphereAttacker(source, float(radius), 0.0f, true);
}
template <Real T1, Real T2>
Animator::UpdaterFactory movingSphereAttacker(Animator* source, T1 radius, T2 lead,
                                              bool flag = true) {
  return detail::movingSphereAttacker(source, float(radius), float(lead), flag);
}

// Straight flight at speed with a sweep of radius 0.2.
Animator::UpdaterFactory arrowMotion(Animator* owner, float speed, float lead);
// Faces half-way between outward and the clockwise tangent around the parent.
Animator::UpdaterFactory turnScrew();
// Wanders at 5/7 units per second in a new random direction every 2 s.
Animator::UpdaterFactory randomWalk();
// Turns toward the cursor at up to half a turn per second, moving at 2.5.
Animator::UpdaterFactory twinbladeRMotion();
// Plays from 0 in step with target's animation since the start; ends when
// target changes animation.
Animator::UpdaterFactory animationSynchronizer(Animator* target);

}  // namespace qel
