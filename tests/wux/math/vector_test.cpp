/*
 * Tests Vector3 and Vector2 together with the free functions rotate and replace. Most arithmetic
 * is checked against double reference results on seeded random inputs. Fixed cases cover the
 * edges: NaN on default construction, normalize's fallback to unit x, cross with aliased operands,
 * moveTo and toZero with exact arrival, and slerp's use of a side vector when the target is
 * opposite. The replace tests cover overlapping patterns, empty patterns, and reuse of the input
 * string's storage.
 */
#include "wux/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/wux/math/reference.h"

using namespace wux::math;
using reference::angleBetween;
using reference::D3;
using reference::expectVector;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A default vector holds NaN, so any use before assignment shows up in results.
TEST(Vector, NewVectorHoldsNaN) {
  Vector3 v3;
  Vector2 v2;
  EXPECT_TRUE(std::isnan(v3.x) && std::isnan(v3.y) && std::isnan(v3.z));
  EXPECT_TRUE(std::isnan(v2.x) && std::isnan(v2.y));
}

TEST(Vector, NormalizeFallsBackToUnitX) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // Zero, negative zero and any NaN component all fall back to (1, 0, 0); other vectors are
  // divided by their length.
  const Case CASES[] = {
      {{0, 0, 0}, {1, 0, 0}},   {{-0.0f, -0.0f, -0.0f}, {1, 0, 0}}, {{NaN, 1, 2}, {1, 0, 0}},
      {{0, NaN, 0}, {1, 0, 0}}, {{3, 4, 0}, {0.6f, 0.8f, 0}},       {{0, 0, -2}, {0, 0, -1}},
  };
  for (const Case& c : CASES) {
    Vector3 v = c.in;
    v.normalize();
    EXPECT_NEAR(v.x, c.out.x, 1e-7f) << c.in.x << " " << c.in.y << " " << c.in.z;
    EXPECT_NEAR(v.y, c.out.y, 1e-7f);
    EXPECT_NEAR(v.z, c.out.z, 1e-7f);
  }
  Vector2 zero2(0, 0), nan2(NaN, 0);
  zero2.normalize();
  nan2.normalize();
  EXPECT_EQ(zero2, Vector2(1, 0));
  EXPECT_EQ(nan2, Vector2(1, 0));
}

TEST(Vector, AgreesWithDoubleReference) {
  reference::Random random;
  for (int i = 0; i < 10000; ++i) {
    Vector3 a = random.vector(100.0f), b = random.vector(100.0f);
    D3 da = reference::toD(a), db = reference::toD(b);
    // t ranges beyond [0, 1] so that lerp is also checked as extrapolation.
    float t = random.uniform(-1.0f, 2.0f);
    // Components up to 100 give lengths up to about 173, so |a||b| reaches about 3e4; at a
    // relative error of 1e-6 that is 3e-2, which is 3 * SCALE.
    const double SCALE = 1e4 * 1e-6;  // |a||b| up to ~3e4, float relative error ~1e-6

    EXPECT_NEAR(a.dot(b), reference::dot(da, db), 3 * SCALE);
    EXPECT_NEAR(a.square(), reference::dot(da, da), 3 * SCALE);
    EXPECT_NEAR(a.length(), reference::length(da), 1e-4);

    Vector3 c;
    c.cross(a, b);
    expectVector(c, reference::cross(da, db), 3 * SCALE);

    Vector3 n = a;
    n.normalize();
    expectVector(n, reference::mul(da, 1.0 / reference::length(da)), 1e-6);

    Vector3 l = a;
    l.lerp(b, t);
    expectVector(l, reference::add(reference::mul(da, 1 - t), reference::mul(db, t)), 1e-4);

    Vector3 m;
    m.mix(a, b);
    expectVector(m, reference::mul(reference::add(da, db), 0.5), 1e-5);

    Vector3 unit = random.unitVector();
    D3 du = reference::toD(unit);
    Vector3 r = a;
    r.reflect(unit);
    // Reflection about a unit normal n is a - 2 (a . n) n.
    expectVector(r, reference::sub(da, reference::mul(du, 2 * reference::dot(da, du))), 1e-4);
    // A reflection about a unit normal keeps the length.
    EXPECT_NEAR(r.length(), a.length(), 1e-4);
  }
}

TEST(Vector, CrossMayTakeItselfAsOperand) {
  Vector3 a(1, 0, 0), b(0, 1, 0);
  // The output is also an operand, so cross must read both inputs before writing: x cross y = z.
  a.cross(a, b);
  EXPECT_EQ(a, Vector3(0, 0, 1));
  // z cross y = -x, with the second operand aliased this time.
  b.cross(Vector3(0, 0, 1), b);
  EXPECT_EQ(b, Vector3(-1, 0, 0));
}

