// qel.updaters, the grave-tablet motion: a tablet of the grave-tablet doll
// leaves its owner, rises, dashes three times to points around the aimed
// target, turns to fire after each dash, flies back above its owner and
// settles behind it. SotobaMotion is the state of one tablet, kept by the
// weapon's builder for as long as the tablet animator and reused by every
// launch; the builder binds each phase updater to the tablet animation of
// the same name and wires the transitions with the three predicates. The
// tablet is a child of its owner (its parent), and *target must point at
// the aimed point while the tablet flies. Nothing here allocates.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"

namespace qel {

struct SotobaMotion {
  static constexpr float V = 20.0f;        // dash and return speed
  static constexpr float A = 40.0f;        // return acceleration
  static constexpr int32_t MAX_COUNT = 3;  // dashes per launch
  static constexpr float L = 4.0f;         // distance of a dash goal from the target

  Vector3** target = nullptr;
  double baseAngle = 0.0;           // tablet number × GOLDEN_ANGLE
  Vector3 start{0.0f, 0.0f, 0.0f};  // in "shot": the aim direction
  Vector3 goal{0.0f, 0.0f, 0.0f};
  double runTime = 0.0;
  double runDuration = 0.0;
  bool runEnded = false;
  bool backEnded = false;
  int32_t remaining = 0;
  Animator::Spawner runSpawner;  // at the start of every dash; may be null

  // The phases, one per tablet animation; each returns 0.
  int32_t detach(int32_t state, Animator* a, Animator::Context* c);
  int32_t rise(int32_t state, Animator* a, Animator::Context* c);
  int32_t run(int32_t state, Animator* a, Animator::Context* c);
  int32_t shot(int32_t state, Animator* a, Animator::Context* c);
  int32_t back(int32_t state, Animator* a, Animator::Context* c);
  int32_t fall(int32_t state, Animator* a, Animator::Context* c);

  bool endsRun(int32_t* state, Animator* a, Animator::Context* c);
  bool endsBack(int32_t* state, Animator* a, Animator::Context* c);
  bool remain(int32_t* state, Animator* a, Animator::Context* c);

  // L units from the target, at an angle set by the dashes left and the tablet.
  Vector3 getRunGoal() const;
};

}  // namespace qel
