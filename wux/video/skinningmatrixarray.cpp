/*
 * Builds bone skinning matrices from poses into one vector sized to the tree's bone count at
 * construction. getMatrices checks the pose's count, writes the pose into that vector and lets the
 * tree turn it into skinning matrices in place; indexOf looks names up in the index table taken at
 * construction.
 */
#include "wux/video/skinningmatrixarray.h"

#include <stdexcept>
#include <utility>

namespace wux::video {

namespace {

const BoneTree& required(const std::shared_ptr<const BoneTree>& tree) {
  if (!tree) throw std::invalid_argument("skinning matrices: no bone tree");
  return *tree;
}

}  // namespace

SkinningMatrixArray::SkinningMatrixArray(std::shared_ptr<const BoneTree> t)
    : boneIndex(required(t).getIndexTable()), tree(std::move(t)), matrices(tree->numBones()) {}

std::span<const Matrix> SkinningMatrixArray::getMatrices(const Pose& pose) {
  if (pose.numOrientations() != matrices.size()) {
    throw std::invalid_argument("skinning matrices: pose of " +
                                std::to_string(pose.numOrientations()) + " bones for a tree of " +
                                std::to_string(matrices.size()));
  }
  // The check above keeps the pose's count equal to the storage size, which never changes after
  // construction.
  pose.toMatrices(matrices);
  tree->getSkinningMatrices(matrices);
  return matrices;
}

uint32_t SkinningMatrixArray::indexOf(std::string_view name) const {
  auto it = boneIndex.find(name);
  if (it == boneIndex.end()) throw std::out_of_range(std::string(name) + ": no such bone");
  return it->second;
}

uint32_t SkinningMatrixArray::numMatrices() const { return static_cast<uint32_t>(matrices.size()); }

}  // namespace wux::video
