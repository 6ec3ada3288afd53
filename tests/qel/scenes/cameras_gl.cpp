// The camera controllers in a real scene: the follow camera frames the
// human-driven fighters only, the stack runs its top controller and restarts
// the one below from state 0, and the title camera's drift turns at its
// bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "qel/scenes/cameras.h"
#include "tests/qel/scenes/scene_fixture.h"

namespace {

using qel::CameraUpdater;
using scenetest::Animator;
using scenetest::Vector3;

// Adds nothing to the party fixture; the camera tests only share its scene, loop and fighters.
class CameraTest : public scenetest::PartyTest {};

// Compares component by component within 1e-4, so the rounded constants written below, such as
// 8.660254, still match the camera's float results.
void expectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

// The partner placed far off at (30, −20) would pull the framed point away from (3, 4) if it were
// counted, so the exact position shows that only the human-driven fighter is framed.
TEST_F(CameraTest, FollowCameraFramesTheHumanPlayersOnly) {
  fighters->add(save("kiris", "tirmo"), qel::Vector2(3.0f, 4.0f), false);
  fighters->players->items[1].animator->position = Vector3(30.0f, -20.0f, 1.0f);  // the AI partner
  fighters->enter();
  auto camera = qel::setCamera(fighters->players.get());
  frames(2);
  wux::video::Camera* c = scene->camera();
  // The camera sits 10 units back along the front checked next: 10 × 0.8660254 = 8.660254 behind
  // in y and 10 × 0.5 = 5 above in z, from the framed point (3, 4, 1).
  expectNear(c->position, Vector3(3.0f, 4.0f - 8.660254f, 1.0f + 5.0f));
  expectNear(c->orientation()->front, Vector3(0.0f, 0.8660254f, -0.5f));
  EXPECT_EQ(c->near, 1.0f);
  EXPECT_EQ(c->far, 50.0f);

  // A second human player: the camera frames the mean of the two.
  auto second = save("pirrak", "gollavin");
  fighters->add(second, qel::Vector2(7.0f, 8.0f), true);
  frames(2);
  // The mean of (3, 4) and (7, 8) is (5, 6), with the same offset of −8.660254 in y and a height
  // of 1 + 5.
  expectNear(c->position, Vector3(5.0f, 6.0f - 8.660254f, 6.0f));
}

// The pushed controller gets state 0 on its first frame and each returned s + 1 as the next state,
// so three frames record 0, 1, 2.
TEST_F(CameraTest, StackRunsTheTopAndRestartsTheOneBelow) {
  fighters->add(save("kiris", "tirmo"), qel::Vector2(0.0f, 0.0f), false);
  fighters->enter();
  auto camera = qel::setCamera(fighters->players.get());
  frame();
  std::vector<int32_t> states;
  camera->enter([&states](wux::video::Camera* c, int32_t s) {
    states.push_back(s);
    c->near = 7.0f;
    c->far = 9.0f;
    return s + 1;
  });
  frames(3);
  EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2}));
  // After the pop the lambda must not run again, which the unchanged size of three confirms, and
  // near and far return to the follow camera's 1 and 50.
  camera->leave();
  frame();
  EXPECT_EQ(scene->camera()->near, 1.0f) << "the follow camera set up again";
  EXPECT_EQ(scene->camera()->far, 50.0f);
  EXPECT_EQ(states.size(), 3u);
  expectNear(scene->camera()->position, Vector3(0.0f, -8.660254f, 6.0f));

  // While paused, moving the fighter to (9, 9) must leave the camera where it was.
  scene->paused = 1;
  fighters->players->items[0].animator->position = Vector3(9.0f, 9.0f, 1.0f);
  frames(3);
  SCOPED_TRACE("paused: still");
  expectNear(scene->camera()->position, Vector3(0.0f, -8.660254f, 6.0f));
}

