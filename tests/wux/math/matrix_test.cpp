#include "wux/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "tests/wux/math/reference.h"

using namespace wux::math;
using reference::D16;
using reference::D3;
using reference::expectVector;

namespace {

constexpr float PI = static_cast<float>(reference::PI);

void expectMatrix(const Matrix& actual, const D16& expected, double tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

Matrix rotationAboutZ(float angle) {
  Quaternion q;
  q.set(Vector3(0, 0, 1), angle);
  Matrix m;
  m.set(Vector3(0, 0, 0), q, Vector3(1, 1, 1));
  return m;
}

TEST(Matrix, SetComposesTranslationRotationScale) {
  Quaternion identity;
  identity.identity();
  Matrix m;
  m.set(Vector3(1, 2, 3), identity, Vector3(2, 2, 2));
  EXPECT_EQ(m, Matrix(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1));

  // Against the double reference: M v = p + R(q) (s * v).
  reference::Random random;
  for (int i = 0; i < 5000; ++i) {
    Vector3 p = random.vector(50.0f), s = random.vector(3.0f), v = random.vector(10.0f);
    Quaternion q = random.unitQuaternion();
    m.set(p, q, s);
    D3 scaled{double(s.x) * v.x, double(s.y) * v.y, double(s.z) * v.z};
    D3 expected = reference::add(reference::toD(p), reference::rotateBy(q, scaled));
    Vector3 r;
    m.transform(v, r);
    expectVector(r, expected, 1e-4);
    expectVector(m * v, expected, 1e-4);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
    EXPECT_EQ(m[14], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
  }
}

TEST(Matrix, TransformMovesRotateDoesNot) {
  Matrix m = rotationAboutZ(PI / 2);
  m[3] = 5;
  m[7] = 6;
  m[11] = 7;
  Vector3 point, direction;
  m.transform(Vector3(0, 0, 0), point);
  m.rotate(Vector3(0, 0, 0), direction);
  EXPECT_EQ(point, Vector3(5, 6, 7));
  EXPECT_EQ(direction, Vector3(0, 0, 0));
  m.rotate(Vector3(1, 0, 0), direction);
  expectVector(direction, {0, 1, 0}, 1e-6);
}

TEST(Matrix, ProductAgreesWithDoubleReference) {
  reference::Random random;
  for (int i = 0; i < 5000; ++i) {
    Matrix a = random.matrix(10.0f), b = random.matrix(10.0f);
    D16 expected = reference::multiply(reference::toD(a), reference::toD(b));
    // Sums kept in double: within a rounding of the float products.
    expectMatrix(a * b, expected, 1e-4);
    Matrix c;
    c.multiply(a, b);
    EXPECT_EQ(c, a * b);
    // Multiplying a matrix by itself in place uses a copy.
    Matrix square = a;
    square *= square;
    EXPECT_EQ(square, a * a);
  }
  Matrix a = random.matrix(10.0f);
  EXPECT_EQ(a * IDENTITY_MATRIX, a);
  EXPECT_EQ(IDENTITY_MATRIX * a, a);
}

TEST(Matrix, RightHandMatrixActsFirst) {
  Matrix translate, rotate = rotationAboutZ(PI / 2);
  translate.setTranslateMatrix(Vector3(10, 0, 0));
  Vector3 v(1, 0, 0);
  // Translate after rotating: (1,0,0) -> (0,1,0) -> (10,1,0).
  expectVector((translate * rotate) * v, {10, 1, 0}, 1e-5);
  // Rotate after translating: (1,0,0) -> (11,0,0) -> (0,11,0).
  expectVector((rotate * translate) * v, {0, 11, 0}, 1e-5);
  EXPECT_NE(translate * rotate, rotate * translate);
}

TEST(Matrix, ScaleMultipliesColumns) {
  reference::Random random;
  Matrix m;
  m.set(random.vector(5.0f), random.unitQuaternion(), Vector3(1, 2, 3));
  Matrix scaled = m;
  scaled.scale(2, -1, 0.5f);
  Matrix diagonal;
  diagonal.setScaleMatrix(2, -1, 0.5f);
  EXPECT_EQ(scaled, m * diagonal);
  EXPECT_EQ(diagonal, Matrix(2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1));
  // The bottom row is left as it is even when it is not affine.
  Matrix general = random.matrix(3.0f);
  Matrix g = general;
  g.scale(2, 3, 4);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g.at(3, c), general.at(3, c));
  EXPECT_EQ(g.at(1, 1), general.at(1, 1) * 3);
}

TEST(Matrix, InvertGivesTheInverse) {
  Matrix r;
  IDENTITY_MATRIX.invert(r);
  EXPECT_EQ(r, IDENTITY_MATRIX);

  // The first-column pivot has to come up from row 3; every step is exact.
  Matrix permuted(0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4, 8, 0, 0, 0);
  permuted.invert(r);
  EXPECT_EQ(r, Matrix(0, 0, 0, 0.125f, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.25f, 0));

  reference::Random random;
  for (int i = 0; i < 5000; ++i) {
    Matrix m;
    if (i % 2 == 0) {
      // Affine, as the engine builds them.
      m.set(random.vector(50.0f), random.unitQuaternion(), random.vector(4.0f));
      if (std::fabs(m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                    m[2] * (m[4] * m[9] - m[5] * m[8])) < 0.1f)
        continue;
    } else {
      m = random.matrix(1.0f);
      for (int d = 0; d < 4; ++d) m[5 * d] += 4.0f;  // kept well away from singular
    }
    Matrix before = m;
    m.invert(r);
    ASSERT_EQ(m, before);
    D16 product = reference::multiply(reference::toD(m), reference::toD(r));
    for (int e = 0; e < 16; ++e)
      ASSERT_NEAR(product[e], e % 5 == 0 ? 1.0 : 0.0, 1e-4) << "case " << i << " element " << e;
  }

  // The result may be written over the matrix itself.
  Matrix m = rotationAboutZ(0.3f);
  Matrix expected;
  m.invert(expected);
  m.invert(m);
  EXPECT_EQ(m, expected);
}

TEST(Matrix, InvertRejectsSingularMatrices) {
  struct Case {
    const char* name;
    Matrix m;
  };
  const Case CASES[] = {
      {"zero first column", Matrix(0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 1, 2, 0, 4, 5, 6)},
      {"zero matrix", Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"two equal rows", Matrix(1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 9, 1, 2, 3)},
      {"zero bottom row", Matrix(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 0)},
      {"flattening projection", Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)},
      {"row sum of two others", Matrix(1, 2, 0, 0, 0, 1, 2, 0, 1, 3, 2, 0, 0, 0, 0, 1)},
  };
  for (const Case& c : CASES) {
    Matrix before = c.m;
    Matrix r;
    try {
      c.m.invert(r);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "could not invert matrix") << c.name;
    }
    EXPECT_EQ(c.m, before) << c.name;
  }
}

