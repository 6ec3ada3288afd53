/*
 * Draws a display list under a model matrix. Each draw overload turns its position, orientation
 * and scale into a matrix and ends in draw(const Matrix*), which pushes the context's matrix,
 * hands the getter's material and the matrix to the list's graphic context, draws the list and
 * pops again.
 */
#include "wux/video/basicmesh.h"

#include <stdexcept>
#include <utility>

#include "wux/video/context.h"

namespace wux::video {

using wux::math::Matrix;
using wux::math::Orientation;
using wux::math::Vector3;

namespace {

// Pops on every way out of a draw, so a failing material or list leaves the
// matrix stack as it found it.
class MatrixPush {
 public:
  explicit MatrixPush(GraphicContext& context) : context(context) { context.pushMatrix(); }
  ~MatrixPush() { context.popMatrix(); }
  MatrixPush(const MatrixPush&) = delete;
  MatrixPush& operator=(const MatrixPush&) = delete;

 private:
  GraphicContext& context;
};

}  // namespace

BasicMesh::BasicMesh(std::shared_ptr<DisplayList> list, MaterialGetter getter)
    : displayList(std::move(list)), materialGetter(std::move(getter)) {
  if (!displayList) throw std::invalid_argument("basic mesh: no display list");
  if (!materialGetter) throw std::invalid_argument("basic mesh: no material");
}

// A null source gives a null list, so the other constructor throws "no display list". The getter
// holds its own shared_ptr to the source, keeping it alive for as long as the mesh is.
BasicMesh::BasicMesh(std::shared_ptr<MeshSource> source)
    : BasicMesh(
          source ? source->displayList() : nullptr,
          source ? MaterialGetter([source] { return source->material(); }) : MaterialGetter()) {}

void BasicMesh::draw() { draw(&wux::math::IDENTITY_MATRIX); }

void BasicMesh::draw(const Vector3& position) {
  Matrix m;
  m.setTranslateMatrix(position);
  draw(&m);
}

void BasicMesh::draw(const Vector3& position, const Orientation* orientation) {
  Matrix m;
  orientation->toMatrix(m, position);
  draw(&m);
}

void BasicMesh::draw(const Vector3& position, const Orientation* orientation,
                     const Vector3& scale) {
  Matrix m;
  orientation->toMatrix(m, position);
  m.scale(scale.x, scale.y, scale.z);
  draw(&m);
}

void BasicMesh::draw(const Matrix* matrix) {
  GraphicContext& context = displayList->context();
  MatrixPush push(context);
  // The material is fetched on every draw, after the push, so a getter that throws still leaves
  // the stack balanced.
  const Material* m = materialGetter();
  context.set(m, matrix);
  displayList->draw();
}

Material* BasicMesh::material() { return materialGetter(); }

}  // namespace wux::video
