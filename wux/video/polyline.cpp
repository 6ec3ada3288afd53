/*
 * Builds a camera-facing ribbon anew on every draw. The constructor wires a dynamic display list
 * over the shared vertex vector, counting through a delegate that reads ribbonVertices, and a
 * BasicMesh whose material getter returns the polyline's own material. draw fills the first 2n
 * vertices: texture coordinates first, then corners segment by segment through createPlane, then
 * sets the count and draws the mesh.
 */
#include "wux/video/polyline.h"

namespace wux::video {

Polyline::Polyline(CameraSource camera, GraphicContext& context)
    : vertices(std::make_shared<std::vector<Vertex<1>>>()),
      camera(std::move(camera)),
      material(std::make_shared<Material>()) {
  // The strip draws the ribbon only; the storage behind it may be longer.
  auto count = wux::base::Delegate<uint32_t()>([this] { return ribbonVertices; });
  displayList = std::make_shared<DynamicDisplayList<1>>(
      vertices, std::make_unique<TriangleStripRenderer>(count), context);
  material->blendMode = BLEND_INVERSE_ADDITIVE;
  // The getter holds its own shared_ptr copy, so the material lives as long as the mesh keeps the
  // getter.
  std::shared_ptr<Material> own = material;
  mesh = std::make_shared<BasicMesh>(displayList,
                                     BasicMesh::MaterialGetter([own] { return own.get(); }));
}

void Polyline::draw(std::span<const Vector3> points, float width,
                    std::shared_ptr<Texture> texture) {
  mesh->material()->texture = std::move(texture);
  draw(points, width);
}

void Polyline::draw(std::span<const Vector3> points, float width) {
  size_t n = points.size();
  if (n < 2) return;
  std::vector<Vertex<1>>& storage = *vertices;
  // A shorter list reuses the front of the storage and leaves the tail as it was.
  if (storage.size() < 2 * n) storage.resize(2 * n);
  std::span<Vertex<1>> ribbon(storage.data(), 2 * n);
  // Example: n = 3 gives step 0.5, so vertices 0 to 5 get u = 0, 0, 0.5, 0.5, 1, 1 and v
  // alternating 0, 1.
  double step = 1.0 / static_cast<double>(n - 1);
  for (size_t j = 0; j < 2 * n; ++j) {
    ribbon[j].texCoord.u = static_cast<float>(static_cast<double>(j / 2) * step);
    ribbon[j].texCoord.v = static_cast<float>(j % 2);
  }
  const Camera& view = *camera();
  // The first segment writes pairs 0 and 1; each later pass saves pair i, overwrites it and pair i
  // + 1, then averages pair i.
  createPlane(view, points[0], points[1], width, ribbon.subspan(0, 4));
  for (size_t i = 1; i + 1 < n; ++i) {
    // An inner point's pair is the mean of the corners of its two segments.
    Vector3 left = ribbon[2 * i].position, right = ribbon[2 * i + 1].position;
    createPlane(view, points[i], points[i + 1], width, ribbon.subspan(2 * i, 4));
    ribbon[2 * i].position = (left + ribbon[2 * i].position) * 0.5f;
    ribbon[2 * i + 1].position = (right + ribbon[2 * i + 1].position) * 0.5f;
  }
  // Set before drawing so the count delegate reports this ribbon's length.
  ribbonVertices = static_cast<uint32_t>(2 * n);
  mesh->draw();
}

}  // namespace wux::video
