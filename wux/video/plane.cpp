#include "wux/video/plane.h"

#include <array>
#include <utility>

#include "wux/video/basicmesh.h"
#include "wux/video/genericdisplaylist.h"

namespace wux::video {

namespace {

// Strip order: two corners along the first texture axis, then the two
// opposite ones.
constexpr std::array<Vertex<1>, 4> XY_VERTICES = {{
    {Vector3(-1, -1, 0), {0, 0}},
    {Vector3(1, -1, 0), {1, 0}},
    {Vector3(-1, 1, 0), {0, 1}},
    {Vector3(1, 1, 0), {1, 1}},
}};

constexpr std::array<Vertex<1>, 4> XZ_VERTICES = {{
    {Vector3(-1, 0, -1), {0, 0}},
    {Vector3(-1, 0, 1), {1, 0}},
    {Vector3(1, 0, -1), {0, 1}},
    {Vector3(1, 0, 1), {1, 1}},
}};

template <int KIND>
std::shared_ptr<DisplayList>& sharedList() {
  // Kept for the whole run, never destroyed: releasing a GL list after the
  // window closed would talk to a dead context.
  static auto* list = new std::shared_ptr<DisplayList>();
  return *list;
}

}  // namespace

template <int KIND>
Plane<KIND>::Plane(std::shared_ptr<Texture> texture, GraphicContext& context) {
  planeMaterial.texture = std::move(texture);
  std::shared_ptr<DisplayList>& shared = sharedList<KIND>();
  if (!shared) {
    const auto& vertices = KIND == PLANE_XY ? XY_VERTICES : XZ_VERTICES;
    shared = std::make_shared<StaticDisplayList<1>>(std::span<const Vertex<1>>(vertices), context);
  }
}

template <int KIND>
Material* Plane<KIND>::material() {
  return &planeMaterial;
}

template <int KIND>
std::shared_ptr<DisplayList> Plane<KIND>::displayList() {
  return sharedList<KIND>();
}

template <int KIND>
const std::shared_ptr<DisplayList>& Plane<KIND>::sharedDisplayList() {
  return sharedList<KIND>();
}

template class Plane<PLANE_XZ>;
template class Plane<PLANE_XY>;

std::shared_ptr<Mesh> createZPlane(std::shared_ptr<Texture> texture, GraphicContext& context) {
  return std::make_shared<BasicMesh>(
      std::make_shared<Plane<PLANE_XY>>(std::move(texture), context));
}

std::shared_ptr<Mesh> createYPlane(std::shared_ptr<Texture> texture, GraphicContext& context) {
  return std::make_shared<BasicMesh>(
      std::make_shared<Plane<PLANE_XZ>>(std::move(texture), context));
}

}  // namespace wux::video
