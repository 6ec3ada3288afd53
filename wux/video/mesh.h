// wux.video.mesh: what a renderer draws: geometry with its material, placed
// by a position, an orientation (columns right, front, up) and a per-axis
// scale. Drawing happens at once with the current camera and pass state; a
// mesh never queues itself and allocates nothing per draw.
#pragma once

#include "wux/math/orientation.h"
#include "wux/math/vector.h"
#include "wux/video/material.h"

namespace wux::video {

class Mesh {
 public:
  virtual ~Mesh() = default;
  virtual void draw() = 0;
  virtual void draw(const wux::math::Vector3& position) = 0;
  virtual void draw(const wux::math::Vector3& position,
                    const wux::math::Orientation* orientation) = 0;
  virtual void draw(const wux::math::Vector3& position, const wux::math::Orientation* orientation,
                    const wux::math::Vector3& scale) = 0;
  // The material the mesh draws with; changes show at the next draw.
  virtual Material* material() = 0;
};

}  // namespace wux::video