TEST(Vector, SignsAndZeroTests) {
  Vector3 v(0, 1, -2);
  v.invert();
  // Negating 0 gives -0, and EXPECT_EQ below still passes because -0 == 0.
  EXPECT_TRUE(std::signbit(v.x));
  EXPECT_EQ(v, Vector3(0, -1, 2));
  EXPECT_TRUE(Vector3(-0.0f, 0, 0).isZero());
  EXPECT_FALSE(Vector3(0, NaN, 0).isZero());
  // isZero uses no tolerance, so even 1e-30 counts as nonzero, and a NaN component fails the test.
  EXPECT_FALSE(Vector3(0, 0, 1e-30f).isZero());
  v.clear();
  EXPECT_TRUE(v.isZero());
}

TEST(Vector, MoveToStepsAtMostTheStep) {
  struct Case {
    Vector3 from, target;
    float step;
    bool arrived;
    Vector3 expected;
  };
  // moveTo returns true when the distance is at most the step. (3, 4, 0) is exactly 5 away, while
  // (6, 8, 0) is 10 away and advances 5 along the line.
  const Case CASES[] = {
      {{0, 0, 0}, {3, 4, 0}, 5, true, {3, 4, 0}},   // exactly one step away
      {{0, 0, 0}, {6, 8, 0}, 5, false, {3, 4, 0}},  // further: exactly one step
      {{1, 1, 1}, {1, 1, 1.5f}, 5, true, {1, 1, 1.5f}},
      {{2, 2, 2}, {2, 2, 2}, 0, true, {2, 2, 2}},  // already there, no step allowed
      {{0, 0, 0}, {0, 0, -10}, 2.5f, false, {0, 0, -2.5f}},
  };
  for (const Case& c : CASES) {
    Vector3 v = c.from;
    EXPECT_EQ(v.moveTo(c.target, c.step), c.arrived);
    EXPECT_EQ(v, c.expected) << v.x << " " << v.y << " " << v.z;
  }
  // Exactly on target when it arrives, whatever the rounding on the way.
  Vector3 v(0.1f, 0.2f, 0.3f);
  Vector3 target(0.7f, -0.3f, 1.9f);
  int steps = 0;
  while (!v.moveTo(target, 0.01f)) ASSERT_LT(++steps, 1000);
  EXPECT_EQ(v, target);
  // A NaN distance steps (and shows the NaN) rather than claiming arrival.
  Vector3 w(0, 0, 0);
  // A comparison with NaN is false, so the step branch runs and the NaN spreads into w.
  EXPECT_FALSE(w.moveTo(Vector3(NaN, 0, 0), 1));
  EXPECT_TRUE(std::isnan(w.x));

  Vector2 v2(0, 0);
  // 10 away with a step of 4 advances to (0, 4).
  EXPECT_FALSE(v2.moveTo(Vector2(0, 10), 4));
  EXPECT_EQ(v2, Vector2(0, 4));
}

TEST(Vector, ToZeroShortensByTheStep) {
  struct Case {
    Vector3 from;
    float step;
    Vector3 expected;
  };
  // A step at or beyond the length gives zero rather than overshooting; 2.5 off a length of 5
  // scales the vector by 0.5.
  const Case CASES[] = {
      {{3, 4, 0}, 5, {0, 0, 0}},                                   // exactly the step long
      {{3, 4, 0}, 7, {0, 0, 0}}, {{3, 4, 0}, 2.5f, {1.5f, 2, 0}},  // direction kept
      {{0, 0, 0}, 0, {0, 0, 0}}, {{0, -8, 0}, 1, {0, -7, 0}},
  };
  for (const Case& c : CASES) {
    Vector3 v = c.from;
    v.toZero(c.step);
    EXPECT_EQ(v, c.expected) << c.from.x << " " << c.from.y << " " << c.step;
  }
}

TEST(Vector, SlerpEdgeCases) {
  const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  const double R = reference::PI / 180;
  struct Case {
    const char* name;
    Vector3 from, target, side;
    float cosStep;
    D3 expected;
  };
  // cosStep is the cosine of the largest turn, so -1 allows a half turn and reaches any target.
  // For an opposite target the turn heads toward side: 30 degrees gives (cos 30, sin 30, 0), and
  // 120 degrees passes side to (cos 120, sin 120, 0).
  const Case CASES[] = {
      {"half turn allowed reaches an opposite target", X, -X, Y, -1, {-1, 0, 0}},
      {"half turn allowed reaches a side target", X, Y, Z, -1, {0, 1, 0}},
      {"opposite, small step turns toward side",
       X,
       -X,
       Y,
       static_cast<float>(std::cos(30 * R)),
       {static_cast<float>(std::cos(30 * R)), std::sin(30 * R), 0}},
      {"opposite, step beyond 90 degrees passes side",
       X,
       -X,
       Y,
       static_cast<float>(std::cos(120 * R)),
       {-std::sin(30 * R), static_cast<float>(std::cos(30 * R)), 0}},
      {"general case turns by the step",
       X,
       Y,
       Z,
       static_cast<float>(std::cos(20 * R)),
       {static_cast<float>(std::cos(20 * R)), std::sin(20 * R), 0}},
  };
  for (const Case& c : CASES) {
    Vector3 v = c.from;
    v.slerp(c.target, c.side, c.cosStep);
    SCOPED_TRACE(c.name);
    expectVector(v, c.expected, 2e-6);
  }
  // Exactly on target (bit for bit) when a half turn is allowed.
  reference::Random random;
  for (int i = 0; i < 1000; ++i) {
    Vector3 from = random.unitVector(), target = random.unitVector();
    Vector3 side = random.perpendicularTo(target);
    from.slerp(target, side, -1.0f);
    // Bitwise equality shows the target itself is copied on arrival, not a recomputed direction.
    ASSERT_EQ(from, target);
  }
  // A target within the step comes back as given, not normalised.
  Vector3 v = X;
  Vector3 longTarget(2, 0.5f, 0);
  // The angle to (2, 0.5, 0) is about 14 degrees, inside the 60-degree step, so the target of
  // length about 2.06 is returned as given.
  v.slerp(longTarget, Z, 0.5f);
  EXPECT_EQ(v, longTarget);
}

