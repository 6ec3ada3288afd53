/*
 * Checks the float Quaternion against double arithmetic written out independently in reference.h,
 * and against hand-worked cases. It covers the Hamilton product, rotate, axis-angle and
 * shortest-arc set, half-angle limiting, interpolation between rotations, normalize, and invert.
 * The random loops draw from reference::Random, whose fixed seed makes any failing iteration
 * reproduce. Expected values are computed in double so the tolerances measure the float code's own
 * rounding.
 */
#include "wux/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/wux/math/reference.h"

using namespace wux::math;
using reference::D3;
using reference::expectVector;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float PI = static_cast<float>(reference::PI);

// Compares component by component, so q and -q count as different even though they give the same
// rotation.
void expectQuaternion(const Quaternion& q, double x, double y, double z, double w,
                      double tolerance) {
  EXPECT_NEAR(q.x, x, tolerance);
  EXPECT_NEAR(q.y, y, tolerance);
  EXPECT_NEAR(q.z, z, tolerance);
  EXPECT_NEAR(q.w, w, tolerance);
}

// Builds through set(axis, angle) because a default Quaternion holds NaN, as the last test shows.
Quaternion about(Vector3 axis, float angle) {
  Quaternion q;
  q.set(axis, angle);
  return q;
}

TEST(Quaternion, ProductAndRotationAgreeWithDoubleReference) {
  reference::Random random;
  for (int i = 0; i < 10000; ++i) {
    Quaternion a = random.unitQuaternion(), b = random.unitQuaternion();
    Vector3 v = random.vector(10.0f);

    // The product written out in double.
    double x1 = a.x, y1 = a.y, z1 = a.z, w1 = a.w, x2 = b.x, y2 = b.y, z2 = b.z, w2 = b.w;
    // The expected values below are the Hamilton product with (x, y, z) as the vector part and w
    // as the scalar part.
    Quaternion p = a * b;
    expectQuaternion(p, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                     w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2,
                     w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, 1e-6);

    // rotate matches axis-angle (Rodrigues) in double.
    Vector3 r = v;
    a.rotate(r);
    // rotateBy goes through axis, angle and Rodrigues rather than a product, so a shared mistake
    // in the product cannot hide here; |v| reaches about 17.3, hence 2e-5.
    expectVector(r, reference::rotateBy(a, reference::toD(v)), 2e-5);

    // The right-hand factor acts first.
    Vector3 composed = v, stepwise = v;
    // composed uses p = a * b, while stepwise applies b and then a; agreement means a * b rotates
    // by b first, as matrices compose.
    p.rotate(composed);
    b.rotate(stepwise);
    a.rotate(stepwise);
    expectVector(composed, reference::toD(stepwise), 5e-5);

    // The conjugate undoes a unit rotation.
    Quaternion inverse = a;
    // invert negates the vector part, which is the inverse only for unit quaternions, and
    // unitQuaternion supplies those. r still holds v rotated by a, so this should give v back.
    inverse.invert();
    inverse.rotate(r);
    expectVector(r, reference::toD(v), 5e-5);
    Quaternion product = a;
    product *= inverse;
    // A unit quaternion times its conjugate is the identity (0, 0, 0, 1).
    expectQuaternion(product, 0, 0, 0, 1, 1e-6);
  }
}

