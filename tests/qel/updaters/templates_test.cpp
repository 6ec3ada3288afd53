// Generic updater templates: flight, the sweep's lead time, spirals, the
// random wander, the twin blade's homing and play in step with a target.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/templates.h"
#include "tests/support/behaviour_harness.h"

namespace {

using namespace behaviour;
using qel::Animator;

// One 60 Hz frame. The frame counts below (118 frames of flight, 2 s between random draws) are
// counted in these steps.
constexpr double DT = 1.0 / 60.0;

// Each test gets a fresh scene stepped by DT, so no animator carries over between tests.
class TemplatesTest : public testing::Test {
 protected:
  BehaviourScene bench{DT};
};

TEST_F(TemplatesTest, MoveForwardSetsTheVelocityAlongTheFrontForFloatOrDouble) {
  // Both the float and the double overloads must behave the same. The front (0, 0.6, 0.8) is
  // already unit length, so a speed of 3 gives a velocity of (0, 1.8, 2.4) after one frame.
  for (UpdaterFactory f : {qel::moveForward(3.0f), qel::moveForward(3.0)}) {
    Animator* a = bench.make(animations({{"stand", 1.0}}), {f});
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    a->orientation.lookat(Vector3(0.0f, 0.6f, 0.8f));
    bench.frame();
    EXPECT_NEAR(a->velocity.y, 1.8f, 1e-5);
    EXPECT_NEAR(a->velocity.z, 2.4f, 1e-5);
  }
}

TEST_F(TemplatesTest, AMovingSphereStopsHurtingItsLeadBeforeTheEnd) {
  bench.addGround();
  // A 2 s flight at 5 units/s past bodies at 5 and 8.5 units: with a lead of
  // 0.5 s the sweeps end at 7.5 units and the second body is passed unhurt.
  const struct {
    float lead;
    // The far body's life after the flight. It stays 10 when the lead keeps the sweep short of it,
    // and drops to 9 from one hit when the lead is 0.
    uint32_t farLife;
  } table[] = {{0.5f, 10}, {0.0f, 9}};
  float x = 0.0f;
  for (auto row : table) {
    // Each row's lane is 10 units apart in x, so one row's shot never meets the other row's
    // bodies.
    x += 10.0f;  // a lane of its own
    auto target = [&](float y) {
      Animator* t = bench.make(animations({{"stand", 1.0}}), {qel::characterController(0.4f, 1.4f)},
                               bench.input());
      // The owner's damage is 1, so a life of 9 means exactly one hit.
      t->life.max = t->life.value = 10;
      // No knockback keeps a hit body where it stood, so the distances in the table hold for the
      // whole flight.
      t->regist.knockbackRate = 0.0f;
      Animator::Starter s;
      s.position = Vector3(x, y, 0.7f);
      s.group = qel::CollisionGroup::enemies;
      t->enter(&s);
      return t;
    };
    Animator* near = target(-15.0f);
    Animator* far = target(-11.5f);
    // These frames let the character controllers settle on the ground before the shot is launched.
    bench.frames(20);
    Animator* owner = bench.make(animations({{"stand", 1.0}}), {});
    owner->attack.damage = 1;
    owner->enter(Vector3(x, -40.0f, 0.0f));
    Animator* shot =
        bench.make(animations({{"stand", 2.0}}),
                   {qel::moveForward(5.0f), qel::movingSphereAttacker(owner, 0.2, row.lead)});
    shot->attack.freeze = 0.0f;
    Animator::Starter s;
    s.position = Vector3(x, -20.0f, 0.7f);
    s.group = qel::CollisionGroup::players;
    shot->enter(&s);
    // 118 frames is about 1.967 s, just short of the animation's 2 s. At 5 units/s the shot has
    // gone about 9.83 units, to near y = -10.17, which the next check expects.
    bench.frames(118);
    EXPECT_GT(shot->position.y, -10.5f) << row.lead;  // it kept moving
    EXPECT_EQ(near->life.value, 9u) << row.lead;
    EXPECT_EQ(far->life.value, row.farLife) << row.lead;
  }
}

TEST_F(TemplatesTest, TurnScrewFacesHalfWayBetweenOutwardAndTheClockwiseTangent) {
  Animator* parent = bench.make(animations({{"stand", 1.0}}), {});
  parent->enter(Vector3(2.0f, 2.0f, 0.0f));
  // The child sits at (1, 0) from its parent on the flat. Outward is +x and the clockwise tangent
  // seen from above is -y. Halfway between them, normalised, is (0.7071, -0.7071, 0), and the
  // 5-unit height difference plays no part.
  Animator* a = bench.make(animations({{"stand", 1.0}}), {qel::turnScrew()}, nullptr, parent);
  a->enter(Vector3(3.0f, 2.0f, 5.0f));
  bench.frame();
  EXPECT_NEAR(a->orientation.front.x, 0.70710677f, 1e-5);
  EXPECT_NEAR(a->orientation.front.y, -0.70710677f, 1e-5);
  EXPECT_NEAR(a->orientation.front.z, 0.0f, 1e-5);
}

TEST_F(TemplatesTest, RandomWalkAcceleratesGentlyAndLeavesTheFallAlone) {
  ScriptedRandom random;
  // The scripted draw of 0 is the first heading the walk takes.
  random.script({0});  // angle 0: east
  Animator* a = bench.make(animations({{"stand", 1.0}}), {qel::randomWalk()});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  float before = 0.0f;
  for (int f = 0; f < 40; ++f) {
    // The vertical speed is reset every frame and must come back unchanged: the walk steers only
    // the horizontal part.
    a->velocity.z = -3.0f;
    bench.frame();
    EXPECT_EQ(a->velocity.z, -3.0f);
    // Acceleration is at most 5/7 × 2 per second, so the speed of 5/7 is reached in 0.5 s (30
    // frames). After the 40 frames it must sit at 5/7.
    EXPECT_LE(a->velocity.x - before, float(5.0 / 7.0 * 2.0 * DT) + 1e-6f);
    EXPECT_NEAR(a->velocity.y, 0.0f, 1e-6);
    before = a->velocity.x;
  }
  EXPECT_NEAR(a->velocity.x, 5.0f / 7.0f, 1e-5);
  EXPECT_EQ(random.draws, 1u);  // the next direction comes after 2 s
  // 40 + 90 = 130 frames is about 2.17 s, past the 2 s after which the second direction is drawn.
  bench.frames(90);
  EXPECT_EQ(random.draws, 2u);
}

TEST_F(TemplatesTest, TwinbladeTurnsAtHalfTheRunningRateAndKeepsMoving) {
  Input* in = bench.input();
  // The cursor is directly behind the starting front, so the turn is never finished within the 10
  // frames. Each frame therefore turns at the full rate of π rad/s, π·DT per frame.
  in->cursor = Vector3(0.0f, -5.0f, 0.0f);  // straight behind
  Animator* a = bench.make(animations({{"stand", 1.0}}), {qel::twinbladeRMotion()}, in);
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  Vector3 front = a->orientation.front;
  for (int f = 0; f < 10; ++f) {
    bench.frame();
    // The clamp keeps acos in its domain when rounding pushes the dot product slightly past ±1.
    const double turned = std::acos(std::clamp(double(front.dot(a->orientation.front)), -1.0, 1.0));
    EXPECT_NEAR(turned, std::numbers::pi * DT, 1e-3);
    EXPECT_NEAR(a->velocity.length(), 2.5f, 1e-5);
    front = a->orientation.front;
  }
}

TEST_F(TemplatesTest, ASynchronizedAnimatorPlaysInStepAndEndsWithTheTargetsAnimation) {
  Animator* target =
      bench.make(animations({{"attack0", 2.0}, {"attack1", 2.0}}), {}, nullptr, nullptr, "attack0");
  target->priority = 5;
  target->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(10);
  Animator* a = bench.make(animations({{"stand", 2.0}}), {qel::animationSynchronizer(target)});
  // The synchronizer places its animator one priority above the target (5 → 6) as soon as it is
  // made.
  EXPECT_EQ(a->priority, 6);
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(6);
  // The timer counts from this animator's own entry: its 6 frames, not the target's 16.
  EXPECT_NEAR(a->timer.position.time, 6.0 * DT, 1e-9);
  // Switching the target to a different animation ends the synchronised one. One frame later its
  // use count is 0.
  target->timer.position = {target->timer.indexOf("attack1"), 0.0};
  bench.frame();
  EXPECT_EQ(a->useCount, 0);
}

}  // namespace
