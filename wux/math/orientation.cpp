/*
 * Keeps the three axes of an orientation and turns them. Limited turns build a quaternion, clamp
 * its angle with slerp() and pass it to apply(), which rotates up and front and rebuilds right.
 * The direct lookat() and getBillboardOrientation() set the axes outright.
 */
#include "wux/math/orientation.h"

#include <cmath>

namespace wux::math {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr Vector3 WORLD_UP{0.0f, 0.0f, 1.0f};
constexpr Vector3 WORLD_FRONT{0.0f, 1.0f, 0.0f};

// Shared by every caller of getBillboardOrientation().
Orientation billboard;

}  // namespace

void Orientation::toMatrix(Matrix& m, const Vector3& position) const {
  m = Matrix(right.x, front.x, up.x, position.x, right.y, front.y, up.y, position.y, right.z,
             front.z, up.z, position.z, 0.0f, 0.0f, 0.0f, 1.0f);
}

void Orientation::apply(const Quaternion& q) {
  q.rotate(up);
  q.rotate(front);
  up.normalize();
  front.normalize();
  right.cross(front, up);
}

void Orientation::lookat(const Vector3& direction, float maxHalfAngle) {
  Quaternion q;
  // Nearly opposite directions fall back to a half turn about up, which is then cut to the allowed
  // angle.
  if (!q.set(front, direction)) q.set(up, PI);
  q.slerp(maxHalfAngle);
  apply(q);
}

void Orientation::lookat(const Vector3& direction) {
  front = direction;
  // Front (0, 1, 0) gives right (1, 0, 0) and then up (0, 0, 1).
  right.cross(front, WORLD_UP);
  // Facing straight up or down: any horizontal right will do, take the one
  // from world forward.
  if (right.square() < 0.0001f) right.cross(front, WORLD_FRONT);
  right.normalize();
  up.cross(right, front);
}

void Orientation::toHorizontal(float maxHalfAngle) {
  // With up.z at 1 or above, or NaN, there is nothing to turn.
  if (!(up.z < 1.0f)) return;
  Quaternion q;
  if (!q.set(up, WORLD_UP)) q.set(right, PI);
  q.slerp(maxHalfAngle);
  apply(q);
}

void Orientation::toRightHorizontal(float maxHalfAngle) {
  if (!(std::fabs(front.z) < 0.99f)) return;
  Vector3 target;
  // front x world up gives the horizontal right.
  target.cross(front, WORLD_UP);
  target.normalize();
  Quaternion q;
  if (!q.set(right, target)) q.set(front, PI);
  q.slerp(maxHalfAngle);
  apply(q);
}

void Orientation::toWorld(const Vector3& v, Vector3& r) const {
  Vector3 local = v;  // v may be r
  r = right * local.x;
  r += front * local.y;
  r += up * local.z;
}

void Orientation::toWorld(Vector3& v) const { toWorld(v, v); }

void Orientation::rotate(const Vector3& localAxis, float angle) {
  Vector3 axis;
  toWorld(localAxis, axis);
  Quaternion q;
  q.set(axis, angle);
  apply(q);
}

Orientation* getBillboardOrientation(float angle) {
  float s = std::sin(angle);
  float c = std::cos(angle);
  billboard.front = Vector3(-s, c, 0.0f);
  billboard.right = Vector3(c, s, 0.0f);
  billboard.up = WORLD_UP;
  return &billboard;
}

}  // namespace wux::math
