// wux.video.basicmesh: the one Mesh of the engine: a display list drawn with
// the material a getter returns, under a model matrix applied through the
// list's graphic context. It shares the list and the source with their
// owner (a mesh file, a plane, a ribbon) and keeps them alive; it copies no
// material, so a change to the source's material shows on the next draw.
// Every draw pops the matrix it pushed, also when drawing throws.
#pragma once

#include <memory>

#include "wux/math/matrix.h"
#include "wux/math/orientation.h"
#include "wux/math/vector.h"
#include "wux/base/curry.h"
#include "wux/video/displaylist.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"
#include "wux/video/meshsource.h"

namespace wux::video {

class BasicMesh : public Mesh {
 public:
  using MaterialGetter = wux::base::Delegate<Material*()>;

  // Throws std::invalid_argument for a missing list or getter.
  BasicMesh(std::shared_ptr<DisplayList> displayList, MaterialGetter materialGetter);
  // The source's list, taken once; its material fetched anew at every draw.
  explicit BasicMesh(std::shared_ptr<MeshSource> source);

  void draw() override;  // identity model matrix
  void draw(const wux::math::Vector3& position) override;
  void draw(const wux::math::Vector3& position, const wux::math::Orientation* orientation) override;
  // Scale along the mesh's own axes.
  void draw(const wux::math::Vector3& position, const wux::math::Orientation* orientation,
            const wux::math::Vector3& scale) override;
  virtual void draw(const wux::math::Matrix* matrix);
  Material* material() override;

  std::shared_ptr<DisplayList> displayList;
  MaterialGetter materialGetter;
};

}  // namespace wux::video
