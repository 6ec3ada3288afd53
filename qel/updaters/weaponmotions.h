// qel.updaters, weapon and skill motions: a jump, the right-hand attack of
// the killer dagger, a teleport that pulls the animator under the cursor
// next to the player, the left attack of a one-handed sword, a constant
// straight flight (wind blades, their smoke, decoys) and a thrown dagger
// that shuttles around an anchor in front of its thrower.
// Components for toComponent (instances at the end of this file); each
// record belongs to the one animator its factory is bound to. Nothing here
// allocates per frame; the warp's ray test reuses the world's shared result.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include "qel/core/animator.h"
#include "qel/updaters/component.h"

namespace qel {

// Leaves along the facing (turned toward the cursor when it is more than a
// unit away) at speed, until `until` seconds of the animation; then brakes.
struct JumpMotion {
  float speed = 0.0f;
  float until = 0.0f;

  Animator::Updater create(Animator* a, const std::shared_ptr<JumpMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Chases the cursor at up to V, keeping the vertical speed.
struct KillerDaggerRMotion {
  static constexpr float V = 5.0f;

  Animator::Updater create(Animator* a, const std::shared_ptr<KillerDaggerRMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Once per animation pass, `time` seconds in: pulls the animator that find
// reports under the cursor to one unit behind and to the left of this one,
// at its own height, stopping half a unit short of a wall (a wall closer
// than one unit keeps it where it is), and plays the warp sound there.
struct WarpMotion {
  using Finder = Delegate<Animator*(Vector3 point)>;
  static constexpr const char* SOUND = "$LIB/se/warp.wav";

  float time = 0.0f;
  Finder find;
  bool done = false;
  Animator::Spawner sound;

  Animator::Updater create(Animator* a, const std::shared_ptr<WarpMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Runs toward the cursor at 50/7 units per second for the first 59/30 s.
struct UdrelLMotion {
  Animator::Updater create(Animator* a, const std::shared_ptr<UdrelLMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Moves the position straight along the front; the velocity is not used.
struct MoveForward2 {
  double speed = 0.0;

  Animator::Updater create(Animator* a, const std::shared_ptr<MoveForward2>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Flies at speed and turns back whenever it is 4 units past an anchor 4
// units in front of where its thrower faced at the throw.
struct InupindrelDaggerMotion {
  float speed = 20.0f;
  Vector3 anchor{0.0f, 0.0f, 0.0f};

  Animator::Updater create(Animator* a, const std::shared_ptr<InupindrelDaggerMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

template <>
struct ComponentParameters<JumpMotion, 2> {
  using type = std::tuple<float, float>;
};
template <>
struct ComponentParameters<KillerDaggerRMotion, 0> {
  using type = std::tuple<>;
};
template <>
struct ComponentParameters<WarpMotion, 2> {
  using type = std::tuple<float, WarpMotion::Finder>;
};
template <>
struct ComponentParameters<UdrelLMotion, 0> {
  using type = std::tuple<>;
};
template <>
struct ComponentParameters<MoveForward2, 1> {
  using type = std::tuple<double>;
};
template <>
struct ComponentParameters<InupindrelDaggerMotion, 0> {
  using type = std::tuple<>;
};
template <>
struct ComponentParameters<InupindrelDaggerMotion, 1> {
  using type = std::tuple<float>;
};

}  // namespace qel
