// Bullet laser: the ribbon's two ends over a flight and its end, as the
// updater moves them frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "qel/renderers/bulletlaser.h"

namespace {

using qel::Animator;
using wux::math::Vector3;

// Euclidean distance between the ribbon's head and tail.
float ribbonLength(qel::BulletLaserComponent& c) {
  const Vector3 d = c.head() - c.tail();
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Runs the laser's updater directly on a bare Animator: length 5, width 0.125, and timer lengths
// of 1.0 s for run (index 0) and 0.5 s for end (index 1).
class BulletLaser : public ::testing::Test {
 protected:
  void SetUp() override {
    laser->length = 5.0f;
    laser->width = 0.125f;
    a.timer.lengths = {1.0, 0.5};
    update = laser->createUpdater(&a);
  }
  // One frame with the shot at y along the front and the timer at (index, time).
  void frame(float y, int32_t index, double time, bool changed = false) {
    a.position = Vector3(0.0f, y, 1.0f);
    a.timer.position = {index, time};
    a.timer.changed = changed;
    EXPECT_EQ(update(0, &a, nullptr), 0);
  }

  std::shared_ptr<qel::BulletLaserComponent> laser = std::make_shared<qel::BulletLaserComponent>();
  Animator a;
  Animator::Updater update;
};

TEST_F(BulletLaser, RibbonTrailsAtMostItsLengthBehindTheShot) {
  // A run that has just changed hides the ribbon and pins the tail at the shot.
  frame(0.0f, 0, 0.0, true);
  EXPECT_FALSE(laser->visible);
  EXPECT_EQ(laser->tail(), Vector3(0.0f, 0.0f, 1.0f));

  // 0.6 is below 5/8 = 0.625, so the ribbon stays hidden; at 0.7 it shows.
  frame(0.6f, 0, 0.1);  // below length / 8
  EXPECT_FALSE(laser->visible);
  frame(0.7f, 0, 0.2);
  EXPECT_TRUE(laser->visible);
  EXPECT_EQ(laser->tail(), Vector3(0.0f, 0.0f, 1.0f));

  // At y 10 the shot is farther than 5 from the tail, so the tail is dragged to y 5, one length
  // behind the head.
  frame(10.0f, 0, 0.3);
  EXPECT_TRUE(laser->visible);
  EXPECT_FLOAT_EQ(ribbonLength(*laser), 5.0f);
  EXPECT_EQ(laser->head(), Vector3(0.0f, 10.0f, 1.0f));
  EXPECT_FLOAT_EQ(laser->tail().y, 5.0f);
}

TEST_F(BulletLaser, EndShortensTheRibbonWithTheProgressThenHidesIt) {
  frame(0.0f, 0, 0.0, true);
  frame(10.0f, 0, 0.1);
  // Once end starts, the head stays at y 10 even as the shot moves on to 12 and 13.
  frame(12.0f, 1, 0.0, true);  // "end" starts: the front end stays where it was
  EXPECT_TRUE(laser->visible);
  EXPECT_EQ(laser->head(), Vector3(0.0f, 10.0f, 1.0f));

  struct Case {
    double time;
    float length;
    bool visible;
  };
  // During end the length is 5 × (1 − time/0.5): 0.125 gives 3.75, 0.25 gives 2.5 and 0.475 gives
  // 0.25, while at 0.48 (0.2) the ribbon is hidden.
  for (const Case& c : {Case{0.125, 3.75f, true}, Case{0.25, 2.5f, true}, Case{0.475, 0.25f, true},
                        Case{0.48, 0.2f, false}}) {
    frame(13.0f, 1, c.time);
    EXPECT_NEAR(ribbonLength(*laser), c.length, 1e-5f) << c.time;
    EXPECT_EQ(laser->visible, c.visible) << c.time;
    EXPECT_EQ(laser->head(), Vector3(0.0f, 10.0f, 1.0f));
  }
}

TEST_F(BulletLaser, RestartingRunHidesTheRibbonAndStartsItAtTheShot) {
  frame(0.0f, 0, 0.0, true);
  frame(10.0f, 0, 0.1);
  ASSERT_TRUE(laser->visible);
  // Restarting run moves both ends onto the shot at y −3 and hides the ribbon.
  frame(-3.0f, 0, 0.0, true);
  EXPECT_FALSE(laser->visible);
  EXPECT_EQ(laser->tail(), Vector3(0.0f, -3.0f, 1.0f));
  EXPECT_EQ(laser->head(), Vector3(0.0f, -3.0f, 1.0f));
}

}  // namespace