// An empty stack throws both on execute and on leave; four controllers fill it, and a fifth throws
// without changing the count.
TEST_F(CameraTest, StackRefusesAFifthControllerAndRunningEmpty) {
  auto camera = CameraUpdater::create(*scene);
  EXPECT_THROW(camera->execute(0), std::logic_error);
  EXPECT_THROW(camera->leave(), std::logic_error);
  for (int i = 0; i < 4; ++i) camera->enter([](wux::video::Camera*, int32_t) { return 0; });
  EXPECT_THROW(camera->enter([](wux::video::Camera*, int32_t) { return 0; }), std::logic_error);
  EXPECT_EQ(camera->count, 4u);
}

// At the default step of 1/30 s the drift moves 2.5/30 units on both axes each frame, and the
// camera keeps the follow camera's offset from the drifting point.
TEST_F(CameraTest, TitleDriftTurnsBackBeyondItsBounds) {
  auto title = qel::setTitleCamera(*scene);
  frame();
  EXPECT_NEAR(title->point.x, 2.5 / 30.0, 1e-5) << "2.5 units per second";
  EXPECT_NEAR(title->point.y, 2.5 / 30.0, 1e-5);
  expectNear(scene->camera()->position, title->point - Vector3(0.0f, 8.660254f, -5.0f));
  float lastY = title->point.y;
  bool turnedY = false;
  // After 120 frames y is about 10.0, not yet beyond the bound; frame 121 takes it to about
  // 10.083, which reverses the velocity, while the point itself first drops on the next frame.
  for (int k = 2; k <= 121; ++k) {
    frame();
    if (title->point.y < lastY) turnedY = true;
    lastY = title->point.y;
  }
  EXPECT_GT(title->point.y, 10.0f) << "overshoots by up to one step";
  EXPECT_FALSE(turnedY);
  EXPECT_LT(title->velocity.y, 0.0f) << "turned at once";
  frame();
  EXPECT_LT(title->point.y, lastY);
  EXPECT_GT(title->velocity.x, 0.0f) << "x turns only beyond 20";
  // This counter shadows the fixture's frame(), hence this->frame() below.
  int frame = 122;
  while (title->velocity.x > 0.0f && frame < 300) {
    this->frame();
    ++frame;
  }
  // Reaching 20 units at 2.5/30 per frame takes 240 frames; the tolerance of one frame allows for
  // float sums.
  EXPECT_NEAR(frame, 240, 1) << "20 units at 2.5 per second";
  EXPECT_GT(title->point.x, 20.0f) << "turned only after passing 20";
  const float turnX = title->point.x;
  this->frame();
  EXPECT_LT(title->point.x, turnX);
  EXPECT_LE(std::fabs(title->point.y), 10.1f) << "y stays inside its band";
}

// Refresh rate "auto" on a machine that misses vertical sync: the step
// alternates between 1/30 and 1/60 s.
TEST_F(CameraTest, TitleDriftStaysInItsBoundsWithUnevenSteps) {
  // Steps alternate between 1/30 and 1/60 s for 3600 frames, so a turn can come after either step
  // length.
  auto title = qel::setTitleCamera(*scene);
  const double steps[] = {1.0 / 30.0, 1.0 / 60.0};
  float widestX = 0.0f, widestY = 0.0f;
  for (int k = 0; k < 30 * 120; ++k) {  // two minutes
    loop->step = steps[k % 2];
    frame();
    widestX = std::max(widestX, std::fabs(title->point.x));
    widestY = std::max(widestY, std::fabs(title->point.y));
  }
  // The allowed overshoot is the larger step's travel, 2.5 × 1/30 ≈ 0.083 units.
  EXPECT_LE(widestX, 20.0f + 2.5f / 30.0f) << "overshoots by one step at most";
  EXPECT_LE(widestY, 10.0f + 2.5f / 30.0f);
  EXPECT_GT(widestX, 20.0f) << "reached its bound";
  // Exact equality: a turn only flips the velocity's sign and never scales it, whatever the step.
  EXPECT_EQ(std::fabs(title->velocity.x), 2.5f) << "the speed stays";
}

}  // namespace
