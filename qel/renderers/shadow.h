// qel.renderers shadows: a flat black disc on the ground plane z = 0 under
// an animator, packed beside its main renderer. Each animator gets its own
// disc, material and mesh when it is built; the shadow fills no timer table
// and draws at the same radius whatever the animator's height or scale. The
// disc is a decal: drawn after the ground and its marks (the terrain comes
// first), it lies over them however far away, and hides no foot.
#pragma once

#include <memory>
#include <vector>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"

namespace qel {

struct Shadow {
  wux::video::Material* material() { return mesh->material(); }
  // At the animator's x, y and z = 1/128, with its orientation.
  void draw(Animator* a);
  std::shared_ptr<wux::video::Mesh> mesh;
  std::shared_ptr<wux::video::Material> ownMaterial;
};

// The disc of radius r as one triangle strip of 16 vertices: (r, 0, 0),
// then alternately above and below the x axis in steps of 22.5°, (−r, 0, 0).
std::vector<wux::video::Vertex<0>> circleVertices(float r, int n);

// A renderer factory of a black disc of radius r (keyed queueing, unlit
// middle queue); fills no timer table.
RendererFactory shadow(float r);

}  // namespace qel
