// wux.physics.shape: collision shapes over the wrapper's shape handles.
// Shapes are shared (std::shared_ptr<Shape>): a body, a ghost object, a sweep
// tester and a game record may all hold one, and the Shape releases its handle
// when the last holder lets go, so a shape shared by several bodies is freed
// once and never while Bullet still uses it. A TerrainShape also owns the
// triangle mesh its tree is built over. Shapes never move once made.
#pragma once

#include <span>

#include "wux/math/vector.h"
#include "wux/physics/bullet.h"

namespace wux::physics {

class Shape {
 public:
  virtual ~Shape();
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;

  virtual btCollisionShape* bulletInstance() const { return handle_; }

 protected:
  // Takes over handle; throws when it is null (the wrapper refused the values).
  Shape(btCollisionShape* handle, const char* what);
  Shape() = default;
  btCollisionShape* handle_ = nullptr;
};

// A static triangle mesh: points 0, 1, 2 are the first triangle, 3, 4, 5 the
// next. Throws std::invalid_argument for a count that is not a non-zero
// multiple of three or for a coordinate that is not finite.
class TerrainShape : public Shape {
 public:
  explicit TerrainShape(std::span<const math::Vector3> points);
  ~TerrainShape() override;
  int triangleCount() const;

 private:
  btTriangleMesh* mesh_ = nullptr;
};

// Half extents.
class BoxShape : public Shape {
 public:
  BoxShape(float x, float y, float z);
};

// Along z; height is the cylinder part (total length height + 2 radius).
class CapsuleZShape : public Shape {
 public:
  CapsuleZShape(float radius, float height);
};

class SphereShape : public Shape {
 public:
  explicit SphereShape(float radius);
  // Changes the radius in place, for every holder at once.
  virtual void radius(float r);
};

// The infinite plane n . p = constant.
class StaticPlaneShape : public Shape {
 public:
  StaticPlaneShape(float nx, float ny, float nz, float constant);
};

}  // namespace wux::physics
