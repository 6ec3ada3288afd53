// wux.video.armature: the skeleton of skinned meshes. A BoneTree of
// BoneTreeComponents, named Animations of key poses at 30 frames per second
// kept in an AnimationList, and the Pose of one moment (location, rotation and
// scale per bone). Poses and animations are shared through shared_ptr: an
// alias made by copyAnimation and a one-pose animation's doubled frame share
// the same objects. Sampling (getPose, blend, copy, toMatrices) writes into
// storage the caller owns and never allocates; a bone or animation index that
// is not in its table is an exception naming it, never an out-of-range read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wux/math/matrix.h"
#include "wux/math/quaternion.h"
#include "wux/math/vector.h"

namespace wux::video {

using wux::math::Matrix;
using wux::math::Quaternion;
using wux::math::Vector3;

// Frame number to seconds: frame 1 is at time 0, 30 frames per second.
float f2t(float frame);
// Seconds to frame number, the inverse of f2t.
float t2f(float time);

class Pose {
 public:
  struct BoneOrientation {
    Vector3 location;  // every component NaN until set
    Quaternion rotation;
    Vector3 scale;

    // this = x, then location and scale move linearly and rotation
    // spherically toward y by w.
    void blend(const BoneOrientation& x, const BoneOrientation& y, float w);
  };

  explicit Pose(std::vector<BoneOrientation> orientations);
  // n orientations, every component NaN.
  explicit Pose(uint32_t n);
  virtual ~Pose() = default;

  // The operations below need poses (and outputs) of the same bone count and
  // throw std::invalid_argument otherwise.
  virtual void copy(const Pose& other);
  virtual void blend(const Pose& a, const Pose& b, float w);
  // Bytes a pose costs the resource cache: 40 per bone.
  virtual uint32_t size() const;
  virtual uint32_t numOrientations() const;
  // out[i] = translation · rotation · scale of bone i; returns out.
  virtual std::span<Matrix> toMatrices(std::span<Matrix> out) const;
  virtual Vector3 scaleOf(uint32_t i) const;

  std::vector<BoneOrientation> orientations;
};

static_assert(sizeof(Pose::BoneOrientation) == 40, "a bone record costs 40 bytes");

class Animation {
 public:
  // Throws std::invalid_argument when there is no pose or one is missing.
  Animation(std::vector<std::shared_ptr<const Pose>> poses, std::string name);
  virtual ~Animation() = default;

  // Seconds of the last pose: (number of poses − 1) / 30.
  virtual float time() const;
  // The pose at t seconds, blending the two neighbouring key poses. Times
  // from one frame before the start (−1/30 s) up to 0 give the first pose;
  // earlier times, times at or past the last pose and a time that is not a
  // number give the last one. No time reads outside the poses.
  virtual void getPose(float t, Pose& out) const;
  // Bytes for the resource cache: the sum of the poses' sizes.
  virtual uint32_t size() const;

  std::string name;
  std::vector<std::shared_ptr<const Pose>> poses;
};

class AnimationList {
 public:
  // Later duplicates of a name win the name.
  explicit AnimationList(std::vector<std::shared_ptr<Animation>> animations);
  virtual ~AnimationList() = default;

  virtual const std::vector<std::shared_ptr<Animation>>& items() const;
  // Position of a name; throws std::out_of_range naming it when absent.
  virtual uint32_t indexOf(std::string_view name) const;
  // Appends "from" once more under the name "to" (sharing the Animation);
  // nothing happens when "to" exists. Throws when "from" is absent.
  virtual void copyAnimation(std::string_view from, std::string_view to);
  // Bytes for the resource cache: the sum of the animations' sizes.
  virtual uint32_t size() const;

  bool contains(std::string_view name) const;
  // The animation at a position; throws std::out_of_range naming the position.
  const Animation& at(uint32_t index) const;

  std::vector<std::shared_ptr<Animation>> animations;
  std::map<std::string, uint32_t, std::less<>> indexByName;
};

class BoneTreeComponent {
 public:
  BoneTreeComponent(const Matrix& boneMatrix, uint32_t index, std::string name);
  // Releases descendants without recursing once per level.
  virtual ~BoneTreeComponent();

  // Number of all descendants, not counting this component.
  virtual uint32_t numChildren() const;
  // M[index] = parent · M[index] (when parent is set), the children from
  // that, then M[index] = M[index] · boneMatrix. M[index] must hold the
  // bone's pose matrix; throws std::out_of_range for an index past M.
  virtual void getSkinningMatrices(const Matrix* parent, std::span<Matrix> matrices) const;
  // Pre-order: this component, then each child's walk in order.
  virtual void walk(const std::function<void(const BoneTreeComponent&)>& visit) const;

  std::vector<std::shared_ptr<BoneTreeComponent>> children;
  Matrix boneMatrix;
  std::string name;
  uint32_t index;
};

// The root of a skeleton: its children are the root bones; its own matrix,
// name and index are unused. The shape is read once when the tree is built
// (later changes to children are not seen): the constructor throws
// std::invalid_argument when a bone is reached twice or a bone's index is not
// below the number of bones, so every index the tree writes is in range.
class BoneTree : public BoneTreeComponent {
 public:
  explicit BoneTree(std::vector<std::shared_ptr<BoneTreeComponent>> roots);

  uint32_t numChildren() const override;
  void walk(const std::function<void(const BoneTreeComponent&)>& visit) const override;
  // The root has no slot of its own: the same as getSkinningMatrices(matrices).
  void getSkinningMatrices(const Matrix* parent, std::span<Matrix> matrices) const override;

  virtual uint32_t numBones() const;
  // Bone matrices from pose matrices, for every root bone in order. Throws
  // std::invalid_argument when matrices holds fewer entries than bones.
  virtual void getSkinningMatrices(std::span<Matrix> matrices) const;
  virtual std::map<std::string, uint32_t, std::less<>> getIndexTable() const;

 private:
  // Bones in pre-order with the position of their parent in this list
  // (NO_PARENT for root bones): skinning walks it without recursion.
  struct Entry {
    const BoneTreeComponent* bone;
    uint32_t parent;
  };
  static constexpr uint32_t NO_PARENT = 0xffffffffu;
  std::vector<Entry> order;
};

// What an armature file offers: its skeleton and its animations, shared by
// every user of the file.
class Armature {
 public:
  virtual ~Armature() = default;
  virtual std::shared_ptr<BoneTree> boneTree() = 0;
  virtual std::shared_ptr<AnimationList> animationList() = 0;
};

}  // namespace wux::video
