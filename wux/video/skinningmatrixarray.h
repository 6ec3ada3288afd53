// wux.video.skinningmatrixarray: turns a Pose into the bone matrices with
// which skinned display lists deform their vertices. Each user (a renderer,
// an attached effect, a trail) keeps its own array; getMatrices overwrites the
// same storage on every call and allocates nothing. The bone tree is shared
// with the armature and never changed here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wux/math/matrix.h"
#include "wux/video/armature.h"

namespace wux::video {

class SkinningMatrixArray {
 public:
  // Throws std::invalid_argument for a missing tree.
  explicit SkinningMatrixArray(std::shared_ptr<const BoneTree> tree);
  virtual ~SkinningMatrixArray() = default;

  // The skinning matrices of a pose, one per bone; the same storage every
  // call, valid until the next. Throws std::invalid_argument when the pose's
  // bone count differs from the tree's.
  virtual std::span<const Matrix> getMatrices(const Pose& pose);
  // Index of a bone; throws std::out_of_range naming it when absent.
  virtual uint32_t indexOf(std::string_view name) const;
  virtual uint32_t numMatrices() const;

  std::map<std::string, uint32_t, std::less<>> boneIndex;
  std::shared_ptr<const BoneTree> tree;
  std::vector<Matrix> matrices;
};

}  // namespace wux::video
