// Movement updaters on the window-less harness: run toward the cursor,
// lunges, evasion, knock-back, knock-out, braking, flights and the physics
// character body on real ground.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/updaters/movement.h"
#include "tests/support/behaviour_harness.h"
#include "wux/physics/world.h"

namespace {

using namespace behaviour;
using qel::Animator;

constexpr double DT = 1.0 / 60.0;

// The speed in the x–y plane, leaving z out, so falling or jumping does not count.
float horizontalSpeed(const Animator* a) { return std::hypot(a->velocity.x, a->velocity.y); }

TEST(DistanceToVelocity, RampsFromOneToOneAndAHalf) {
  const struct {
    double d, expected;
  } cases[] = {{0.0, 0.0}, {1.0, 0.0}, {1.25, 0.5}, {1.5, 1.0}, {10.0, 1.0}};
  for (auto c : cases) EXPECT_DOUBLE_EQ(qel::distance2velocity(c.d), c.expected) << c.d;
}

class MovementTest : public testing::Test {
 protected:
  BehaviourScene bench{DT};
  // Every animator made through enterWith shares this one input, so moving the cursor affects them
  // all.
  Input* in = bench.input();

  Animator* enterWith(std::vector<UpdaterFactory> updaters,
                      std::vector<Animation> table = {{"stand", 1.0}}) {
    Animator* a = bench.make(animations(std::move(table)), std::move(updaters), in);
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    return a;
  }
};

TEST_F(MovementTest, RunReachesTopSpeedInHalfASecondAndTurnsAtMostHalfATurnPerSecond) {
  in->cursor = Vector3(10.0f, 0.0f, 0.7f);
  Animator* a = enterWith({qel::run(7.0f)});
  // A run of 7 gives a top speed of 7·100/14 = 50. The loop checks that 50 is reached at frame 30,
  // half a second, and not before.
  const float top = 7.0f * 100.0f / 14.0f;
  Vector3 front = a->orientation.front;
  for (int i = 1; i <= 30; ++i) {
    bench.frame();
    if (i < 30) {
      EXPECT_LT(horizontalSpeed(a), top - 0.5f) << "frame " << i;
    }
    const double turned = std::acos(std::clamp(double(front.dot(a->orientation.front)), -1.0, 1.0));
    // The bound is 2π·DT, about 0.105 rad per frame.
    EXPECT_LE(turned, 2.0 * std::numbers::pi * DT + 1e-3) << "frame " << i;
    front = a->orientation.front;
  }
  EXPECT_NEAR(horizontalSpeed(a), top, 1e-3);
  bench.frames(30);
  EXPECT_NEAR(a->orientation.front.x, 1.0f, 1e-3);
}

TEST_F(MovementTest, RunStopsWithTheCursorOnTheAnimatorOrAnActionHeld) {
  // −1 stands for moving the cursor onto the animator. The other values each hold one action
  // button.
  for (int held : {-1, int(Input::attack), int(Input::special), int(Input::evade)}) {
    in->cursor = Vector3(10.0f, 0.0f, 0.7f);
    // Clears the buttons each pass, because the previous pass left one held.
    in->buttons[Input::attack] = in->buttons[Input::special] = in->buttons[Input::evade] = false;
    Animator* a = enterWith({qel::run(7.0f)});
    bench.frames(40);
    ASSERT_GT(horizontalSpeed(a), 40.0f);
    // The cursor's height of 0.7 does not matter: only the horizontal distance of zero counts, and
    // that stops the run.
    if (held < 0)
      in->cursor = Vector3(0.0f, 0.0f, 0.7f);
    else
      in->buttons[held] = true;
    bench.frames(30);
    EXPECT_EQ(horizontalSpeed(a), 0.0f) << "held " << held;
    // Ending the animator and running a frame removes it before the next pass builds a new one.
    a->terminate();
    bench.frame();
  }
}

TEST_F(MovementTest, RunLeavesTheVerticalVelocityAlone) {
  in->cursor = Vector3(10.0f, 0.0f, 0.7f);
  Animator* a = enterWith({qel::run(7.0f)});
  for (int i = 0; i < 10; ++i) {
    // The z velocity is set again before each frame, so each check sees that the run wrote only x
    // and y.
    a->velocity.z = -3.0f;
    bench.frame();
    EXPECT_EQ(a->velocity.z, -3.0f);
  }
}

TEST_F(MovementTest, StrikeLungesOnlyAtTheStartAndNotAtANearCursor) {
  in->cursor = Vector3(0.0f, -5.0f, 0.0f);
  Animator* a = enterWith({qel::strikeMotion(4.0f)});
  bench.frame();  // the start frame
  EXPECT_NEAR(a->orientation.front.y, -1.0f, 1e-5);
  EXPECT_NEAR(a->velocity.y, -4.0f, 1e-5);
  bench.frame();  // braking by 10 units/s²
  // Braking at 10 units/s² takes 10·DT off the lunge speed of 4 in the second frame.
  EXPECT_NEAR(a->velocity.y, -4.0f + 10.0f * DT, 1e-5);

  // A cursor only 0.05 away makes the strike skip both the turn and the lunge.
  in->cursor = Vector3(0.05f, 0.0f, 0.0f);
  Animator* b = enterWith({qel::strikeMotion(4.0f)});
  b->velocity = Vector3(0.0f, 0.0f, 0.0f);
  bench.frame();
  EXPECT_EQ(b->orientation.front, Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(b->velocity, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(MovementTest, ShotAimsAtTheCursorUntilItsTimeAndBrakesThroughout) {
  in->cursor = Vector3(-5.0f, 0.0f, 3.0f);
  Animator* a = enterWith({qel::shotMotion(0.1f)});
  a->velocity = Vector3(0.0f, 1.0f, 0.0f);
  bench.frame();
  EXPECT_NEAR(a->orientation.front.x, -1.0f, 1e-5);
  EXPECT_NEAR(a->orientation.front.z, 0.0f, 1e-5);
  // Braking already works in the first frame, alongside the aiming.
  EXPECT_NEAR(a->velocity.y, 1.0f - 10.0f * float(DT), 1e-5);
  // Seven frames of 1/60 s pass 0.1 s, after which the cursor no longer steers the front.
  bench.frames(6);  // past 0.1 s: the aim stays
  in->cursor = Vector3(5.0f, 0.0f, 0.0f);
  bench.frame();
  EXPECT_NEAR(a->orientation.front.x, -1.0f, 1e-5);
}

TEST_F(MovementTest, EnemyStrikeKeepsTurningTowardTheNearestPlayerForOneSecond) {
  Animator* near = enterWith({});
  near->position = Vector3(5.0f, 0.0f, 0.0f);
  Animator* far = enterWith({});
  far->position = Vector3(-9.0f, 0.0f, 0.0f);
  std::vector<Animator*> players{far, near};
  Animator* a = enterWith(
      {qel::enemyStrikeMotion([&players]() { return std::span<Animator* const>(players); })});
  bench.frames(30);
  EXPECT_GT(a->orientation.front.x, 0.9f);  // turned to the nearer player
  EXPECT_GT(a->velocity.x, 1.0f);           // charging along its front
  // At 1.5 s the one second of turning has run out, so moving the nearest player no longer turns
  // the front.
  bench.frames(60);                         // the turning budget has run out
  const Vector3 front = a->orientation.front;
  near->position = Vector3(0.0f, 5.0f, 0.0f);
  bench.frame();
  EXPECT_EQ(a->orientation.front, front);
}

TEST_F(MovementTest, AvoidDashesWithInvincibilityAndStopsAtTheEndOfItsAnimation) {
  in->cursor = Vector3(5.0f, 0.0f, 0.0f);
  Animator* a = enterWith({qel::avoidMotion()});
  bench.frame();
  // The dash sets half a second of invincibility and a speed of 6.25 toward the cursor.
  EXPECT_FLOAT_EQ(a->regist.invincibility, 0.5f);
  EXPECT_NEAR(a->velocity.x, 6.25f, 1e-5);
  // Table: frame (time after it), expected speed.
  const struct {
    int frame;
    float speed;
  } table[] = {{30, 6.25f},
               {45, 6.25f},
               {46, 6.25f - 25.0f * float(DT)},
               {55, 6.25f - 25.0f * 10.0f * float(DT)},
               {60, 0.0f}};
  // The first frame has already run above, so the frame count starts at 1.
  int at = 1;
  for (auto row : table) {
    bench.frames(row.frame - at);
    at = row.frame;
    EXPECT_NEAR(a->velocity.x, row.speed, 1e-3) << "frame " << row.frame;
  }
}

TEST_F(MovementTest, AvoidDoesNotBrakeInTheAir) {
  in->cursor = Vector3(5.0f, 0.0f, 0.0f);
  Animator* a = enterWith({qel::avoidMotion()});
  // One unit above the ground counts as airborne. The 58 frames cover the whole braking window
  // with no loss of speed.
  a->position.z = 1.0f;
  bench.frames(58);
  EXPECT_NEAR(a->velocity.x, 6.25f, 1e-5);
}

TEST_F(MovementTest, KnockbackAndKnockOutFaceThePushAndBrakeLate) {
  // At 1/64 s per frame, 0.5 s is 32 steps and 0.25 s is 16, so braking starts on a whole frame.
  bench.setStep(1.0 / 64.0);  // the thresholds fall on whole steps
  const float dt = float(bench.step());
  const struct {
    const char* name;
    UpdaterFactory factory;
    int brakingFrom;  // first frame (from 1) whose update brakes
  } table[] = {{"knockback", qel::knockbackMotion(), 33},  // timer progress 0.5 of 1 s
               {"ko 0.25", qel::koMotion(0.25), 16}};      // context time 0.25
  for (const auto& row : table) {
    Animator* a = enterWith({row.factory});
    a->velocity = Vector3(3.0f, 0.0f, 0.0f);
    for (int f = 1; f <= row.brakingFrom; ++f) {
      const float before = a->velocity.x;
      bench.frame();
      // A push along +x turns the front to −x, facing where the push came from.
      EXPECT_NEAR(a->orientation.front.x, -1.0f, 1e-5) << row.name;
      if (f < row.brakingFrom)
        EXPECT_EQ(a->velocity.x, before) << row.name << " frame " << f;
      else
        EXPECT_NEAR(a->velocity.x, before - 10.0f * dt, 1e-5) << row.name;
    }
    a->terminate();
    bench.frame();
  }
}

TEST_F(MovementTest, KnockbackIgnoresAPurelyVerticalVelocity) {
  Animator* a = enterWith({qel::knockbackMotion()});
  // A push that is only vertical gives no horizontal direction to face, so it causes neither a
  // turn nor braking.
  a->velocity = Vector3(0.0f, 0.0f, 5.0f);
  bench.frames(40);
  EXPECT_EQ(a->velocity, Vector3(0.0f, 0.0f, 5.0f));
  EXPECT_EQ(a->orientation.front, Vector3(0.0f, 1.0f, 0.0f));
}

TEST_F(MovementTest, BrakeByTenTimesItsRate) {
  // A rate of 0.5 brakes by 5 per second. One frame leaves 2 − 5/60.
  Animator* a = enterWith({qel::brake(0.5f)});
  a->velocity = Vector3(0.0f, 2.0f, 0.0f);
  bench.frame();
  EXPECT_NEAR(a->velocity.y, 2.0f - 5.0f * float(DT), 1e-5);
  bench.frames(30);
  // Two units at 5 per second need 24 frames. The 31 frames show the speed stops at 0 and does not
  // go negative.
  EXPECT_EQ(a->velocity.y, 0.0f);
}

TEST_F(MovementTest, MoveToArrivesEndsAndSpawnsInTheSameFrame) {
  int spawned = 0;
  Animator::Spawner spawner = [&](Animator::Starter* s) -> Animator* {
    ++spawned;
    EXPECT_EQ(s->position, Vector3(1.0f, 0.0f, 0.0f));
    return nullptr;
  };
  Vector3 target(1.0f, 0.0f, 0.0f);
  // A speed of 1/DT covers the 1-unit distance in a single frame, so arrival, the spawn and the
  // end all happen in the first frame.
  Animator* a = enterWith({qel::moveTo(&target, spawner, float(1.0 / DT))});
  bench.frame();
  EXPECT_EQ(spawned, 1);
  // A use count of 0 shows that the animator ended in that same frame.
  EXPECT_EQ(a->useCount, 0);
}

TEST_F(MovementTest, CursorShotFliesToTheCursorOfItsStartAndSpawnsThere) {
  Animator* owner = enterWith({});
  in->cursor = Vector3(0.0f, 1.0f, 0.0f);
  static Animator* made = nullptr;
  static BehaviourScene* where = nullptr;
  where = &bench;
  // The maker captures nothing, so it reaches the bench and records its product through these
  // statics.
  qel::ShotMaker maker = [](Animator*) -> Animator* {
    made = where->make(animations({{"stand", 1.0}}), {});
    return made;
  };
  Animator* shot = bench.make(animations({{"stand", 1.0}}), {qel::cursorShotMotion(owner, maker)});
  // The shot takes its input from the owner given to the factory, not from a bench argument.
  EXPECT_EQ(shot->input, in);
  shot->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frame();
  in->cursor = Vector3(50.0f, 0.0f, 0.0f);  // the target stays where it was
  bench.frames(5);
  ASSERT_NE(made, nullptr);
  // The shot spawns its product at the cursor it saw at the start, (0, 1, 0), and then ends.
  EXPECT_EQ(made->position, Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(shot->useCount, 0);
}

class BodyTest : public MovementTest {};

TEST_F(BodyTest, SettlesAtItsHeightOnAPlaneAndLeavesTheWorldWithItsAnimator) {
  bench.addGround();
  // Counts the world's objects before the body exists, so the check after the end can compare.
  const int before = bench.world().objectCount();
  Animator* a =
      bench.make(animations({{"stand", 1.0}}), {qel::characterController(0.4f, 1.4f)}, in);
  a->group = qel::CollisionGroup::players;
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 2.0f);
  s.group = qel::CollisionGroup::players;
  a->enter(&s);
  // Entering adds exactly one physics object for the body.
  EXPECT_EQ(bench.world().objectCount(), before + 1);
  bench.frames(180);
  // The body settles with its centre 0.7 above the plane, half of the height of 1.4.
  EXPECT_NEAR(a->position.z, 0.7f, 0.02f);
  a->terminate();
  bench.frame();
  // Ending the animator and running a frame takes the body out of the world again.
  EXPECT_EQ(bench.world().objectCount(), before);
}

TEST_F(BodyTest, StaysOnAThirtyDegreeSlopeWhileRunningDownIt) {
  bench.addSlope(30.0);
  in->cursor = Vector3(-20.0f, 0.0f, 0.0f);
  Animator* a = bench.make(animations({{"stand", 1.0}}),
                           {qel::characterController(0.4f, 1.4f), qel::run(3.0f)}, in);
  Animator::Starter s;
  // Starts on the 30° slope at x = 5, 0.7 above the surface height of 5·tan 30°.
  s.position = Vector3(5.0f, 0.0f, float(5.0 * std::tan(std::numbers::pi / 6.0)) + 0.7f);
  s.group = qel::CollisionGroup::players;
  a->enter(&s);
  for (int i = 0; i < 120; ++i) {
    bench.frame();
    const float ground = float(a->position.x * std::tan(std::numbers::pi / 6.0));
    // The first frames are skipped while the body settles. From then on the centre stays between
    // 0.5 and 1 above the slope.
    if (i > 10) {
      EXPECT_GT(a->position.z - ground, 0.5f) << "frame " << i;
      EXPECT_LT(a->position.z - ground, 1.0f) << "frame " << i;
    }
  }
  EXPECT_LT(a->position.x, 3.0f);
}

}  // namespace
