/*
 * Builds and combines row-major 4x4 matrices. The product operators multiply into a fresh local
 * because multiply() must not write its own inputs. transform() and rotate() apply the top three
 * rows to a point or to a direction. invert() eliminates on a 4x8 double copy and throws on an
 * exactly zero pivot.
 */
#include "wux/math/matrix.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace wux::math {

// Column c of the rotation is multiplied by component c of s, giving R times S; p fills column 3.
void Matrix::set(const Vector3& p, const Quaternion& q, const Vector3& s) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  *this = Matrix((1.0f - 2.0f * (y * y + z * z)) * s.x, 2.0f * (x * y - w * z) * s.y,
                 2.0f * (x * z + w * y) * s.z, p.x, 2.0f * (x * y + w * z) * s.x,
                 (1.0f - 2.0f * (x * x + z * z)) * s.y, 2.0f * (y * z - w * x) * s.z, p.y,
                 2.0f * (x * z - w * y) * s.x, 2.0f * (y * z + w * x) * s.y,
                 (1.0f - 2.0f * (x * x + y * y)) * s.z, p.z, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Indices 3, 7 and 11 are column 3, which transform() adds as the translation.
void Matrix::setTranslateMatrix(const Vector3& v) {
  identity();
  m[3] = v.x;
  m[7] = v.y;
  m[11] = v.z;
}

void Matrix::setScaleMatrix(float x, float y, float z) {
  *this = Matrix(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

Matrix Matrix::operator*(const Matrix& b) const {
  Matrix r;
  r.multiply(*this, b);
  return r;
}

Vector3 Matrix::operator*(const Vector3& v) const {
  Vector3 r;
  transform(v, r);
  return r;
}

Matrix& Matrix::operator*=(const Matrix& b) {
  // Into a fresh target: b may be this matrix itself.
  Matrix r;
  r.multiply(*this, b);
  return *this = r;
}

void Matrix::rotate(const Vector3& v, Vector3& r) const {
  r = Vector3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
              m[8] * v.x + m[9] * v.y + m[10] * v.z);
}

void Matrix::transform(const Vector3& v, Vector3& r) const {
  r = Vector3(m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3],
              m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
              m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11]);
}

// Element (j, i) is row j of a dotted with column i of b; each product is rounded to float, and
// the sum is rounded only once.
void Matrix::multiply(const Matrix& a, const Matrix& b) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        float product = a.m[4 * j + k] * b.m[4 * k + i];
        sum += product;
      }
      m[4 * j + i] = static_cast<float>(sum);
    }
  }
}

namespace {

[[noreturn]] void throwSingular() { throw std::runtime_error("could not invert matrix"); }

// Moves the row with the strictly larger absolute value in column c up by
// one when it is lower; swaps the handles, not the rows.
void pivot(double*& upper, double*& lower, int c) {
  if (std::fabs(lower[c]) > std::fabs(upper[c])) std::swap(upper, lower);
}

// row -= factor * pivotRow right of column in the left half, and in the
// right half only where the pivot row is non-zero (it starts sparse).
void eliminate(double* row, const double* pivotRow, int column) {
  double factor = row[column] / pivotRow[column];
  for (int c = column + 1; c < 4; ++c) row[c] -= factor * pivotRow[c];
  for (int c = 4; c < 8; ++c)
    if (pivotRow[c] != 0.0) row[c] -= factor * pivotRow[c];
}

}  // namespace

