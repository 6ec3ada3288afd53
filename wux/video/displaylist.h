// wux.video.displaylist: the interface of drawable geometry. Every mesh the
// game draws (mesh-file parts, planes, ribbons, text quads) ends up as a
// DisplayList. draw() uses the OpenGL state the caller has set (material and
// model matrix, see BasicMesh); the list never sets a material itself. Lists
// are made and drawn on the main thread while the window's context exists.
#pragma once

namespace wux::video {

class GraphicContext;

class DisplayList {
 public:
  virtual ~DisplayList() = default;
  // The graphic context the list was made for.
  virtual GraphicContext& context() const = 0;
  virtual void draw() = 0;
};

}  // namespace wux::video
