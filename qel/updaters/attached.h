// qel.updaters, attached, aimed and orbiting components: a laser a boss
// sweeps across the ground, a laser turning with its owner's animation, a
// beam that homes on its cursor for a while, an effect on a keyed path
// around its parent, an object carried on a bone of the parent's skeleton,
// and a unique weapon's decoy copies jumping around their owner. Placements
// are recomputed from the parent every frame; a parent missing at run time
// skips the frame. Names and bones are checked when bound (build errors);
// the bone component reuses its pose and matrices, so nothing allocates per
// frame. Component structs for toComponent (components.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"

namespace wux::video {
class Armature;
class Pose;
class SkinningMatrixArray;
}  // namespace wux::video

namespace qel {

// Sweeps from angle × 45° right of the parent's front back to straight
// ahead over its animation, distance in front of the parent.
struct KovrelLaserMotion {
  float angle = 0.0f;
  float distance = 0.0f;

  Animator::Updater create(Animator* a, const std::shared_ptr<KovrelLaserMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// While the owner plays the animation, faces the owner's front turned by
// angle × the owner's progress (counter-clockwise for a positive angle).
struct LaserTurnController {
  Animator* owner = nullptr;
  std::string animation;
  float angle = 0.0f;
  int32_t index = -1;

  // A null owner or a name it lacks is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<LaserTurnController>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Turns toward the Input's cursor at rate while start ≤ animation time <
// start + duration, unless the cursor is within half a unit; one updater
// shared by every binding.
Animator::UpdaterFactory homingLaserMotion(float start, float duration, float rate);

// Rides on a keyed path around the parent, interpolating the keys by the
// parent's animation time; outside the keys it switches to its own
// animation at startTime.
struct AttachedMotion {
  struct Item {
    float time = 0.0f;  // seconds of the parent's animation
    Vector3 offset;     // in the parent's frame
  };

  std::vector<Item> items;
  std::string animation;
  float startTime = 0.0f;
  int32_t index = -1;
  double start = 0.0;

  // A name the animator lacks is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<AttachedMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Carried on a bone of the parent's skeleton: position = parent's position +
// (bone matrix × offset) turned by the parent's orientation, posed by the
// parent's animation and time. A parent animation the armature lacks skips
// the frame.
struct AttachedToArmature {
  std::shared_ptr<wux::video::Armature> armature;
  std::string bone;
  Vector3 offset;
  std::shared_ptr<wux::video::SkinningMatrixArray> matrices;
  int32_t boneIndex = -1;
  std::shared_ptr<wux::video::Pose> pose;

  // No armature, or a bone it lacks ("<bone>: no such bone!"), is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<AttachedToArmature>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Decoy copy number: jumps to a new direction every second animation frame,
// alternating sides of a point one unit in front of the parent, 3 units out.
struct CopyGerskMotion {
  uint32_t number = 0;

  Animator::Updater create(Animator* a, const std::shared_ptr<CopyGerskMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

}  // namespace qel