TEST(Quaternion, SetFromAxisAndAngle) {
  struct Case {
    Vector3 axis;
    float angle;
    Vector3 v;
    Vector3 expected;
  };
  // Right-handed: +90 degrees about z carries x onto y, and 180 degrees about y carries x onto -x.
  const Case CASES[] = {
      {{0, 0, 1}, PI / 2, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, -PI / 2, {1, 0, 0}, {0, -1, 0}},
      {{1, 0, 0}, PI / 2, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, PI, {1, 0, 0}, {-1, 0, 0}},
      {{0, 0, 1}, 0, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : CASES) {
    Quaternion q = about(c.axis, c.angle);
    Vector3 v = c.v;
    q.rotate(v);
    expectVector(v, reference::toD(c.expected), 1e-6);
  }
  // The axis is taken as given: a longer axis scales the vector part.
  Quaternion q = about(Vector3(0, 0, 2), PI);
  // With angle PI the half angle is PI / 2, so the vector part is 2 * sin(PI / 2) = 2 and w is
  // about zero.
  expectQuaternion(q, 0, 0, 2, std::cos(PI / 2), 1e-6);
}

TEST(Quaternion, ShortestArcBetweenDirections) {
  const Vector3 X(1, 0, 0);
  // Starts away from the identity so the check shows set overwriting every component.
  Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_TRUE(q.set(X, X));
  EXPECT_EQ(q, Quaternion(0, 0, 0, 1));

  // Nearly opposite (d <= -31/32) fails and leaves the quaternion alone.
  struct Case {
    float dot;
    bool ok;
  };
  // -0.96875 is -31/32, the first case that fails; -0.96 sits just above it and succeeds.
  const Case CASES[] = {{-1.0f, false}, {-0.96875f, false}, {-0.96f, true}, {0.0f, true}};
  for (const Case& c : CASES) {
    // A unit vector in the xy plane whose dot with X is exactly c.dot.
    Vector3 to(c.dot, std::sqrt(1 - c.dot * c.dot), 0);
    Quaternion before(0.1f, 0.2f, 0.3f, 0.4f);
    Quaternion r = before;
    EXPECT_EQ(r.set(X, to), c.ok) << c.dot;
    if (!c.ok) {
      // The exact comparison shows a failed set writes nothing.
      EXPECT_EQ(r, before);
    }
  }

  reference::Random random;
  for (int i = 0; i < 10000; ++i) {
    Vector3 from = random.unitVector(), to = random.unitVector();
    Quaternion r;
    if (!r.set(from, to)) {
      // A failure is allowed only for nearly opposite directions.
      ASSERT_LE(from.dot(to), -0.96875f);
      continue;
    }
    // A unit rotation carrying from onto to, about an axis at right
    // angles to both (the shortest arc).
    ASSERT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0, 1e-5);
    // A vector part at right angles to from means the rotation axis is perpendicular to it.
    ASSERT_NEAR(r.x * from.x + r.y * from.y + r.z * from.z, 0.0, 1e-5);
    Vector3 v = from;
    r.rotate(v);
    ASSERT_NEAR(v.x, to.x, 2e-4) << i;
    ASSERT_NEAR(v.y, to.y, 2e-4) << i;
    ASSERT_NEAR(v.z, to.z, 2e-4) << i;
  }
}

TEST(Quaternion, LimitingTheHalfAngle) {
  const Vector3 Z(0, 0, 1);
  struct Case {
    const char* name;
    float angle;     // of the rotation about z
    float maxHalf;   // the limit
    float expected;  // angle after limiting
  };
  // A rotation of PI / 2 has half angle PI / 4. A limit of PI / 8 halves it to a PI / 4 turn,
  // while a limit at or above PI / 4 leaves it unchanged.
  const Case CASES[] = {
      {"90 degrees limited to 45", PI / 2, PI / 8, PI / 4},
      {"limit above the half angle", PI / 2, PI / 2, PI / 2},
      {"limit equal to the half angle", PI / 2, PI / 4, PI / 2},
      {"negative angle keeps its sense", -PI / 2, PI / 8, -PI / 4},
      {"zero limit stops the turn", PI / 3, 0.0f, 0.0f},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    Quaternion q = about(Z, c.angle);
    q.slerp(c.maxHalf);
    Quaternion expected = about(Z, c.expected);
    expectQuaternion(q, expected.x, expected.y, expected.z, expected.w, 1e-6);
  }
  // Unchanged when acos(w) is not a number.
  Quaternion odd(0, 0, 0.5f, 1.5f);
  odd.slerp(0.1f);
  EXPECT_EQ(odd, Quaternion(0, 0, 0.5f, 1.5f));

  // Random axes keep their axis and end at the limit.
  reference::Random random;
  for (int i = 0; i < 5000; ++i) {
    Vector3 axis = random.unitVector();
    float angle = random.uniform(0.0f, PI);
    float limit = random.uniform(0.0f, PI / 2);
    Quaternion q = about(axis, angle);
    q.slerp(limit);
    // The half angle read back from the result; angle in [0, PI] keeps it in [0, PI / 2], so the
    // expected value is min(angle / 2, limit).
    double half = std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), q.w);
    ASSERT_NEAR(half, std::min(angle / 2, limit), 2e-4) << i;
    ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-5);
    // Near zero half angle, dividing by sin(half) would magnify rounding, so the axis is checked
    // only above 1e-3.
    if (half > 1e-3) {
      double s = std::sin(half);
      ASSERT_NEAR(q.x / s, axis.x, 1e-3);
      ASSERT_NEAR(q.y / s, axis.y, 1e-3);
      ASSERT_NEAR(q.z / s, axis.z, 1e-3);
    }
  }
}