TEST(Vector, SlerpTurnsByTheStepTowardTarget) {
  reference::Random random;
  for (int i = 0; i < 5000; ++i) {
    Vector3 from = random.unitVector(), target = random.unitVector();
    Vector3 side = random.perpendicularTo(target);
    float step = random.uniform(0.01f, 1.5f);
    double before = angleBetween(from, target);
    Vector3 v = from;
    v.slerp(target, side, std::cos(step));
    ASSERT_NEAR(v.length(), 1.0f, 1e-6f);
    if (before <= step) {
      ASSERT_EQ(v, target);
      continue;
    }
    double after = angleBetween(v, target);
    if (from.dot(target) > -0.95f) {
      // In the plane of from and target: the turn shortens the angle by
      // the step (the near-parallel blend within a few percent).
      double tolerance = from.dot(target) >= 0.95f ? 0.03 * step : 1e-4;
      ASSERT_NEAR(before - after, step, tolerance) << i;
      ASSERT_NEAR(angleBetween(from, v), step, tolerance) << i;
    } else {
      // Nearly opposite: the turn heads for side instead, never further
      // than the step.
      ASSERT_LE(angleBetween(from, v), step + 1e-4) << i;
    }
  }
}

TEST(Vector, RotateTurnsCounterClockwise) {
  struct Case {
    Vector2 v;
    double angle;
    Vector2 expected;
  };
  const double PI = reference::PI;
  // Positive angles turn counter-clockwise, and the length is kept: (1, 1) at 45 degrees becomes
  // (0, sqrt 2).
  const Case CASES[] = {
      {{1, 0}, PI / 2, {0, 1}},
      {{1, 0}, PI, {-1, 0}},
      {{0, 2}, -PI / 2, {2, 0}},
      {{3, 4}, 2 * PI, {3, 4}},
      {{1, 1}, PI / 4, {0, std::sqrt(2.0f)}},
  };
  for (const Case& c : CASES) {
    Vector2 r = rotate(c.v, c.angle);
    EXPECT_NEAR(r.x, c.expected.x, 1e-6f) << c.angle;
    EXPECT_NEAR(r.y, c.expected.y, 1e-6f) << c.angle;
  }
}

TEST(Vector, ArithmeticOperators) {
  Vector3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a + b, Vector3(5, 7, 9));
  EXPECT_EQ(b - a, Vector3(3, 3, 3));
  EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
  EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
  EXPECT_EQ(b / 4.0f, Vector3(1, 1.25f, 1.5f));
  EXPECT_EQ(-a, Vector3(-1, -2, -3));
  Vector2 c(1, 2);
  c += Vector2(1, 1);
  c -= Vector2(0.5f, 0.5f);
  c *= 2;
  EXPECT_EQ(c, Vector2(3, 5));
  // Equality compares floats, and NaN never equals itself.
  EXPECT_NE(Vector3(NaN, 0, 0), Vector3(NaN, 0, 0));
}

TEST(Replace, ReplacesEveryOccurrenceWithoutOverlap) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  // Matches are taken left to right without overlap: in "aaa" the first "aa" is consumed, leaving
  // "ba". An empty pattern, or one longer than the text, leaves the text unchanged.
  const Case CASES[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"aaa", "aa", "b", "ba"},
      {"--", "-", "", ""},
      {"x", "x", "yy", "yy"},
      {"name.png", ".png", ".dds", "name.dds"},
      {"abc", "abcd", "z", "abc"},
      {"", "a", "b", ""},
      {"abc", "", "z", "abc"},
  };
  for (const Case& c : CASES)
    EXPECT_EQ(replace(c.text, c.from, c.to), c.expected) << c.text << " " << c.from;
}

TEST(Replace, TextWithoutOccurrenceKeepsItsStorage) {
  std::string text(200, 'q');  // long enough to live on the heap
  const char* storage = text.data();
  std::string result = replace(std::move(text), "-", "+");
  // The same data pointer shows that, with no match, the moved-in string is returned without a
  // copy.
  EXPECT_EQ(result.data(), storage);
  EXPECT_EQ(result, std::string(200, 'q'));
}

}  // namespace
