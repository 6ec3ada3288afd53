#include "wux/math/orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/wux/math/reference.h"

using namespace wux::math;
using reference::angleBetween;
using reference::D3;
using reference::expectVector;

namespace {

constexpr float PI = static_cast<float>(reference::PI);

// How far the axes are from unit length, in double.
double lengthError(const Orientation& o) {
  double e = 0;
  for (const Vector3* axis : {&o.front, &o.right, &o.up})
    e = std::max(e, std::fabs(reference::length(reference::toD(*axis)) - 1));
  return e;
}

// How far the axes are from a right-handed orthogonal frame with
// right = front x up, in double.
double frameError(const Orientation& o) {
  D3 f = reference::toD(o.front), r = reference::toD(o.right), u = reference::toD(o.up);
  double e = std::max({std::fabs(reference::dot(f, r)), std::fabs(reference::dot(f, u)),
                       std::fabs(reference::dot(r, u))});
  return std::max(e, reference::length(reference::sub(r, reference::cross(f, u))));
}

TEST(Orientation, DefaultIsTheWorldFrame) {
  Orientation o;
  EXPECT_EQ(o.front, Vector3(0, 1, 0));
  EXPECT_EQ(o.right, Vector3(1, 0, 0));
  EXPECT_EQ(o.up, Vector3(0, 0, 1));
  Matrix m;
  o.toMatrix(m, Vector3(0, 0, 0));
  EXPECT_EQ(m, IDENTITY_MATRIX);
}

TEST(Orientation, ToMatrixAgreesWithMatrixSet) {
  reference::Random random;
  for (int i = 0; i < 10000; ++i) {
    Vector3 axis = random.unitVector();
    float angle = random.uniform(-PI, PI);
    Vector3 position = random.vector(100.0f);

    // From the default frame the local axis is the world axis, so the
    // orientation turns by the same quaternion Matrix::set uses.
    Orientation o;
    o.rotate(axis, angle);
    Quaternion q;
    q.set(axis, angle);

    Matrix fromOrientation, fromSet;
    o.toMatrix(fromOrientation, position);
    fromSet.set(position, q, Vector3(1, 1, 1));
    for (int e = 0; e < 16; ++e) ASSERT_NEAR(fromOrientation[e], fromSet[e], 2e-6) << i << " " << e;

    // Local x, y, z go to right, front, up.
    Vector3 v = random.vector(5.0f), world;
    o.toWorld(v, world);
    Vector3 inPlace = v;
    o.toWorld(inPlace);
    ASSERT_EQ(inPlace, world);
    Vector3 viaMatrix;
    fromOrientation.rotate(v, viaMatrix);
    expectVector(viaMatrix, reference::toD(world), 1e-5);
  }
}

TEST(Orientation, RandomTurnsKeepUnitAxes) {
  enum Operation { LIMITED_LOOKAT, LOOKAT, HORIZONTAL, RIGHT_HORIZONTAL, ROTATE, HALF_TURN };
  struct Mix {
    const char* name;
    std::vector<Operation> operations;
  };
  // Without the one-argument lookat nothing rebuilds the frame from
  // scratch, so rounding has every chance to pile up.
  const Mix MIXES[] = {
      {"every operation",
       {LIMITED_LOOKAT, LOOKAT, HORIZONTAL, RIGHT_HORIZONTAL, ROTATE, HALF_TURN}},
      {"turns only", {LIMITED_LOOKAT, HORIZONTAL, RIGHT_HORIZONTAL, ROTATE, HALF_TURN}},
  };
  for (const Mix& mix : MIXES) {
    SCOPED_TRACE(mix.name);
    reference::Random random;
    Orientation o;
    double worstLength = 0, worstFrame = 0;
    for (int i = 0; i < 100000; ++i) {
      float t = random.uniform(0.0f, 0.5f);
      switch (mix.operations[random.integer(0, int(mix.operations.size()) - 1)]) {
        case LIMITED_LOOKAT: o.lookat(random.unitVector(), t); break;
        case LOOKAT: o.lookat(random.unitVector()); break;
        case HORIZONTAL: o.toHorizontal(t); break;
        case RIGHT_HORIZONTAL: o.toRightHorizontal(t); break;
        case ROTATE: o.rotate(random.unitVector(), random.uniform(-PI, PI)); break;
        case HALF_TURN: o.lookat(-o.front, t); break;
      }
      worstLength = std::max(worstLength, lengthError(o));
      worstFrame = std::max(worstFrame, frameError(o));
      ASSERT_LT(lengthError(o), 1e-6) << "after operation " << i;
      ASSERT_LT(frameError(o), 1e-4) << "after operation " << i;
    }
    RecordProperty(std::string(mix.name) + " worst length error", std::to_string(worstLength));
    RecordProperty(std::string(mix.name) + " worst frame error", std::to_string(worstFrame));
  }
}

TEST(Orientation, LookatTurnsByAtMostTwiceTheHalfAngle) {
  // Toward the exact opposite it turns about up, limited to 2t.
  Orientation o;
  o.lookat(Vector3(0, -1, 0), PI / 8);
  expectVector(o.front, {-std::sin(PI / 4), std::cos(PI / 4), 0}, 1e-6);
  expectVector(o.up, {0, 0, 1}, 1e-6);

  reference::Random random;
  for (int i = 0; i < 5000; ++i) {
    Orientation a;
    a.rotate(random.unitVector(), random.uniform(-PI, PI));
    Vector3 target = random.unitVector();
    float t = random.uniform(0.0f, 1.0f);
    double before = angleBetween(a.front, target);
    Vector3 oldFront = a.front;
    a.lookat(target, t);
    double turned = angleBetween(oldFront, a.front);
    if (oldFront.dot(target) <= -0.96875f) {
      ASSERT_LE(turned, 2 * t + 1e-4);
    } else if (before <= 2 * t) {
      ASSERT_NEAR(angleBetween(a.front, target), 0.0, 1e-3) << i;  // whole turn done
    } else {
      ASSERT_NEAR(turned, 2 * t, 1e-3) << i;
      ASSERT_NEAR(angleBetween(a.front, target), before - 2 * t, 1e-3) << i;
    }
  }
}

TEST(Orientation, LookatFacesAtOnce) {
  struct Case {
    const char* name;
    Vector3 direction;
    D3 right, up;
  };
  const float H = std::sqrt(0.5f);
  const Case CASES[] = {
      {"forward", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {"straight up", {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {"straight down", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
      {"left", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"up and forward", {0, H, H}, {1, 0, 0}, {0, -H, H}},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    Orientation o;
    o.rotate(Vector3(1, 0, 0), 0.7f);  // the old frame does not matter
    o.lookat(c.direction);
    EXPECT_EQ(o.front, c.direction);
    expectVector(o.right, c.right, 1e-6);
    expectVector(o.up, c.up, 1e-6);
  }
}

TEST(Orientation, LevellingTurns) {
  // toHorizontal brings up toward +z while keeping the heading.
  Orientation o;
  o.rotate(Vector3(0, 1, 0), 0.8f);  // rolled
  o.rotate(Vector3(1, 0, 0), 0.5f);  // and pitched
  for (int i = 0; i < 20; ++i) o.toHorizontal(0.1f);
  expectVector(o.up, {0, 0, 1}, 1e-5);
  EXPECT_NEAR(o.front.z, 0.0f, 1e-5f);

  // Nothing to do when up is exactly +z.
  Orientation level;
  level.lookat(Vector3(0.6f, 0.8f, 0));
  Orientation copy = level;
  level.toHorizontal(0.3f);
  EXPECT_EQ(level.front, copy.front);
  EXPECT_EQ(level.up, copy.up);

  // toRightHorizontal rolls about front only, until right is level.
  Orientation rolled;
  rolled.lookat(Vector3(0, std::cos(0.4f), std::sin(0.4f)));
  rolled.rotate(Vector3(0, 1, 0), 0.9f);
  Vector3 front = rolled.front;
  for (int i = 0; i < 20; ++i) rolled.toRightHorizontal(0.1f);
  EXPECT_NEAR(rolled.right.z, 0.0f, 1e-5f);
  EXPECT_GT(rolled.up.z, 0.0f);
  expectVector(rolled.front, reference::toD(front), 1e-5);

  // Nothing to do while front is within about 8 degrees of vertical.
  Orientation steep;
  steep.lookat(Vector3(0, std::sin(0.1f), std::cos(0.1f)));
  steep.rotate(Vector3(0, 1, 0), 0.5f);
  Orientation before = steep;
  steep.toRightHorizontal(0.3f);
  EXPECT_EQ(steep.right, before.right);
  EXPECT_EQ(steep.up, before.up);
}

TEST(Orientation, RotateAboutLocalAxis) {
  struct Case {
    Vector3 axis;
    float angle;
    D3 front, up;
  };
  const Case CASES[] = {
      {{0, 0, 1}, PI / 2, {-1, 0, 0}, {0, 0, 1}},  // turn left
      {{1, 0, 0}, PI / 2, {0, 0, 1}, {0, -1, 0}},  // pitch up
      {{0, 1, 0}, PI / 2, {0, 1, 0}, {1, 0, 0}},   // roll right
  };
  for (const Case& c : CASES) {
    Orientation o;
    o.rotate(c.axis, c.angle);
    expectVector(o.front, c.front, 1e-6);
    expectVector(o.up, c.up, 1e-6);
  }
  // The axis is local: after turning left, local x is world +y.
  Orientation o;
  o.rotate(Vector3(0, 0, 1), PI / 2);
  o.rotate(Vector3(1, 0, 0), PI / 2);
  expectVector(o.front, {0, 0, 1}, 1e-6);
}

TEST(Orientation, BillboardOrientationIsShared) {
  Orientation* first = getBillboardOrientation(0.0f);
  expectVector(first->front, {0, 1, 0}, 1e-7);
  Orientation* second = getBillboardOrientation(PI / 2);
  EXPECT_EQ(first, second);
  expectVector(first->front, {-1, 0, 0}, 1e-6);
  expectVector(first->right, {0, 1, 0}, 1e-6);
  EXPECT_EQ(first->up, Vector3(0, 0, 1));
}

}  // namespace
