// Trajectory ribbons over a one-bone armature whose bone moves along x by one
// unit per second: sample positions, texture coordinates, the swept prefix,
// and the windows and sample counts that are refused.
#include "wux/video/trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace wux::video;

// Fixture: a tree holding the one bone "blade" at an identity matrix, and an animation whose frame
// f puts it at x = f/30. The tests read x back as the time in seconds, so a sample at 1.25 s
// expects x = 1.25.
struct MovingBone {
  std::shared_ptr<BoneTree> tree;
  std::shared_ptr<Animation> animation;

  MovingBone() {
    Matrix identity;
    identity.identity();
    tree = std::make_shared<BoneTree>(std::vector<std::shared_ptr<BoneTreeComponent>>{
        std::make_shared<BoneTreeComponent>(identity, 0, "blade")});
    std::vector<std::shared_ptr<const Pose>> poses;
    // 91 frames, so that frame 90 at x = 3 exists as the last pose.
    for (int f = 0; f < 91; ++f) {  // three seconds
      Pose::BoneOrientation o;
      o.location = Vector3(f / 30.0f, 0, 0);
      o.rotation = wux::math::Quaternion(0, 0, 0, 1);
      o.scale = Vector3(1, 1, 1);
      poses.push_back(std::make_shared<const Pose>(std::vector<Pose::BoneOrientation>{o}));
    }
    animation = std::make_shared<Animation>(std::move(poses), "swing");
  }

  // Base at the origin and tip one unit up y, both carried by the bone: x follows the time while
  // the tip keeps y = 1. Passing another name gives a bone the tree lacks.
  TrajectoryPosition position(const char* bone = "blade") const {
    return {Vector3(0, 0, 0), Vector3(0, 1, 0), tree, bone};
  }
  TrajectoryTime window(float start, float end) const { return {start, end, animation}; }
};

TEST(Trajectory, SamplesBaseAndTipAcrossTheWindow) {
  MovingBone arm;
  // Five samples over 1 to 2 s lie 0.25 s apart (1, 1.25, …, 2). Each adds a base vertex, then a
  // tip vertex, so 10 in all. u = i/4 runs along the ribbon, v is 0 at the base and 1 at the tip.
  TrajectoryVertices ribbon(arm.position(), arm.window(1.0f, 2.0f), 5);
  ASSERT_EQ(ribbon.vertices.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& base = ribbon.vertices[2 * i];
    const auto& tip = ribbon.vertices[2 * i + 1];
    float t = 1.0f + i * 0.25f;
    EXPECT_NEAR(base.position.x, t, 1e-5);
    EXPECT_NEAR(tip.position.x, t, 1e-5);
    EXPECT_NEAR(tip.position.y, 1, 1e-6);
    EXPECT_FLOAT_EQ(base.texCoord.u, i / 4.0f);
    EXPECT_FLOAT_EQ(tip.texCoord.u, i / 4.0f);
    EXPECT_EQ(base.texCoord.v, 0);
    EXPECT_EQ(tip.texCoord.v, 1);
  }
  EXPECT_EQ(ribbon.start, 1.0f);
  EXPECT_EQ(ribbon.end, 2.0f);
}

TEST(Trajectory, GetReturnsThePartSweptByThen) {
  MovingBone arm;
  TrajectoryVertices ribbon(arm.position(), arm.window(1.0f, 2.0f), 5);
  // Each sample passed adds one vertex pair: at 1.26 s samples 1 and 1.25 are passed, giving 4
  // vertices; 1.99 s adds 1.5 and 1.75, giving 8. A time before the start, at or past the end, or
  // NaN gives the whole ribbon.
  struct Case {
    float t;
    size_t vertices;
  } cases[] = {{1.5f, 6},
               {0.5f, 10},
               {2.0f, 10},
               {1.0f, 2},
               {1.99f, 8},
               {1.26f, 4},
               {std::numeric_limits<float>::quiet_NaN(), 10},
               {100.0f, 10}};
  for (const auto& c : cases) {
    auto part = ribbon.get(c.t);
    EXPECT_EQ(part.size(), c.vertices) << "t = " << c.t;
    // The part begins at the ribbon's own storage rather than at a copy.
    EXPECT_EQ(part.data(), ribbon.vertices.data());
  }
}

// Fewer than two samples, a window of no positive length or without a start, and a null animation
// are all refused with invalid_argument.
TEST(Trajectory, RefusesWhatWouldDivideByZero) {
  MovingBone arm;
  float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    TrajectoryTime window;
    int samples;
  } cases[] = {
      {"one sample", arm.window(0, 1), 1},
      {"no samples", arm.window(0, 1), 0},
      {"negative samples", arm.window(0, 1), -3},
      {"empty window", arm.window(1, 1), 5},
      {"window backwards", arm.window(2, 1), 5},
      {"window without a start", arm.window(nan, 1), 5},
      {"no animation", TrajectoryTime{0, 1, nullptr}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(TrajectoryVertices(arm.position(), c.window, c.samples), std::invalid_argument);
  }
  // A try block rather than EXPECT_THROW, so the out_of_range message can be checked for the
  // bone's name.
  try {
    TrajectoryVertices(arm.position("hilt"), arm.window(0, 1), 5);
    ADD_FAILURE() << "a missing bone made a ribbon";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("hilt"), std::string::npos) << e.what();
  }
}

}  // namespace