void Matrix::invert(Matrix& r) const {
  // The left half holds this matrix and the right half the identity; the same row operations turn
  // the right half into the inverse.
  double work[4][8];
  double* row[4];
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) {
      work[i][c] = m[4 * i + c];
      work[i][4 + c] = (i == c) ? 1.0 : 0.0;
    }
    row[i] = work[i];
  }

  // Bubbling up from the bottom brings the largest absolute value of column 0 to row 0: for column
  // values 1, 0, 5 and -7, the -7 row rises to the top.
  pivot(row[2], row[3], 0);
  pivot(row[1], row[2], 0);
  pivot(row[0], row[1], 0);
  if (row[0][0] == 0.0) throwSingular();
  for (int i = 1; i < 4; ++i) eliminate(row[i], row[0], 0);

  pivot(row[2], row[3], 1);
  pivot(row[1], row[2], 1);
  if (row[1][1] == 0.0) throwSingular();
  for (int i = 2; i < 4; ++i) eliminate(row[i], row[1], 1);

  pivot(row[2], row[3], 2);
  if (row[2][2] == 0.0) throwSingular();
  {
    // The last elimination, inline: the right half is updated without skipping zeros.
    double factor = row[3][2] / row[2][2];
    for (int c = 3; c < 8; ++c) row[3][c] -= factor * row[2][c];
  }

  if (row[3][3] == 0.0) throwSingular();

  double* r0 = row[0];
  double* r1 = row[1];
  double* r2 = row[2];
  double* r3 = row[3];
  // Back substitution from the bottom: each row removes the finished rows below it, then divides
  // by its own pivot, so the order of these loops matters.
  double s = 1.0 / r3[3];
  for (int c = 4; c < 8; ++c) r3[c] *= s;
  for (int c = 4; c < 8; ++c) r2[c] = (r2[c] - r2[3] * r3[c]) / r2[2];
  for (int c = 4; c < 8; ++c) r1[c] -= r1[3] * r3[c];
  for (int c = 4; c < 8; ++c) r0[c] -= r0[3] * r3[c];
  for (int c = 4; c < 8; ++c) r1[c] = (r1[c] - r1[2] * r2[c]) / r1[1];
  for (int c = 4; c < 8; ++c) r0[c] -= r0[2] * r2[c];
  for (int c = 4; c < 8; ++c) r0[c] = (r0[c] - r0[1] * r1[c]) / r0[0];

  // Row swaps do not change the inverse, so the right halves in pivoted order are its rows,
  // rounded to float.
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) r.m[4 * i + c] = static_cast<float>(row[i][4 + c]);
}

void Matrix::scale(float x, float y, float z) {
  for (int row = 0; row < 3; ++row) {
    m[4 * row + 0] *= x;
    m[4 * row + 1] *= y;
    m[4 * row + 2] *= z;
  }
}

// The rows are right, up and -front, with translation -R eye, so eye maps to the origin.
void Matrix::view(const Vector3& eye, const Vector3& front, const Vector3& up,
                  const Vector3& right) {
  *this = Matrix(right.x, right.y, right.z, -right.dot(eye), up.x, up.y, up.z, -up.dot(eye),
                 -front.x, -front.y, -front.z, front.dot(eye), 0.0f, 0.0f, 0.0f, 1.0f);
}

// a is half of fovy in radians and c its cotangent, so fovy 90 gives c = 1; after division by w =
// -z, depth -near maps to -1 and -far to 1.
void Matrix::perspective(float fovy, float aspect, float near, float far) {
  constexpr float PI = 3.14159265358979323846f;
  float a = fovy * PI / 360.0f;
  float s = std::sin(a);
  float c = std::cos(a) / s;
  float depth = far - near;
  *this = Matrix(c / aspect, 0, 0, 0, 0, c, 0, 0, 0, 0, -(far + near) / depth,
                 -2.0f * near * far / depth, 0, 0, -1, 0);
}

// For example, a.x = 0 and b.x = 10 map x = 0 to -1 and x = 10 to 1.
void Matrix::ortho(const Vector3& a, const Vector3& b) {
  float w = b.x - a.x, h = b.y - a.y, d = b.z - a.z;
  *this = Matrix(2.0f / w, 0, 0, -(b.x + a.x) / w, 0, 2.0f / h, 0, -(b.y + a.y) / h, 0, 0,
                 -2.0f / d, (b.z + a.z) / d, 0, 0, 0, 1);
}

}  // namespace wux::math
