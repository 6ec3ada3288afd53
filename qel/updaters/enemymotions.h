// qel.updaters, enemy and projectile motions: steady runs and back-steps, a
// boomerang, a shot on a sine path, a charge that turns back toward its
// target, a thrown spear, an exploding insect, a bullet that aims once, and
// the accelerating attack run. Enemies are steered through their Input like
// players: the enemy AI writes the target's position into the cursor.
// The structs are components for toComponent (their instances are listed at
// the end of this file); each record belongs to the one animator its factory
// is bound to. attackRun is one updater shared by every animator of a
// factory and keeps nothing per animator. Nothing here allocates per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include "qel/core/animator.h"
#include "qel/updaters/component.h"

namespace qel {

// Eases toward its front at speed.
struct RunForward {
  float speed = 1.0f;

  Animator::Updater create(Animator* a, const std::shared_ptr<RunForward>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// A back-step away from the cursor until `until` seconds of the animation,
// then braking.
struct BackwardMotion {
  static constexpr float A = 10.0f;  // braking rate

  float speed = 0.0f;
  float until = 0.0f;

  Animator::Updater create(Animator* a, const std::shared_ptr<BackwardMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Out along the front to `distance` at half the animation, back to the
// start at its end.
struct BoomerangMotion {
  float distance = 0.0f;
  Vector3 start{0.0f, 0.0f, 0.0f};

  Animator::Updater create(Animator* a, const std::shared_ptr<BoomerangMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Advances at speed along the front while swinging sideways by amplitude
// with a period of 2 seconds.
struct WaveMotion {
  float amplitude = 0.0f;
  float speed = 0.0f;
  float time = 0.0f;
  Vector3 origin{0.0f, 0.0f, 0.0f};

  Animator::Updater create(Animator* a, const std::shared_ptr<WaveMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// A charge at three times the given speed that turns back toward the
// point where the target was once it lies far enough behind, then goes
// straight for at least 2 seconds.
struct HomingChargeMotion {
  float speed = 1.0f;
  float threshold = -1.0f;
  float wait = 0.0f;
  bool homing = false;
  Vector3 target{0.0f, 1.0f, 0.0f};

  Animator::Updater create(Animator* a, const std::shared_ptr<HomingChargeMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// A spear thrown by its parent at ten times the given speed toward a goal
// at least 2 units ahead of the thrower; on reaching the goal it reports a
// hit on the thrower, so its own transitions end it.
struct BarskelMotion {
  float speed = 1.0f;
  Vector3 goal{0.0f, 0.0f, 0.0f};

  Animator::Updater create(Animator* a, const std::shared_ptr<BarskelMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// An insect that drifts for 3 seconds at a random speed and then explodes.
struct BrenvoloMotion {
  static constexpr float R = 1.0f;  // explosion radius

  Animator::Updater burst;

  Animator::Updater create(Animator* a, const std::shared_ptr<BrenvoloMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Aims at the cursor, in three dimensions, once per animation.
struct DammerlBulletMotion {
  Animator::Updater create(Animator* a, const std::shared_ptr<DammerlBulletMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// An attack run that accelerates toward the cursor at twice its speed per
// second and turns to face where it goes; one updater for every animator.
Animator::UpdaterFactory attackRun(float speed, float turnRate);

template <>
struct ComponentParameters<RunForward, 1> {
  using type = std::tuple<float>;
};
template <>
struct ComponentParameters<BackwardMotion, 2> {
  using type = std::tuple<float, float>;
};
template <>
struct ComponentParameters<BoomerangMotion, 1> {
  using type = std::tuple<float>;
};
template <>
struct ComponentParameters<WaveMotion, 2> {
  using type = std::tuple<float, float>;
};
template <>
struct ComponentParameters<HomingChargeMotion, 2> {
  using type = std::tuple<float, float>;
};
template <>
struct ComponentParameters<BarskelMotion, 1> {
  using type = std::tuple<float>;
};
template <>
struct ComponentParameters<BrenvoloMotion, 0> {
  using type = std::tuple<>;
};
template <>
struct ComponentParameters<DammerlBulletMotion, 0> {
  using type = std::tuple<>;
};

}  // namespace qel
