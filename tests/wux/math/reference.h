// Double-precision reference arithmetic and seeded random inputs for the
// math tests: the float code is checked against these, computed the
// textbook way rather than the way the engine computes them.
#pragma once

#include <array>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "wux/math/matrix.h"
#include "wux/math/quaternion.h"
#include "wux/math/vector.h"

namespace reference {

using wux::math::Matrix;
using wux::math::Quaternion;
using wux::math::Vector3;

constexpr double PI = 3.14159265358979323846;

struct D3 {
  double x, y, z;
};

inline D3 toD(const Vector3& v) { return {v.x, v.y, v.z}; }
inline D3 add(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 mul(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(D3 a) { return std::sqrt(dot(a, a)); }
inline D3 cross(D3 a, D3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Rodrigues' rotation of v by angle about the unit axis.
inline D3 rotateAbout(D3 v, D3 axis, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  return add(add(mul(v, c), mul(cross(axis, v), s)), mul(axis, dot(axis, v) * (1 - c)));
}

// Axis and angle of a unit quaternion, then Rodrigues: independent of the
// Hamilton product the engine uses.
inline D3 rotateBy(const Quaternion& q, D3 v) {
  D3 u{q.x, q.y, q.z};
  double s = length(u);
  if (s == 0.0) return v;
  double angle = 2.0 * std::atan2(s, static_cast<double>(q.w));
  return rotateAbout(v, mul(u, 1.0 / s), angle);
}

// Angle between two vectors, in double.
inline double angleBetween(const Vector3& a, const Vector3& b) {
  D3 da = toD(a), db = toD(b);
  return std::atan2(length(cross(da, db)), dot(da, db));
}

inline void expectVector(const Vector3& actual, D3 expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

using D16 = std::array<double, 16>;

inline D16 toD(const Matrix& m) {
  D16 r;
  for (int i = 0; i < 16; ++i) r[i] = m[i];
  return r;
}

inline D16 multiply(const D16& a, const D16& b) {
  D16 r{};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) r[4 * j + i] += a[4 * j + k] * b[4 * k + i];
  return r;
}

inline D3 transform(const D16& m, D3 v) {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3], m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
          m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11]};
}

// Seeded so that a failure reproduces.
class Random {
 public:
  explicit Random(unsigned seed = 20261212u) : engine_(seed) {}

  float uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(engine_);
  }
  int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  Vector3 vector(float extent) {
    return Vector3(uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent));
  }
  Vector3 unitVector() {
    for (;;) {
      Vector3 v = vector(1.0f);
      float q = v.square();
      if (q > 0.01f && q <= 1.0f) return v * (1.0f / std::sqrt(q));
    }
  }
  // A unit vector at right angles to v.
  Vector3 perpendicularTo(const Vector3& v) {
    Vector3 side;
    side.cross(v, unitVector());
    side.normalize();
    return side;
  }
  Quaternion unitQuaternion() {
    Vector3 axis = unitVector();
    Quaternion q;
    q.set(axis, uniform(-static_cast<float>(PI), static_cast<float>(PI)));
    return q;
  }
  Matrix matrix(float extent) {
    Matrix m;
    for (int i = 0; i < 16; ++i) m[i] = uniform(-extent, extent);
    return m;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace reference
