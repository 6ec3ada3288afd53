// Bone matrices of a generated two-bone, three-animation armature through a
// cross-fade, the hit-stop shake with scripted random numbers, and the
// invincibility blink.
#include <gtest/gtest.h>

#include <cmath>

#include "qel/core/random.h"
#include "qel/renderers/skinnedmesh.h"
#include "tests/qel/renderers/renderer_fixture.h"
#include "wux/video/armaturefile.h"

namespace {

using qel::Animator;
using wux::math::Matrix;
using wux::video::Pose;

// The BoneMatrixState persists across at() calls within a test, so the pose captured at an
// animation switch depends on the calls made before it, and their order matters.
class CrossFadeTest : public testing::Test {
 protected:
  void SetUp() override {
    qeltest::useGeneratedData();
    armature = wux::video::ArmatureFile::opCall("$LIB/test/renderers/crossfade/twobone.wuxa");
    state = std::make_unique<qel::BoneMatrixState>(*armature);
  }
  // Copies the returned matrices into a vector for comparison.
  std::vector<Matrix> at(int32_t index, double time) {
    auto m = qel::crossFadeBoneMatrices(state.get(), {index, time});
    return {m.begin(), m.end()};
  }
  const Pose& firstPose(int32_t index) {
    return *armature->animationList()->items()[size_t(index)]->poses.front();
  }
  // Reference matrices computed from a pose directly, without the cross-fade state.
  std::vector<Matrix> matricesOf(const Pose& p) {
    wux::video::SkinningMatrixArray array(armature->boneTree());
    auto m = array.getMatrices(p);
    return {m.begin(), m.end()};
  }
  // The blended pose is sized from the orientation count of `from`, and w is the weight passed to
  // blend.
  std::vector<Matrix> blended(const Pose& from, const Pose& to, float w) {
    Pose p(from.numOrientations());
    p.blend(from, to, w);
    return matricesOf(p);
  }
  static void expectNear(const std::vector<Matrix>& a, const std::vector<Matrix>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
      for (int k = 0; k < 16; ++k) EXPECT_NEAR(a[i].m[k], b[i].m[k], 1e-5f) << i << "," << k;
  }

  std::shared_ptr<wux::video::Armature> armature;
  std::unique_ptr<qel::BoneMatrixState> state;
};

TEST_F(CrossFadeTest, SwitchAtNegativeTimeFadesFromTheCapturedPose) {
  ASSERT_EQ(armature->animationList()->items().size(), 3u);
  // Animation 0 at 0.2 s is what shows when animation 2 starts at −0.2 s.
  const std::vector<Matrix> shown = at(0, 0.2);
  Pose captured(firstPose(0).numOrientations());
  armature->animationList()->items()[0]->getPose(0.2f, captured);
  expectNear(shown, matricesOf(captured));

  // The weight toward the captured pose is the time divided by the start time of −0.2, e.g. −0.15
  // / −0.2 = 0.75, falling to 0 at time 0.
  const struct {
    double time;
    float weight;  // toward the captured pose
  } steps[] = {{-0.2, 1.0f}, {-0.15, 0.75f}, {-0.1, 0.5f}, {-0.05, 0.25f}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.time);
    expectNear(at(2, s.time), blended(firstPose(2), captured, s.weight));
  }
  // Time 0 takes the animation's own first pose.
  expectNear(at(2, 0.0), matricesOf(firstPose(2)));
}

TEST_F(CrossFadeTest, RestartEarlierThanTheCaptureStaysAtTheCapturedPose) {
  // Sets animation 1 at 0.3 s as what shows; the switch to index 2 at −0.1 then captures it.
  at(1, 0.3);
  Pose captured(firstPose(0).numOrientations());
  armature->animationList()->items()[1]->getPose(0.3f, captured);
  at(2, -0.1);  // captured at −0.1
  // Same index, earlier: no new capture; −0.3 / −0.1 = 3 is held at 1.
  expectNear(at(2, -0.3), matricesOf(captured));
}

// With no earlier call there is no other pose, so a negative start still yields animation 0's
// first pose.
TEST_F(CrossFadeTest, FirstAnimationStartedEarlyBlendsTowardItself) {
  expectNear(at(0, -0.5), matricesOf(firstPose(0)));
}

TEST_F(CrossFadeTest, IndexOutsideTheListIsAnErrorNamingIt) {
  // The three values cover below zero, one past the last of three animations, and far past it;
  // each message must name the index.
  for (int32_t bad : {-1, 3, 1000}) {
    try {
      at(bad, 0.0);
      ADD_FAILURE() << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("index " + std::to_string(bad)), std::string::npos)
          << e.what();
    }
  }
}

TEST(HitStopShake, SignAndStepByFreeze) {
  const struct {
    float freeze;
    float step;
    float sign;
  } cases[] = {
      {0.5f, 1.0f / 128, +1},  {-0.5f, 1.0f / 32, +1}, {0.49f, 1.0f / 128, -1},
      {-0.49f, 1.0f / 32, -1}, {0.0f, 0.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.freeze);
    Animator a;
    a.position = wux::math::Vector3(1.0f, 2.0f, 3.0f);
    a.collision.freeze = c.freeze;
    // Seeding twice lets the test read the numbers that shakenPosition will draw: n, then next.
    qel::seed(1234);
    const uint32_t n = qel::natural();
    const uint32_t next = qel::natural();
    qel::seed(1234);
    const wux::math::Vector3 p = qel::shakenPosition(&a);
    // The x, y and z offsets come from bits 0–3, 4–7 and 8–11 of n, e.g. a low nibble of 7 with
    // step 1/128 moves x by 7/128.
    EXPECT_FLOAT_EQ(p.x, 1.0f + c.sign * float(n & 15) * c.step);
    EXPECT_FLOAT_EQ(p.y, 2.0f + c.sign * float((n >> 4) & 15) * c.step);
    EXPECT_FLOAT_EQ(p.z, 3.0f + c.sign * float((n >> 8) & 15) * c.step);
    // One draw per shaken frame, none without a shake.
    EXPECT_EQ(qel::natural(), c.freeze == 0.0f ? n : next);
  }
}

TEST(InvincibilityBlink, EveryOtherFifteenthOfASecond) {
  const struct {
    float invincibility;
    double time;
    bool blinks;
  } cases[] = {
      {0.0f, 1.07, false}, {0.01f, 1.00, false}, {0.01f, 1.07, true},
      {2.0f, 0.0, true},   {-1.0f, 1.07, false},
  };
  for (const auto& c : cases) {
    Animator a;
    a.regist.invincibility = c.invincibility;
    EXPECT_EQ(qel::blinksAt(&a, c.time), c.blinks) << c.invincibility << " at " << c.time;
  }
}

}  // namespace
