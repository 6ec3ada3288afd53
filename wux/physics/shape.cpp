/*
 * Wraps collision-shape handles. The base class releases its handle, and each subclass only passes
 * its wrapper constructor's result to it. TerrainShape also builds and owns the triangle mesh its
 * tree shape refers to, and releases it after the tree.
 */
#include "wux/physics/shape.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace wux::physics {

Shape::Shape(btCollisionShape* handle, const char* what) : handle_(handle) {
  // A throw here means no handle was ever stored, so nothing is left to release.
  if (!handle_) throw std::runtime_error(std::string("wux.physics.shape: couldn't create ") + what);
}

Shape::~Shape() { btCollisionShape_release(handle_); }

TerrainShape::TerrainShape(std::span<const math::Vector3> points) {
  // Six points make two triangles. Seven points, or none, throw before anything is created.
  if (points.empty() || points.size() % 3 != 0)
    throw std::invalid_argument(
        "wux.physics.shape: terrain needs a non-zero multiple of three points, got " +
        std::to_string(points.size()));
  // Every point is checked before the mesh is made, so bad input never leaves a mesh behind.
  for (const math::Vector3& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      throw std::invalid_argument("wux.physics.shape: terrain point is not finite");
  mesh_ = btTriangleMesh_create();
  // Each pass takes the next three points as one triangle.
  for (std::size_t i = 0; i < points.size(); i += 3)
    btTriangleMesh_addTriangle(mesh_, points[i].data(), points[i + 1].data(), points[i + 2].data());
  handle_ = btBvhTriangleMeshShape_create(mesh_);
  if (!handle_) {
    // The constructor is throwing, so the destructor will not run and the mesh must be released
    // here.
    btTriangleMesh_release(mesh_);
    throw std::runtime_error("wux.physics.shape: couldn't create terrain");
  }
}

// The tree shape goes first: it refers to the mesh.
TerrainShape::~TerrainShape() {
  btCollisionShape_release(handle_);
  // The base destructor runs next and releases handle_ as well. Nulling it means the base is
  // handed null rather than the tree that was just freed.
  handle_ = nullptr;
  btTriangleMesh_release(mesh_);
}

int TerrainShape::triangleCount() const { return btTriangleMesh_getNumTriangles(mesh_); }

BoxShape::BoxShape(float x, float y, float z) : Shape(btBoxShape_create(x, y, z), "box") {}

CapsuleZShape::CapsuleZShape(float radius, float height)
    : Shape(btCapsuleShapeZ_create(radius, height), "capsule") {}

SphereShape::SphereShape(float radius) : Shape(btSphereShape_create(radius), "sphere") {}

// The change acts on the shared handle, so every body using this shape sees the new radius.
void SphereShape::radius(float r) { btSphereShape_setRadius(handle_, r); }

StaticPlaneShape::StaticPlaneShape(float nx, float ny, float nz, float constant)
    : Shape(btStaticPlaneShape_create(nx, ny, nz, constant), "plane") {}

}  // namespace wux::physics
