// Feeds arbitrary bytes to the armature file reader, then samples every
// animation and builds its skinning matrices: a file either loads into a
// tree whose poses line up with its bones or raises FormatError; nothing
// crashes, reads outside an array or allocates beyond the input's length.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wux/video/armaturefile.h"
#include "wux/video/skinningmatrixarray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    wux::video::ArmatureFile file(text, "fuzz.wuxa");
    auto tree = file.boneTree();
    wux::video::SkinningMatrixArray matrices(tree);
    wux::video::Pose pose(tree->numBones());
    for (const auto& animation : file.animationList()->items()) {
      if (animation->poses.size() < 2) std::abort();
      for (float t : {-1.0f, 0.0f, 0.02f, animation->time(), 100.0f}) {
        animation->getPose(t, pose);
        matrices.getMatrices(pose);
      }
    }
  } catch (const wux::file::FormatError&) {}
  return 0;
}
