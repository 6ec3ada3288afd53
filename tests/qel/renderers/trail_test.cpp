// Weapon trails: the part of the ribbon shown over and after the swing's
// window, the swept capsules the strike reads, and the refused windows.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "qel/renderers/trail.h"

namespace {

using wux::math::Vector3;
using wux::video::Vertex;

// n pairs along x, base at z = 0 and tip at z = 2 (half length 1); y bends
// by `bend` at the middle sample.
std::vector<Vertex<1>> ribbon(int n, float bend = 0.0f) {
  std::vector<Vertex<1>> v(size_t(2 * n));
  for (int i = 0; i < n; ++i) {
    const float y = i == n / 2 ? bend : 0.0f;
    v[size_t(2 * i)].position = Vector3(float(i), y, 0.0f);
    v[size_t(2 * i) + 1].position = Vector3(float(i), y, 2.0f);
  }
  return v;
}

TEST(TrailRibbon, ShownPartOverTheWindowAndItsFade) {
  const auto full = ribbon(16);  // 32 vertices, window 0.2 .. 0.5
  struct Case {
    double t;
    size_t first;  // offset of the shown part in the ribbon
    size_t size;
  };
  for (const Case& c :
       {Case{0.19, 0, 0}, Case{double(0.2f), 0, 2}, Case{0.35, 0, 16}, Case{0.49, 0, 30},
        Case{0.5, 0, 32}, Case{0.75, 16, 16}, Case{0.99, 31, 1}, Case{1.0, 0, 0}}) {
    const auto shown = qel::visibleRibbon(full, 0.2f, 0.5f, c.t);
    EXPECT_EQ(shown.size(), c.size) << c.t;
    if (!shown.empty()) {
      EXPECT_EQ(shown.data(), full.data() + c.first) << c.t;
    }
  }
}

TEST(TrailStrikePoints, StepsYieldCapsulesOnlyWhenTheyAddASample) {
  const auto full = ribbon(11);  // centres at x = 0 .. 10, z = 1; window 0 .. 1
  const qel::TrajectoryStrikePoint points(full, 0.0f, 1.0f, 1.0f);
  ASSERT_EQ(points.centers.size(), 11u);
  struct Case {
    double t, dt;
    bool hit;
    float fromX, toX;
  };
  for (const Case& c :
       {Case{0.0, 0.1, false, 0, 0},    // ends at the window's start
        Case{1.2, 0.2, false, 0, 0},    // starts at its end
        Case{0.33, 0.02, false, 0, 0},  // same sample index
        Case{0.05, 0.1, false, 0, 0},   // before the window, index 0 both
        Case{0.15, 0.3, true, 0, 1},    // starts before: index 0
        Case{0.55, 0.2, true, 3, 5}, Case{2.0, 1.5, true, 5, 10}}) {  // the end index is clamped
    Vector3 from, to;
    float radius = 0.0f;
    EXPECT_EQ(points.get(c.t, c.dt, &from, &to, &radius), c.hit) << c.t << " - " << c.dt;
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(from.x, c.fromX) << c.t;
    EXPECT_FLOAT_EQ(to.x, c.toX) << c.t;
    EXPECT_FLOAT_EQ(from.z, 1.0f);
    EXPECT_FLOAT_EQ(radius, 1.0f) << "a straight swing adds nothing to the blade";
  }
}

TEST(TrailStrikePoints, CurvatureBetweenTheSamplesWidensTheCapsule) {
  const auto full = ribbon(5, 0.5f);  // the middle centre lies 0.5 off the line
  const qel::TrajectoryStrikePoint points(full, 0.0f, 1.0f, 1.0f);
  Vector3 from, to;
  float radius = 0.0f;
  ASSERT_TRUE(points.get(1.0, 1.0, &from, &to, &radius));
  EXPECT_FLOAT_EQ(radius, 1.5f);
}

TEST(TrailFactory, RefusesAnEmptyWindowAndTooFewSamples) {
  EXPECT_THROW(qel::trajectory(0.5f, 0.5f, {}, {}, "hand", nullptr, 16, nullptr, {}),
               std::invalid_argument);
  EXPECT_THROW(qel::trajectory(0.5f, 0.2f, {}, {}, "hand", nullptr, 16, nullptr, {}),
               std::invalid_argument);
  EXPECT_THROW(qel::trajectory(0.2f, 0.5f, {}, {}, "hand", nullptr, 1, nullptr, {}),
               std::invalid_argument);
}

}  // namespace
