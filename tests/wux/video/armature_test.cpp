/*
 * Tests keyed bone animation. f2t and t2f convert between frames and seconds at 30 frames per
 * second, with frame 1 at time 0. Animation samples by blending neighbouring poses and clamps
 * out-of-range times to its first or last pose. The tests also cover Pose blending, copying and
 * bone-count checks, and AnimationList name lookup and aliases. The helpers build animations where
 * pose k has location x = k, so a sampled x reads directly as the blended frame position.
 */
#include "wux/video/armature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace wux::video {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float FMAX = std::numeric_limits<float>::max();

// A quaternion for a turn of angle radians about z, made with set(axis, angle).
Quaternion aboutZ(float angle) {
  Quaternion q;
  q.set(Vector3(0, 0, 1), angle);
  return q;
}

// Key pose k: location x = k, a turn of k·2° about z, scale 1 + k.
std::shared_ptr<const Pose> keyPose(int k, uint32_t bones = 2) {
  // bones defaults to 2, the count the sampling tests give their output Pose.
  std::vector<Pose::BoneOrientation> o(bones);
  for (auto& b : o) {
    b.location = Vector3(static_cast<float>(k), 0, 0);
    // k·π/90 radians is k·2°.
    b.rotation = aboutZ(static_cast<float>(k) * std::numbers::pi_v<float> / 90.0f);
    b.scale = Vector3(1.0f + k, 1.0f + k, 1.0f + k);
  }
  return std::make_shared<const Pose>(std::move(o));
}

// Poses 0 to poses − 1, one frame apart, so the last one falls at time (poses − 1)/30.
std::shared_ptr<Animation> animation(int poses, std::string name = "run") {
  std::vector<std::shared_ptr<const Pose>> p;
  for (int k = 0; k < poses; ++k) p.push_back(keyPose(k));
  return std::make_shared<Animation>(std::move(p), std::move(name));
}

