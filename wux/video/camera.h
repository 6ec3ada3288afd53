// wux.video.camera: the perspective camera of the Z-up world: a position, an
// orientation and four projection parameters, from which it keeps the
// projection and view matrices and the four side planes of its frustum. The
// scene owns one per split-screen view and calls update() each frame before
// drawing; game code turns stick input into ground directions, picks rays,
// places HUD items over world points and culls. Plain math: no GL calls,
// nothing allocated or thrown.
#pragma once

#include "wux/math/matrix.h"
#include "wux/math/orientation.h"
#include "wux/math/vector.h"

namespace wux::video {

using wux::math::Matrix;
using wux::math::Orientation;
using wux::math::Vector2;
using wux::math::Vector3;

class CameraProjection {
 public:
  virtual ~CameraProjection() = default;
  // Rebuilds the matrix unless all four equal the stored ones (NaN never
  // does); true when rebuilt.
  virtual bool update(float fov, float aspect, float near, float far);

  Matrix matrix;  // unset until first built
  float fov = 45.0f;
  float aspect = 1.0f;
  float near = 1.0f;
  float far = 10.0f;
};

class CameraView {
 public:
  virtual ~CameraView() = default;
  virtual void update(const Vector3* position, const Orientation* orientation);

  Matrix matrix = wux::math::IDENTITY_MATRIX;
};

class Camera {
 public:
  using Plane = Vector3;  // outward unit normal of a side plane, eye space

  Camera() = default;
  virtual ~Camera() = default;

  virtual Orientation* orientation() { return &orientationValue; }
  virtual CameraProjection* projection() { return &cameraProjection; }
  virtual CameraView* view() { return &cameraView; }
  // View from position and orientation; projection and planes when the
  // parameters changed (then true).
  virtual bool update();
  // Distance at which something h units high fills the view vertically.
  virtual float getDistance(float h) const;
  // Screen-relative v (x right, y up the screen) to a ground-plane vector.
  virtual void toWorld(const Vector2& v, Vector3& w) const;
  // A camera-facing quad's model matrix, rolled by angle about the view axis
  // and scaled per world axis.
  virtual void getBillboardMatrix(Matrix& m, const Vector3& position, float angle,
                                  const Vector3& scale) const;
  // Near and far points of the ray through (x, y) in [−1, 1] of the viewport.
  virtual void getRay(double x, double y, Vector3& nearPoint, Vector3& farPoint) const;
  // Screen-layer position: y in [−1, 1], x in [−aspect, aspect].
  virtual Vector2 toScreenPosition(const Vector3& p) const;
  // True when the sphere touches the view frustum of the last update().
  virtual bool isInFrame(const Vector3& p, float r) const;

  bool updatePlanes(float fov, float aspect);

  Vector3 position{0.0f, 0.0f, 0.0f};
  float fov = 45.0f;
  float aspect = 1.0f;
  float near = 1.0f;
  float far = 256.0f;
  Orientation orientationValue;
  CameraProjection cameraProjection;
  CameraView cameraView;
  Plane planes[4];  // left, right, bottom, top; NaN until the first update
};

}  // namespace wux::video
