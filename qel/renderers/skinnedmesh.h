// qel.renderers skinned meshes: characters, enemies, weapons and most
// effects, deformed by an armature. A bone-matrix source turns an animator's
// timer position into skinning matrices, cross-fading into an animation that
// starts at a negative time from the pose shown before; SkinnedMesh stores
// them in the graphic context right before drawing its meshes, with the
// hit-stop shake and the invincibility blink. Each animator owns its source
// (poses are never shared); meshes and their part materials are shared, and
// the blink changes a material only for the duration of one draw. Sampling
// and drawing allocate nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "wux/math/matrix.h"
#include "wux/video/armature.h"
#include "wux/video/skinningmatrixarray.h"

namespace qel {

using BoneMatrices = std::span<const wux::math::Matrix>;
using BoneMatrixSource = Delegate<BoneMatrices(Animator::Timer::Position)>;

// The state of one animator's bone-matrix source.
struct BoneMatrixState {
  struct PoseCopy {
    float time = -1.0f;
    wux::video::Pose pose;
  };
  explicit BoneMatrixState(wux::video::Armature& armature);

  // Held while the animator lives, so that the armature file is taken again
  // (not read again) once the resource cache has let it go.
  std::shared_ptr<wux::video::AnimationList> list;
  ArmatureAnimations animations;
  wux::video::Pose pose;
  PoseCopy poseCopy;
  int32_t lastIndex = 0;
  wux::video::SkinningMatrixArray matrices;
};

// The skinning matrices at a timer position: the animation's pose at a time
// from 0 on; before 0 (or at NaN) a cross-fade from the pose captured when
// the index changed into the animation's first pose, weight t / capture
// time clamped to [0, 1]. An index outside the list throws std::out_of_range
// naming it.
BoneMatrices crossFadeBoneMatrices(BoneMatrixState* state, Animator::Timer::Position position);

// A new source over the armature; throws std::invalid_argument for an
// armature without an animation.
BoneMatrixSource getBoneMatrices(wux::video::Armature& armature);

// The hit-stop shake of an animator's position (none while its freeze is 0):
// one random draw per call, steps of 1/128 attacking and 1/32 hit, the sign
// flipping every 1/30 s of freeze.
Vector3 shakenPosition(const Animator* a);
// Whether the invincibility blink shows the silhouette at this game time.
bool blinksAt(const Animator* a, double gameTime);

struct SkinnedMesh {
  wux::video::Material* material() { return meshes.front()->material(); }
  void draw(Animator* a);

  BoneMatrixSource boneMatrices;
  MeshList meshes;
};

// Skinned meshes over every part of each file, in the given order.
RendererFactory loadMesh(std::shared_ptr<wux::video::Armature> armature,
                         std::vector<std::string> paths);
// As loadMesh, and each part's material gets its billboard flag.
RendererFactory loadBillboard(std::shared_ptr<wux::video::Armature> armature,
                              std::vector<std::string> paths);
// Skinned meshes over the given meshes, shared by every animator of the factory.
RendererFactory loadMesh(std::shared_ptr<wux::video::Armature> armature, MeshList meshes);

// Skinned meshes of one animator each shown or hidden by a per-index test.
struct BitMeshes {
  MeshList meshes;
  Delegate<bool(uint32_t index)> isVisible;
  Animator* animator = nullptr;
  BoneMatrixSource boneMatrices;

  void setArmature(wux::video::Armature& armature);
  // The renderer: stores the animator and returns the bound update.
  Renderer create(Animator* a);
  // Queues the draw (the first mesh's material, key 0); returns 0.
  int32_t update(int32_t state, Animator* a, Animator::Context* context);
  void draw();

 private:
  DrawCallable drawCallable;
};

}  // namespace qel
