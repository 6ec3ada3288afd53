/*
 * Sets, normalises, applies and interpolates rotation quaternions; the two slerp() overloads
 * either clamp a rotation's angle measured from the identity or blend toward another quaternion.
 */
#include "wux/math/quaternion.h"

namespace wux::math {

void Quaternion::normalize() {
  float n = std::sqrt(x * x + y * y + z * z + w * w);
  // Catches both a zero and a NaN length.
  if (!(n > 0.0f)) {
    identity();
    return;
  }
  float r = 1.0f / n;
  x *= r;
  y *= r;
  z *= r;
  w *= r;
}

bool Quaternion::set(const Vector3& from, const Vector3& to) {
  float d = from.dot(to);
  // Within about 14 degrees of opposite: -31/32.
  if (d <= -0.96875f) return false;
  Vector3 c;
  c.cross(from, to);
  // For unit vectors, s = 2 cos(theta/2) and the cross product has length sin theta, so c / s has
  // length sin(theta/2): x to y gives 90 degrees about z.
  float s = std::sqrt(2.0f * (1.0f + d));
  c /= s;
  *this = Quaternion(c.x, c.y, c.z, s / 2.0f);
  return true;
}

void Quaternion::set(const Vector3& axis, float angle) {
  float h = angle / 2.0f;
  float s = std::sin(h);
  *this = Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

void Quaternion::rotate(Vector3& v) const {
  Quaternion conjugate = *this;
  conjugate.invert();
  Quaternion r = *this * Quaternion(v.x, v.y, v.z, 0.0f) * conjugate;
  v = Vector3(r.x, r.y, r.z);
}

void Quaternion::slerp(float maxHalfAngle) {
  // a is the half angle; acos of a w outside [-1, 1] is NaN.
  float a = std::acos(w);
  if (std::isnan(a) || a <= maxHalfAngle) return;
  // Interpolation from the identity toward this, stopped at maxHalfAngle.
  float sinA = std::sin(a);
  float k1 = std::sin(maxHalfAngle) / sinA;
  float k0 = std::sin(a - maxHalfAngle) / sinA;
  x *= k1;
  y *= k1;
  z *= k1;
  w = w * k1 + k0;
}

void Quaternion::slerp(const Quaternion& q, float t) {
  float d = x * q.x + y * q.y + z * q.z + w * q.w;
  if (d < 0.0f) {
    // q and -q are the same rotation: take the shorter arc.
    d = -d;
    *this = Quaternion(-x, -y, -z, -w);
  }
  // Near-parallel quaternions blend linearly, which keeps sin(a) away from zero in the divisions.
  if (d < 0.95f) {
    float a = std::acos(d);
    float s = std::sin(a);
    float k1 = std::sin(a * t) / s;
    float k0 = std::sin((1.0f - t) * a) / s;
    x = x * k0 + q.x * k1;
    y = y * k0 + q.y * k1;
    z = z * k0 + q.z * k1;
    w = w * k0 + q.w * k1;
  } else {
    lerp(q, t);
  }
}

}  // namespace wux::math
