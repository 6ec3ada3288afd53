// wux.video.plane: the engine's ready-made textured unit quads (icons, movie
// boards): kind 2 lies in the XY plane facing +z, kind 1 in the XZ plane
// facing +y, both spanning −1 to 1. Each plane owns only its material; the
// geometry is one static strip per kind, made with the first plane of the
// kind and kept for the whole run (a failed first attempt is retried by the
// next plane).
#pragma once

#include <memory>

#include "wux/video/displaylist.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"
#include "wux/video/meshsource.h"

namespace wux::video {

class GraphicContext;
class Texture;

enum PlaneKind : int { PLANE_XZ = 1, PLANE_XY = 2 };

template <int KIND>
class Plane : public MeshSource {
 public:
  // Needs a current OpenGL context when it is the first of its kind; throws
  // "couldn't create display list!" when no list can be made.
  Plane(std::shared_ptr<Texture> texture, GraphicContext& context);

  Material* material() override;
  std::shared_ptr<DisplayList> displayList() override;

  Material planeMaterial;

  // The kind's shared strip; empty until the first plane of the kind.
  static const std::shared_ptr<DisplayList>& sharedDisplayList();
};

extern template class Plane<PLANE_XZ>;
extern template class Plane<PLANE_XY>;

// A basic mesh over a new plane in the XY plane (facing +z).
std::shared_ptr<Mesh> createZPlane(std::shared_ptr<Texture> texture, GraphicContext& context);
// A basic mesh over a new plane in the XZ plane (facing +y): texture u runs
// along z and v along x.
std::shared_ptr<Mesh> createYPlane(std::shared_ptr<Texture> texture, GraphicContext& context);

}  // namespace wux::video
