// wux.file.armature: the reader of armature files (".wuxa"): bones with
// parent links and rest matrices, and animations as sequences of poses (a
// location, rotation and scale per bone, 30 poses per second). It builds the
// bone tree and animation list of wux.video.armature and hands them out as an
// Armature. Loaded files live in the resource cache under their path text; one
// ArmatureFile is shared by every user of the path, and so are its animation
// list and poses. The file is untrusted: a malformed one raises
// wux::file::FormatError naming the file, never reads outside an array or
// allocates more than the file's length can justify. No OpenGL is needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wux/file/path.h"
#include "wux/math/matrix.h"
#include "wux/video/armature.h"

namespace wux::text {
class Parser;
}

namespace wux::video {

using wux::file::Path;

struct FileBone {
  wux::math::Matrix matrix;
  std::string name;
  int32_t parent = -1;  // negative for a root; a bone naming itself is a root too
};

class ArmatureFile : public wux::video::Armature {
 public:
  // The armature of the file at path, read once and kept in the cache; one
  // the cache evicted is taken again, without reading, while anyone holds
  // its bone tree and animations.
  static std::shared_ptr<wux::video::Armature> opCall(const Path& path);

  explicit ArmatureFile(const Path& path);
  // From text already read; name is the file name errors carry.
  ArmatureFile(std::string_view text, std::string_view name);
  // Over the bone tree and animations of a file read before.
  ArmatureFile(std::shared_ptr<wux::video::AnimationList> animations,
               std::shared_ptr<wux::video::BoneTree> tree)
      : animations(std::move(animations)), tree(std::move(tree)) {}

  std::shared_ptr<wux::video::BoneTree> boneTree() override { return tree; }
  std::shared_ptr<wux::video::AnimationList> animationList() override { return animations; }
  // Bytes for the cache: 40 per bone record of every pose held.
  virtual uint32_t size() const;

  std::shared_ptr<wux::video::AnimationList> animations;
  std::shared_ptr<wux::video::BoneTree> tree;
};

// The bones in file order. Throws FormatError for no bone, a parent that is
// not a bone, or a count larger than the file can hold.
std::vector<FileBone> loadBones(wux::text::Parser& parser, std::string_view text,
                                std::string_view name);
// The root components, children in file order under their parents. Throws
// FormatError when a bone does not descend from a root (a cycle of parents).
std::vector<std::shared_ptr<wux::video::BoneTreeComponent>> getRootBones(
    const std::vector<FileBone>& bones, std::string_view name);
// The animations, each pose holding numBones records. An animation without
// poses raises "action <name> has no poses!"; one with a single pose holds it
// twice.
std::vector<std::shared_ptr<wux::video::Animation>> loadAnimations(wux::text::Parser& parser,
                                                                   std::string_view text,
                                                                   uint32_t numBones,
                                                                   std::string_view name);

}  // namespace wux::video
