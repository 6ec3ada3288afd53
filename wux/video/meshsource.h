// wux.video.meshsource: what a producer of geometry offers a renderer: a
// display list and the material to draw it with. Mesh-file parts and planes
// are sources; BasicMesh draws them. The source owns both; the material it
// hands out is shared, so a change through it shows on every mesh built over
// the source from the next draw on.
#pragma once

#include <memory>

#include "wux/video/displaylist.h"
#include "wux/video/material.h"

namespace wux::video {

class MeshSource {
 public:
  virtual ~MeshSource() = default;
  virtual std::shared_ptr<DisplayList> displayList() = 0;
  virtual Material* material() = 0;
};

}  // namespace wux::video
