// qel.updaters, the instances of the component adapter: for each component
// struct and count of leading parameters, their types in field order.
// toComponent<S, N> exists exactly for the pairs listed here; a struct
// built later adds its line beside the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "qel/updaters/attached.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/charge.h"
#include "qel/updaters/component.h"
#include "qel/updaters/dispatch.h"
#include "qel/updaters/reaction.h"
#include "qel/updaters/sphereattackers.h"

namespace qel {

// Each instance lists the types that toComponent casts its arguments to before it
// aggregate-initialises the struct. The order must match the struct's leading fields, and a count
// that differs fails the static_assert.
template <>
struct ComponentParameters<DaggerMotion, 2> {
  using type = std::tuple<float, DaggerState*>;
};
// The Fraction values here are copied into the record. The Fraction pointers of the charge
// components share the builder's fraction instead.
template <>
struct ComponentParameters<CriticalDistance, 7> {
  using type = std::tuple<float, float, Fraction, Fraction, Animator::CollisionHandler,
                          Animator::CollisionHandler, Animator*>;
};
template <>
struct ComponentParameters<Striker, 1> {
  using type = std::tuple<StrikerSource*>;
};
// With 4 parameters, the FractionOf field that the 5-parameter instance sets keeps its default.
// BrenvoloMotion uses this form as toComponent<ExplosionAttacker, 4>(R, Fraction{1, 1}, 0.0f, 1u).
template <>
struct ComponentParameters<ExplosionAttacker, 4> {
  using type = std::tuple<float, Fraction, float, uint32_t>;
};
// This adds a FractionOf as the fifth leading field.
template <>
struct ComponentParameters<ExplosionAttacker, 5> {
  using type = std::tuple<float, Fraction, float, uint32_t, FractionOf>;
};

template <>
struct ComponentParameters<KOTransition, 3> {
  using type = std::tuple<std::string, float, Animator::Event>;
};
template <>
struct ComponentParameters<KnockbackTransition, 2> {
  using type = std::tuple<std::string, float>;
};
template <>
struct ComponentParameters<SuperArmorTransition, 3> {
  using type = std::tuple<std::string, float, int32_t>;
};
// An empty tuple makes toComponent take no arguments, and every field keeps its declared default.
template <>
struct ComponentParameters<CollisionTerminator, 0> {
  using type = std::tuple<>;
};

// Dispatching and synchronising components.
template <>
struct ComponentParameters<UpdaterDispatcher, 1> {
  using type = std::tuple<std::vector<UpdaterDispatcher::Item>>;
};
// The builder supplies offset and then factory. updater stays empty until create binds it.
template <>
struct ComponentParameters<AttackCenterChanger, 2> {
  using type = std::tuple<Vector3, Animator::UpdaterFactory>;
};
// indices is not a parameter; create fills it from the target's table.
template <>
struct ComponentParameters<AnimationSynchronizer, 2> {
  using type = std::tuple<Animator*, std::vector<std::string>>;
};
// index stays -1 until create looks the name up in the parent.
template <>
struct ComponentParameters<AnimationTimeSynchronizer, 1> {
  using type = std::tuple<std::string>;
};
// The record is shared by pointer, so the renderer and the updater see the same points.
template <>
struct ComponentParameters<BallTrajectoryUpdater, 1> {
  using type = std::tuple<BallTrajectory*>;
};

// Attached, aimed and orbiting components.
template <>
struct ComponentParameters<KovrelLaserMotion, 2> {
  using type = std::tuple<float, float>;
};
template <>
struct ComponentParameters<LaserTurnController, 3> {
  using type = std::tuple<Animator*, std::string, float>;
};
template <>
struct ComponentParameters<AttachedMotion, 3> {
  using type = std::tuple<std::vector<AttachedMotion::Item>, std::string, float>;
};
template <>
struct ComponentParameters<AttachedToArmature, 3> {
  using type = std::tuple<std::shared_ptr<wux::video::Armature>, std::string, Vector3>;
};
template <>
struct ComponentParameters<CopyGerskMotion, 1> {
  using type = std::tuple<uint32_t>;
};

// Sphere attackers.
template <>
struct ComponentParameters<RingStriker, 4> {
  using type = std::tuple<double, double, double, double>;
};
template <>
struct ComponentParameters<WindStriker, 3> {
  using type = std::tuple<double, double, double>;
};
// Three counts of the same struct let a builder give 0, 1 or 2 leading values and leave the rest
// at their defaults.
template <>
struct ComponentParameters<MovingSphereAttacker, 0> {
  using type = std::tuple<>;
};
template <>
struct ComponentParameters<MovingSphereAttacker, 1> {
  using type = std::tuple<float>;
};
template <>
struct ComponentParameters<MovingSphereAttacker, 2> {
  using type = std::tuple<float, Fraction>;
};
template <>
struct ComponentParameters<ForwardAccelerator, 3> {
  using type = std::tuple<float, Animator::HandlerFactory, Animator::HandlerFactory>;
};

// Charge levels and the doll.
template <>
struct ComponentParameters<GreatswordCharge, 1> {
  using type = std::tuple<Fraction*>;
};
// This follows the field order level, chargeTime, effectFactory. effect and hold keep their
// defaults, and create fills effect.
template <>
struct ComponentParameters<DollLCharge, 3> {
  using type = std::tuple<Fraction*, float, Animator::SpawnerFactory>;
};
// unique comes last and is compared against TEMBRA. target, start, end, scale and spawned are
// per-animator working state.
template <>
struct ComponentParameters<DollLMotion, 4> {
  using type = std::tuple<Animator::Spawner, Animator::Spawner, Fraction*, std::string>;
};
// aim is a pointer to a pointer, so the builder can repoint it after construction.
template <>
struct ComponentParameters<DollRMotion, 2> {
  using type = std::tuple<Animator::Spawner, Vector3**>;
};

}  // namespace qel