TEST(FrameTime, ConvertsFramesAtThirtyPerSecond) {
  struct Case {
    // f2t(frame) = (frame − 1)/30, so frame 31 gives 1 s and frame 0 gives −1/30; t2f is its
    // inverse.
    float frame, time;
  } const cases[] = {
      {1, 0.0f}, {31, 1.0f}, {16, 0.5f}, {4, 0.1f}, {0, -1.0f / 30.0f}, {61, 2.0f}, {91, 3.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(f2t(c.frame), c.time) << "f2t(" << c.frame << ")";
    EXPECT_FLOAT_EQ(t2f(c.time), c.frame) << "t2f(" << c.time << ")";
  }
  // Computed in double: 3/30 rounded once, not 3·(1/30) in float.
  EXPECT_EQ(f2t(4), static_cast<float>(3.0 / 30.0));
  // 59/30 is likewise rounded once.
  EXPECT_EQ(f2t(60), static_cast<float>(59.0 / 30.0));
}

TEST(AnimationTime, IsTheTimeOfTheLastPose) {
  // 31 poses span 30 frames, one second; a single pose has time 0.
  EXPECT_FLOAT_EQ(animation(31)->time(), 1.0f);
  EXPECT_FLOAT_EQ(animation(2)->time(), 1.0f / 30.0f);
  EXPECT_EQ(animation(1)->time(), 0.0f);
}

// Sampling a 31-pose animation: expected is the location x of the result,
// which is the blended frame position (pose k has x = k).
TEST(AnimationGetPose, BlendsNeighbouringKeysAndNeverLeavesThePoses) {
  // The sampled frame position is t·30. Times from zero down to about one frame before it give the
  // first pose. Anything earlier, anything past the end, infinities and NaN all give the last
  // pose.
  struct Case {
    float t;
    float x;
  } const cases[] = {
      {0.0f, 0.0f},
      {0.5f, 15.0f},           // poses 15 and 16, weight 0
      {0.51f, 15.3f},          // weight 0.3
      {1.0f / 60.0f, 0.5f},    // half way between the first two
      {29.5f / 30.0f, 29.5f},  // the last interval
      {1.0f, 30.0f},           // the last pose exactly
      {2.0f, 30.0f},           // past the end
      {FMAX, 30.0f},
      {INF, 30.0f},
      {NaN, 30.0f},           // not a number: the last pose
      {-1.0f / 60.0f, 0.0f},  // within the frame before the start: the first pose
      {-0.99f / 30.0f, 0.0f},
      {-1.01f / 30.0f, 30.0f},  // earlier: the last pose, never the one before the first
      {-1.5f / 30.0f, 30.0f},
      {-std::nextafter(2.0f / 30.0f, 0.0f), 30.0f},
      {-1.0f, 30.0f},
      {-FMAX, 30.0f},
      {-INF, 30.0f},
  };
  auto run = animation(31);
  Pose out(2);
  for (const Case& c : cases) {
    run->getPose(c.t, out);
    EXPECT_NEAR(out.orientations[0].location.x, c.x, 1e-4) << "t = " << c.t;
    EXPECT_NEAR(out.orientations[1].scale.y, 1.0f + c.x, 1e-4) << "t = " << c.t;
    // A fresh Pose starts out NaN, so this fails if a case leaves any rotation unwritten.
    EXPECT_FALSE(std::isnan(out.orientations[1].rotation.w)) << "t = " << c.t;
  }
}

TEST(AnimationGetPose, WeighsByTheFractionOfTheFrameInDouble) {
  auto run = animation(31);
  Pose out(2);
  run->getPose(0.51f, out);
  // f = 0.51f · 30 in double; the weight is f − 15 rounded to float once.
  const float w = static_cast<float>(static_cast<double>(0.51f) * 30.0 - 15.0);
  Pose::BoneOrientation expected;
  // Blending poses 15 and 16 by hand with the same weight must match getPose exactly.
  expected.blend(keyPose(15)->orientations[0], keyPose(16)->orientations[0], w);
  const auto& o = out.orientations[0];
  EXPECT_EQ(o.location.x, expected.location.x);
  EXPECT_EQ(o.scale.z, expected.scale.z);
  EXPECT_EQ(o.rotation, expected.rotation);
  // Keys 2° apart blend by the quaternion's near-neighbour rule, not normalised.
  Quaternion q = keyPose(15)->orientations[0].rotation;
  q.slerp(keyPose(16)->orientations[0].rotation, w);
  EXPECT_EQ(o.rotation, q);
}

TEST(AnimationGetPose, OnePoseAlwaysGivesThatPose) {
  auto still = animation(1);
  Pose out(2);
  // With a single pose, every time, negative or NaN included, gives that pose.
  for (float t : {-1.0f, -0.05f, 0.0f, 0.01f, 5.0f, NaN}) {
    still->getPose(t, out);
    EXPECT_EQ(out.orientations[0].location.x, 0.0f) << "t = " << t;
    EXPECT_EQ(out.orientations[0].scale.x, 1.0f) << "t = " << t;
  }
}

TEST(AnimationGetPose, RefusesPosesOfAnotherBoneCount) {
  auto run = animation(3);
  Pose small(1);
  // A bone-count mismatch throws even when the time lies past the end.
  EXPECT_THROW(run->getPose(0.0f, small), std::invalid_argument);
  EXPECT_THROW(run->getPose(10.0f, small), std::invalid_argument);
}

TEST(Animation, RefusesAnEmptyPoseList) {
  try {
    // The error message must name the animation; a list holding only a null pose is refused as
    // well.
    Animation empty({}, "walk");
    FAIL() << "an animation without poses was made";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("walk"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Animation({nullptr}, "walk"), std::invalid_argument);
}

TEST(PoseBlend, MovesFromTheFirstToTheSecondPose) {
  struct Case {
    float w;
    float x;
    float angleDegrees;
  } const cases[] = {
      {0.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 90.0f}, {0.5f, 5.0f, 45.0f}, {0.25f, 2.5f, 22.5f}};
  // b is 10 along x, turned 90° about z and scaled 3 in x, so w = 0.5 gives x 5, 45° and scale 2.
  Pose a({{Vector3(0, 0, 0), aboutZ(0), Vector3(1, 1, 1)}});
  Pose b({{Vector3(10, 0, 0), aboutZ(std::numbers::pi_v<float> / 2), Vector3(3, 1, 1)}});
  Pose out(1);
  for (const Case& c : cases) {
    out.blend(a, b, c.w);
    const auto& o = out.orientations[0];
    EXPECT_NEAR(o.location.x, c.x, 1e-5) << "w = " << c.w;
    EXPECT_NEAR(o.scale.x, 1.0f + 2.0f * c.w, 1e-5) << "w = " << c.w;
    // For a turn about z, the angle is recovered as 2·atan2(z, w).
    EXPECT_NEAR(2.0f * std::atan2(o.rotation.z, o.rotation.w) * 180.0f / std::numbers::pi_v<float>,
                c.angleDegrees, 1e-3)
        << "w = " << c.w;
  }
}

TEST(Pose, SizesCopiesAndChecksBoneCounts) {
  Pose three(3);
  EXPECT_EQ(three.numOrientations(), 3u);
  // size counts 40 per bone, so three bones give 120.
  EXPECT_EQ(three.size(), 120u);
  // A new Pose is filled with NaN, so fields nobody sets stay visible.
  EXPECT_TRUE(std::isnan(three.orientations[2].location.x));
  EXPECT_TRUE(std::isnan(three.orientations[2].rotation.w));
  EXPECT_TRUE(std::isnan(three.scaleOf(1).z));
  EXPECT_THROW(three.scaleOf(3), std::out_of_range);

  Pose other(*keyPose(4, 3));
  three.copy(other);
  EXPECT_EQ(three.orientations[2].location.x, 4.0f);
  EXPECT_EQ(three.scaleOf(2).z, 5.0f);

  Pose two(2);
  EXPECT_THROW(three.copy(two), std::invalid_argument);
  EXPECT_THROW(three.blend(other, two, 0.5f), std::invalid_argument);
  // toMatrices needs one matrix per bone, so two matrices for three bones throw.
  std::vector<Matrix> tooFew(2);
  EXPECT_THROW(three.toMatrices(tooFew), std::invalid_argument);
}

TEST(AnimationList, SizesAndAliases) {
  auto run = animation(31, "run");
  auto stand = animation(1, "stand");
  AnimationList list({run, stand});
  EXPECT_EQ(list.indexOf("run"), 0u);
  EXPECT_EQ(list.indexOf("stand"), 1u);
  // 31 + 1 poses, times 2 bones each, times 40 per bone.
  EXPECT_EQ(list.size(), (31u + 1u) * 2u * 40u);

  // The alias points at the same Animation object and takes the next index. A target name that
  // already exists is left unchanged.
  list.copyAnimation("run", "walk");
  ASSERT_EQ(list.items().size(), 3u);
  EXPECT_EQ(list.indexOf("walk"), 2u);
  EXPECT_EQ(list.items()[2].get(), run.get());  // shared, not copied

  list.copyAnimation("stand", "walk");  // "walk" exists: nothing changes
  EXPECT_EQ(list.items().size(), 3u);
  EXPECT_EQ(list.items()[2].get(), run.get());
}

TEST(AnimationList, LaterDuplicateNamesWin) {
  auto first = animation(2, "attack");
  auto second = animation(3, "attack");
  AnimationList list({first, second});
  // The later "attack" owns the name, but both entries stay in the list.
  EXPECT_EQ(list.indexOf("attack"), 1u);
  EXPECT_EQ(list.items().size(), 2u);
}

TEST(AnimationList, UnknownNamesAndIndicesAreErrorsNamingThem) {
  AnimationList list({animation(2, "run")});
  struct Case {
    std::function<void()> call;
    std::string named;
  } const cases[] = {
      {[&] { list.indexOf("fly"); }, "fly"},
      {[&] { list.copyAnimation("swim", "dive"); }, "swim"},
      {[&] { list.at(1); }, "1"},
      {[&] { list.at(0xffffffffu); }, "4294967295"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.named;
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  // The failed copyAnimation added nothing under the target name.
  EXPECT_FALSE(list.contains("dive"));
  // at returns the listed Animation object itself.
  EXPECT_EQ(&list.at(0), list.items()[0].get());
}

}  // namespace
}  // namespace wux::video
