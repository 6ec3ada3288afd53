// wux.video.polyline: a textured ribbon that follows a list of points and
// faces a camera, rebuilt at every draw (beams, particle
// trails). Each user makes one Polyline and owns it; its vertex storage only
// grows, so drawing allocates nothing once the longest list has been drawn.
// The ribbon is drawn at once with the polyline's own material (blend mode
// 3); the texture given to draw stays set. Main thread, window context only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "wux/base/curry.h"
#include "wux/math/vector.h"
#include "wux/video/basicmesh.h"
#include "wux/video/camera.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/material.h"

namespace wux::video {

class Texture;

// Corners of the segment from a to b, width to each side across the view:
// out[0] = a − side, out[1] = a + side, out[2] = b − side, out[3] = b + side
// with side = normalised(front × (b − a)) × width. Only positions are set.
template <class V>
void createPlane(const Camera& camera, const Vector3& a, const Vector3& b, float width,
                 std::span<V> out) {
  Vector3 side;
  side.cross(const_cast<Camera&>(camera).orientation()->front, b - a);
  side.normalize();
  side *= width;
  out[0].position = a - side;
  out[1].position = a + side;
  out[2].position = b - side;
  out[3].position = b + side;
}

struct Polyline {
  // The camera the ribbon faces, asked at every draw (split screens draw
  // the same ribbon once per camera).
  using CameraSource = wux::base::Delegate<const Camera*()>;
  Polyline(CameraSource camera, GraphicContext& context);
  Polyline(const Polyline&) = delete;
  Polyline& operator=(const Polyline&) = delete;

  void draw(std::span<const Vector3> points, float width, std::shared_ptr<Texture> texture);
  // Fewer than two points draw nothing and leave the storage as it was.
  void draw(std::span<const Vector3> points, float width);

  std::shared_ptr<DynamicDisplayList<1>> displayList;
  // The storage; the ribbon is its first ribbonVertices entries.
  std::shared_ptr<std::vector<Vertex<1>>> vertices;
  CameraSource camera;
  std::shared_ptr<BasicMesh> mesh;
  std::shared_ptr<Material> material;
  uint32_t ribbonVertices = 0;
};

}  // namespace wux::video