TEST(Quaternion, InterpolationBetweenRotations) {
  const Vector3 Z(0, 0, 1);
  // a is the identity and b is a quarter turn about z, so halfway is an eighth of a turn.
  Quaternion a = about(Z, 0.0f), b = about(Z, PI / 2);

  Quaternion half = a;
  half.slerp(b, 0.5f);
  Quaternion expected = about(Z, PI / 4);
  expectQuaternion(half, expected.x, expected.y, expected.z, expected.w, 1e-6);

  Quaternion end = a;
  end.slerp(b, 1.0f);
  expectQuaternion(end, b.x, b.y, b.z, b.w, 1e-6);

  // A negative dot starts from the negated first quaternion (the same
  // rotation): at t = 0 the result is -a.
  Quaternion c = about(Z, PI / 3);
  // Here the dot with c is about -0.966, so the negative-dot branch is taken.
  Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  Quaternion start = c;
  start.slerp(negB, 0.0f);
  expectQuaternion(start, -c.x, -c.y, -c.z, -c.w, 1e-6);

  // Close rotations are blended component-wise, not normalised.
  Quaternion p = about(Z, 0.1f), q = about(Vector3(1, 0, 0), 0.2f);
  Quaternion slerped = p, lerped = p;
  slerped.slerp(q, 0.5f);
  lerped.lerp(q, 0.5f);
  EXPECT_EQ(slerped, lerped);
  EXPECT_LT(lerped.x * lerped.x + lerped.y * lerped.y + lerped.z * lerped.z + lerped.w * lerped.w,
            1.0f);

  // Far-apart rotations stay unit and move at an even rate.
  reference::Random random;
  for (int i = 0; i < 2000; ++i) {
    Quaternion from = random.unitQuaternion(), to = random.unitQuaternion();
    float t = random.uniform(0.0f, 1.0f);
    double d = std::fabs(from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w);
    // Keeps only pairs far enough apart to be outside the near-rotation blending shown above.
    if (d >= 0.95) continue;
    Quaternion r = from;
    r.slerp(to, t);
    double n = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
    ASSERT_NEAR(n, 1.0, 1e-5);
    double dr = std::fabs(r.x * to.x + r.y * to.y + r.z * to.z + r.w * to.w);
    // fabs accepts either sign of the result, and min keeps a rounded dot above 1 inside acos's
    // domain. The remaining angle to the target must be (1 - t) of the starting angle.
    ASSERT_NEAR(std::acos(std::min(dr, 1.0)), (1 - t) * std::acos(d), 1e-3) << i;
  }
}

TEST(Quaternion, NormalizeFallsBackToIdentity) {
  struct Case {
    Quaternion in;
    Quaternion out;
  };
  // Zero or NaN input gives the identity. Otherwise the result is divided by the length: (0, 3, 0,
  // -4) has length 5, and the negative w keeps its sign.
  const Case CASES[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 1}},
      {{NaN, 0, 0, 1}, {0, 0, 0, 1}},
      {{0, 0, 0, 2}, {0, 0, 0, 1}},
      {{0, 3, 0, -4}, {0, 0.6f, 0, -0.8f}},
  };
  for (const Case& c : CASES) {
    Quaternion q = c.in;
    q.normalize();
    expectQuaternion(q, c.out.x, c.out.y, c.out.z, c.out.w, 1e-7);
  }
}

TEST(Quaternion, PureQuaternionAndConjugate) {
  Quaternion q;
  EXPECT_TRUE(std::isnan(q.x) && std::isnan(q.w));
  // Fills the quaternion as (1, 2, 3, 0), a pure quaternion carrying the vector.
  q.invert(Vector3(1, 2, 3));
  EXPECT_EQ(q, Quaternion(1, 2, 3, 0));
  // Only the vector part is negated; w stays 0.
  q.invert();
  EXPECT_EQ(q, Quaternion(-1, -2, -3, 0));
  q.identity();
  EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
}

}  // namespace
