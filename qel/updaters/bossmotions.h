// qel.updaters, boss motions: the motorbike boss's ride, which runs
// straight and turns back toward its target, and the giant boss's lunge,
// dash and black-hole barrage, whose rocks a child animator carries.
// HendrelBikeMotion is one record per boss, shared (by shared_ptr) between
// the ride's updater and its four transition predicates; the giant's
// motions are components for toComponent (instances at the end of this
// file). Armature poses and matrices are made when bound; nothing here
// allocates per frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <tuple>

#include "qel/core/animator.h"
#include "qel/updaters/component.h"

namespace wux::video {
class Armature;
class Pose;
class SkinningMatrixArray;
}  // namespace wux::video

namespace qel {

// The ride: "attack0_start" winds up, "attack0_straight" runs at 10 units
// per second, "attack0_r" and "attack0_l" turn back toward the target.
// The builder binds create to those four animations and wires the ride's
// transitions with the predicates; all start at zero.
struct HendrelBikeMotion : std::enable_shared_from_this<HendrelBikeMotion> {
  static constexpr float A = 20.0f;         // start-up acceleration
  static constexpr double RIDE_TIME = 6.0;  // seconds of straight runs and turns
  static constexpr float TURN_SIDE = 0.75f;

  int32_t straightIndex = 0;
  int32_t rightIndex = 0;
  int32_t leftIndex = 0;
  bool turnDone = false;
  float elapsed = 0.0f;

  // Looks up the ride's animations (a missing one is NoSuchAnimation) and
  // returns the ride updater, which keeps this record alive.
  Animator::Updater create(Animator* a);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);

  bool finishes(int32_t* state, Animator* a, Animator::Context* c);
  bool turnFinishes(int32_t* state, Animator* a, Animator::Context* c);
  bool turnsLeft(int32_t* state, Animator* a, Animator::Context* c);
  bool turnsRight(int32_t* state, Animator* a, Animator::Context* c);
  // The target is behind, and its direction's share along right × k lies
  // in [0, k²).
  static bool turns(Animator* a, float k);
  // A turn that begins has not ended yet; passes turning through.
  bool beginsTurn(bool turning);
};

// A lunge with pauses, turning toward the target while it lasts.
struct GembrolAttack2Motion {
  static constexpr float A = 10.0f;  // braking rate

  Animator::Updater create(Animator* a, const std::shared_ptr<GembrolAttack2Motion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// A dash: aims during the wind-up, then runs at up to 20 units per second.
struct GembrolAttack3Motion {
  Animator::Updater create(Animator* a, const std::shared_ptr<GembrolAttack3Motion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// The black hole: rides with the boss's "attack4" throw, flies forward,
// then hovers, blasting at ground level and hitting with each rock of its
// own armature whose bone is large enough.
struct GembrolBHMotion {
  static constexpr int32_t ROCKS = 5;
  static constexpr float MIN_SQUARE_SCALE = 0.36f;  // a rock hits from scale 0.6
  static const std::array<Vector3, ROCKS> CENTERS;  // rock centres in bone space

  std::shared_ptr<wux::video::Armature> armature;
  std::shared_ptr<wux::video::SkinningMatrixArray> matrices;
  std::shared_ptr<wux::video::Pose> pose;
  int32_t attackIndex = 0;
  std::array<int32_t, ROCKS> rockBones{};
  Delegate<void()> blastTester;
  Delegate<void()> rockTester;

  // A missing armature, parent, rock bone ("<name>: no such bone!") or
  // "attack4" of the parent is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<GembrolBHMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

template <>
struct ComponentParameters<GembrolAttack2Motion, 0> {
  using type = std::tuple<>;
};
template <>
struct ComponentParameters<GembrolAttack3Motion, 0> {
  using type = std::tuple<>;
};
template <>
struct ComponentParameters<GembrolBHMotion, 1> {
  using type = std::tuple<std::shared_ptr<wux::video::Armature>>;
};

}  // namespace qel