TEST(Matrix, ViewLooksAlongFront) {
  reference::Random random;
  for (int i = 0; i < 1000; ++i) {
    // Unit axes with right = front x up.
    Vector3 front = random.unitVector();
    Vector3 right = random.perpendicularTo(front);
    Vector3 up;
    up.cross(right, front);
    Vector3 eye = random.vector(100.0f);

    Matrix view;
    view.view(eye, front, up, right);
    const double TOLERANCE = 1e-4;
    expectVector(view * eye, {0, 0, 0}, TOLERANCE);
    expectVector(view * (eye + front), {0, 0, -1}, TOLERANCE);
    expectVector(view * (eye + right), {1, 0, 0}, TOLERANCE);
    expectVector(view * (eye + up), {0, 1, 0}, TOLERANCE);
  }
}

TEST(Matrix, PerspectiveMatchesTheFixedFunctionProjection) {
  Matrix p;
  p.perspective(90, 1, 1, 3);
  EXPECT_FLOAT_EQ(p[0], 1);
  EXPECT_FLOAT_EQ(p[5], 1);
  EXPECT_FLOAT_EQ(p[10], -2);
  EXPECT_FLOAT_EQ(p[11], -3);
  EXPECT_EQ(p[14], -1);
  EXPECT_EQ(p[15], 0);

  struct Case {
    float fovy, aspect, near, far;
  };
  const Case CASES[] = {{45, 1, 1, 10}, {60, 16.0f / 9, 0.1f, 1000}, {30, 0.5f, 2, 3}};
  for (const Case& c : CASES) {
    p.perspective(c.fovy, c.aspect, c.near, c.far);
    double f = 1.0 / std::tan(c.fovy * reference::PI / 360);
    double depth = double(c.far) - c.near;
    D16 expected{f / c.aspect,
                 0,
                 0,
                 0,
                 0,
                 f,
                 0,
                 0,
                 0,
                 0,
                 -(double(c.far) + c.near) / depth,
                 -2.0 * c.near * c.far / depth,
                 0,
                 0,
                 -1,
                 0};
    for (int e = 0; e < 16; ++e)
      EXPECT_NEAR(p[e], expected[e], 1e-5 * std::max(1.0, std::fabs(expected[e])))
          << c.fovy << " element " << e;
    // The near plane lands on depth -1 and the far plane on +1.
    for (float z : {-c.near, -c.far}) {
      double clipZ = p[10] * z + p[11];
      double clipW = p[14] * z;
      EXPECT_NEAR(clipZ / clipW, z == -c.near ? -1.0 : 1.0, 1e-4) << c.fovy;
    }
  }
}

TEST(Matrix, OrthoMapsTheBoxOntoTheUnitCube) {
  Matrix o;
  o.ortho(Vector3(-1, -1, -1), Vector3(1, 1, 1));
  EXPECT_EQ(o, Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));

  struct Case {
    Vector3 a, b;
  };
  const Case CASES[] = {
      {{-256, -256, -1}, {256, 256, 1}},
      {{0, 0, 0}, {640, 480, 10}},
      {{-3, 2, 5}, {7, 4, -5}},
  };
  for (const Case& c : CASES) {
    o.ortho(c.a, c.b);
    expectVector(o * c.a, {-1, -1, 1}, 1e-6);
    expectVector(o * c.b, {1, 1, -1}, 1e-6);
  }
}

}  // namespace
