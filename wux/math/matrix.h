// The 4x4 float matrix of model transforms, bones, cameras and skinning.
// Row-major: element 4r + c is row r, column c; matrices act on column
// vectors (v' = M v), so an affine matrix keeps its translation in column 3.
// OpenGL wants column-major, so the graphics layer transposes on hand-over.
// A Matrix is a plain value; a new one holds NaN elements until it is set.
// Operations write into the matrix they are called on or into an out
// parameter; only invert() throws (on a singular matrix), nothing allocates.
#pragma once

#include "wux/math/quaternion.h"
#include "wux/math/vector.h"

namespace wux::math {

struct Matrix {
  static constexpr float NOT_SET = std::numeric_limits<float>::quiet_NaN();

  float m[16] = {NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET,
                 NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET, NOT_SET};

  constexpr Matrix() = default;
  // Elements row by row.
  constexpr Matrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33)
      : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}

  constexpr float& operator[](int i) { return m[i]; }
  constexpr float operator[](int i) const { return m[i]; }
  constexpr float& at(int row, int column) { return m[4 * row + column]; }
  constexpr float at(int row, int column) const { return m[4 * row + column]; }
  float* data() { return m; }
  const float* data() const { return m; }

  constexpr void identity() { *this = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

  // this = T(position) R(rotation) S(scale), written directly. The rotation
  // is not normalised first.
  void set(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

  void setTranslateMatrix(const Vector3& v);
  void setScaleMatrix(float x, float y, float z);

  // A new matrix this * m; this is unchanged.
  Matrix operator*(const Matrix& b) const;
  // The first three rows of M (v, 1), no division by w.
  Vector3 operator*(const Vector3& v) const;
  // this = this * b; b may be this matrix itself.
  Matrix& operator*=(const Matrix& b);

  // r = upper-left 3x3 times v: a direction, no translation.
  void rotate(const Vector3& v, Vector3& r) const;
  // r = first three rows of M (v, 1): a point.
  void transform(const Vector3& v, Vector3& r) const;

  // this = a * b, products in float summed in double. this must be neither
  // a nor b: it is written while they are read.
  void multiply(const Matrix& a, const Matrix& b);

  // r = inverse of this (Gauss-Jordan in double with partial pivoting);
  // throws std::runtime_error("could not invert matrix") when a pivot is
  // exactly zero, leaving r unusable. this is unchanged.
  void invert(Matrix& r) const;

  // this = this * diag(x, y, z, 1); the bottom row is not touched.
  void scale(float x, float y, float z);

  // Camera view for unit axes with right = front x up: looks along +front,
  // eye-space -z being front.
  void view(const Vector3& eye, const Vector3& front, const Vector3& up, const Vector3& right);

  // The classic fixed-function perspective projection, fovy in degrees.
  // Callers keep far != near and fovy off multiples of 360.
  void perspective(float fovy, float aspect, float near, float far);

  // Maps the box from corner a to corner b onto the unit cube: x and y from
  // a -> -1 to b -> 1, z from a -> 1 to b -> -1.
  void ortho(const Vector3& a, const Vector3& b);

  constexpr bool operator==(const Matrix& b) const {
    for (int i = 0; i < 16; ++i)
      if (!(m[i] == b.m[i])) return false;
    return true;
  }
};

// The identity; screen passes and skinned meshes use it as the model matrix.
inline constexpr Matrix IDENTITY_MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

}  // namespace wux::math
