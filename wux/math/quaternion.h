// Rotation quaternions of bones, poses and turning motions.
// A Quaternion is a plain value of four 32-bit floats x, y, z, w (vector part
// first); a rotation by angle a about the unit axis u is (u sin(a/2), cos(a/2)).
// A new quaternion holds NaN components until it is set. Unit length is
// assumed by invert(), rotate() and Matrix::set but never enforced here.
// Nothing here allocates or throws.
#pragma once

#include "wux/math/vector.h"

namespace wux::math {

struct Quaternion {
  static constexpr float NOT_SET = std::numeric_limits<float>::quiet_NaN();

  float x = NOT_SET;
  float y = NOT_SET;
  float z = NOT_SET;
  float w = NOT_SET;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  constexpr void identity() { *this = Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }

  // Unit length; a zero or NaN length gives the identity.
  void normalize();

  // Shortest-arc rotation taking the unit vector from to the unit vector to.
  // When they are within about 14 degrees of opposite the arc is ill-defined:
  // returns false and leaves the quaternion unchanged.
  bool set(const Vector3& from, const Vector3& to);

  // Rotation by angle radians about axis (not normalised here).
  void set(const Vector3& axis, float angle);

  // Hamilton product this * q: q is applied first when rotating.
  constexpr Quaternion operator*(const Quaternion& q) const {
    return Quaternion(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                      w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z);
  }
  constexpr Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }

  // The conjugate, which is the inverse of a unit quaternion.
  constexpr void invert() {
    x = -x;
    y = -y;
    z = -z;
  }

  // this = (v, 0), the pure quaternion of a vector.
  constexpr void invert(const Vector3& v) { *this = Quaternion(v.x, v.y, v.z, 0.0f); }

  // v = vector part of this * (v, 0) * conjugate(this).
  void rotate(Vector3& v) const;

  // Limits the rotation to the half angle maxHalfAngle about the same axis;
  // a smaller rotation (or a w outside [-1, 1]) is left unchanged.
  void slerp(float maxHalfAngle);

  // Spherical interpolation from this (t = 0) to q (t = 1) along the shorter
  // arc; close quaternions are blended linearly, without normalising.
  void slerp(const Quaternion& q, float t);

  // this * (1 - t) + q * t per component, not normalised.
  constexpr void lerp(const Quaternion& q, float t) {
    float u = 1.0f - t;
    x = x * u + q.x * t;
    y = y * u + q.y * t;
    z = z * u + q.z * t;
    w = w * u + q.w * t;
  }

  constexpr bool operator==(const Quaternion& q) const {
    return x == q.x && y == q.y && z == q.z && w == q.w;
  }
};

}  // namespace wux::math
