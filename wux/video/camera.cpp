/*
 * Keeps a camera's view and projection matrices and its four side planes, and maps between screen,
 * ray and world coordinates. Camera::update rebuilds the view on every call, but the projection
 * and planes only when fov, aspect, near or far changed, so the planes that isInFrame reads match
 * the projection. Every fov is in degrees and goes through halfTan.
 */
#include "wux/video/camera.h"

#include <cmath>
#include <numbers>

namespace wux::video {

namespace {
// Tangent of half a field of view given in degrees: fov 90 gives tan 45° = 1.
float halfTan(float fov) { return std::tan(fov * 0.5f * std::numbers::pi_v<float> / 180.0f); }
}  // namespace

// A NaN parameter never compares equal, so it rebuilds the matrix on every call.
bool CameraProjection::update(float f, float a, float n, float d) {
  if (f == fov && a == aspect && n == near && d == far) return false;
  matrix.perspective(f, a, n, d);
  fov = f;
  aspect = a;
  near = n;
  far = d;
  return true;
}

void CameraView::update(const Vector3* position, const Orientation* orientation) {
  matrix.view(*position, orientation->front, orientation->up, orientation->right);
}

bool Camera::update() {
  cameraView.update(&position, &orientationValue);
  if (!cameraProjection.update(fov, aspect, near, far)) return false;
  updatePlanes(fov, aspect);
  return true;
}

// Distance at which a height h fills the view: fov 90 and h 10 give 10 · 0.5 / 1 = 5.
float Camera::getDistance(float h) const { return h * 0.5f / halfTan(fov); }

void Camera::toWorld(const Vector2& v, Vector3& w) const {
  Vector3 d = orientationValue.front;
  // A nearly vertical front gives no heading, so up stands in, negated when the camera looks
  // upward.
  if (std::fabs(d.z) > 0.9f) {
    d = orientationValue.up;
    if (orientationValue.front.z > 0.0f) d = -d;
  }
  d.z = 0.0f;
  d.normalize();
  // v.y runs along the heading d and v.x along (d.y, −d.x), d turned a quarter clockwise.
  w = Vector3(d.x * v.y + d.y * v.x, d.y * v.y - d.x * v.x, 0.0f);
}

void Camera::getBillboardMatrix(Matrix& m, const Vector3& p, float angle,
                                const Vector3& scale) const {
  const Orientation& o = orientationValue;
  // Columns of A: right, up, −front.
  const float a[3][3] = {{o.right.x, o.up.x, -o.front.x},
                         {o.right.y, o.up.y, -o.front.y},
                         {o.right.z, o.up.z, -o.front.z}};
  // B turns by angle about A's third column, the view axis.
  const float c = std::cos(angle), s = std::sin(angle);
  const float b[3][3] = {{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const float rowScale[3] = {scale.x, scale.y, scale.z};
  // m's upper 3×3 is A·B, with row r then scaled by scale[r].
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k)
      m.at(r, k) = (a[r][0] * b[0][k] + a[r][1] * b[1][k] + a[r][2] * b[2][k]) * rowScale[r];
  }
  m.at(0, 3) = p.x;
  m.at(1, 3) = p.y;
  m.at(2, 3) = p.z;
  m.at(3, 0) = m.at(3, 1) = m.at(3, 2) = 0.0f;
  m.at(3, 3) = 1.0f;
}

void Camera::getRay(double x, double y, Vector3& nearPoint, Vector3& farPoint) const {
  const float t = halfTan(fov);
  // x and y in −1..1 span the near plane, ±aspect·t·near wide and ±t·near high; the second
  // component is depth.
  Vector3 n(float(aspect * t * near * x), near, float(t * near * y));
  orientationValue.toWorld(n);
  // The far point is the same vector stretched by far/near, so both points lie on one ray from
  // position.
  const float k = far / near;
  farPoint = Vector3(n.x * k, n.y * k, n.z * k) + position;
  nearPoint = n + position;
}

Vector2 Camera::toScreenPosition(const Vector3& p) const {
  const Vector3 d = p - position;
  const float t = halfTan(fov);
  // This reduces to front·d · t: with fov 90, a point 10 ahead and 10 up gives y = 1.
  const float depth = orientationValue.front.dot(d) / near * (t * near);
  return Vector2(orientationValue.right.dot(d) / depth, orientationValue.up.dot(d) / depth);
}

bool Camera::isInFrame(const Vector3& p, float r) const {
  const Matrix& v = cameraView.matrix;
  // View-space coordinates; the camera looks down −z.
  const float z = v.at(2, 0) * p.x + v.at(2, 1) * p.y + v.at(2, 2) * p.z + v.at(2, 3);
  const float x = v.at(0, 0) * p.x + v.at(0, 1) * p.y + v.at(0, 2) * p.z + v.at(0, 3);
  const float y = v.at(1, 0) * p.x + v.at(1, 1) * p.y + v.at(1, 2) * p.z + v.at(1, 3);
  // Written as "inside" tests so that any NaN counts as outside.
  if (!(near <= -z + r)) return false;
  if (!(-z - r <= far)) return false;
  if (!(planes[0].x * x + planes[0].z * z <= r)) return false;
  if (!(planes[1].x * x + planes[1].z * z <= r)) return false;
  if (!(planes[3].y * y + planes[3].z * z <= r)) return false;
  if (!(planes[2].y * y + planes[2].z * z <= r)) return false;
  return true;
}

bool Camera::updatePlanes(float f, float asp) {
  const float t = halfTan(f);
  const float a = asp * t;
  // k and m scale the plane normals to unit length, so each test measures the distance past a side
  // plane against r.
  const float k = 1.0f / std::sqrt(1.0f + a * a);
  const float m = 1.0f / std::sqrt(1.0f + t * t);
  planes[0] = Plane(-k, 0.0f, a * k);
  planes[1] = Plane(k, 0.0f, a * k);
  planes[2] = Plane(0.0f, -m, t * m);
  planes[3] = Plane(0.0f, m, t * m);
  return true;
}

}  // namespace wux::video
