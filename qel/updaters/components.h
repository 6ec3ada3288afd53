// qel.updaters, the instances of the component adapter: for each component
// struct and count of leading parameters, their types in field order.
// toComponent<S, N> exists exactly for the pairs listed here; a struct
// built later adds its line beside the others.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "qel/updaters/attack.h"
#include "qel/updaters/component.h"
#include "qel/updaters/dispatch.h"
#include "qel/updaters/reaction.h"

namespace qel {

template <>
struct ComponentParameters<DaggerMotion, 2> {
  using type = std::tuple<float, DaggerState*>;
};
template <>
struct ComponentParameters<CriticalDistance, 7> {
  using type = std::tuple<float, float, Fraction, Fraction, Animator::CollisionHandler,
                          Animator::CollisionHandler, Animator*>;
};
template <>
struct ComponentParameters<Striker, 1> {
  using type = std::tuple<StrikerSource*>;
};
template <>
struct ComponentParameters<ExplosionAttacker, 4> {
  using type = std::tuple<float, Fraction, float, uint32_t>;
};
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
template <>
struct ComponentParameters<CollisionTerminator, 0> {
  using type = std::tuple<>;
};

// Dispatching and synchronising components.
template <>
struct ComponentParameters<UpdaterDispatcher, 1> {
  using type = std::tuple<std::vector<UpdaterDispatcher::Item>>;
};
template <>
struct ComponentParameters<AttackCenterChanger, 2> {
  using type = std::tuple<Vector3, Animator::UpdaterFactory>;
};
template <>
struct ComponentParameters<AnimationSynchronizer, 2> {
  using type = std::tuple<Animator*, std::vector<std::string>>;
};
template <>
struct ComponentParameters<AnimationTimeSynchronizer, 1> {
  using type = std::tuple<std::string>;
};
template <>
struct ComponentParameters<BallTrajectoryUpdater, 1> {
  using type = std::tuple<BallTrajectory*>;
};

}  // namespace qel
