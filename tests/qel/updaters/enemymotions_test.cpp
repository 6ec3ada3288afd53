// Enemy and projectile motions: the boomerang and wave paths, the homing
// charge's straight and turning phases, the thrown spear, the exploding
// insect, the aiming bullet, back-steps and the attack run.
#include "qel/updaters/enemymotions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/updaters/movement.h"
#include "tests/support/behaviour_harness.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::toComponent;

// Moves the animator by its velocity, as a body would.
UpdaterFactory integrate() {
  return qel::pass(Updater([](int32_t, Animator* a, Context* c) {
    a->position += a->velocity * float(c->dt);
    return 0;
  }));
}

void expectNear(const Vector3& v, const Vector3& e, float eps, const char* what) {
  EXPECT_NEAR(v.x, e.x, eps) << what;
  EXPECT_NEAR(v.y, e.y, eps) << what;
  EXPECT_NEAR(v.z, e.z, eps) << what;
}

// Each test gets a fresh bench that steps 1/60 s per frame, and setStep changes the step from then
// on. Motions that read an input or a parent are given them through bench.make's later arguments.
class EnemyMotionsTest : public testing::Test {
 protected:
  BehaviourScene bench{1.0 / 60.0};

  // Enters the animator at p, facing front, and returns the same pointer. A test can then use the
  // result of make or keep it as it is.
  Animator* enterFacing(Animator* a, Vector3 p, Vector3 front) {
    Animator::Starter s;
    s.position = p;
    s.orientation.lookat(front);
    a->enter(&s);
    return a;
  }
};

// Along the front, the table follows 6·4p(1−p) for progress p. At p = 1/8 that is 6·4·(1/8)·(7/8)
// = 2.625, and at p = 1/2 it is the full 6.
TEST_F(EnemyMotionsTest, TheBoomerangTableAtQuarterHalfAndEndWithDistanceSix) {
  // A step of 1/8 s on a one-second animation gives eight frames per cycle, so the progress the
  // update sees runs through k/8 and wraps after the eighth.
  bench.setStep(0.125);
  Animator* a = bench.make(animations({{"stand", 1.0}}),
                           {toComponent<qel::BoomerangMotion, 1>(6.0f), integrate()});
  enterFacing(a, Vector3(2.0f, 3.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
  // The update sees the timer before this frame's advance: progress k/8,
  // then 0 again once the animation wrapped.
  const float out[] = {0.0f, 2.625f, 4.5f, 5.625f, 6.0f, 5.625f, 4.5f, 2.625f, 0.0f, 2.625f};
  for (float o : out) {
    // This is read before the frame only to label a failure. It is the progress that this frame's
    // update works from.
    const double p = a->timer.progress();
    bench.frame();
    // The start x is 2 and the front is +x, so every offset lands on x alone while y stays at 3.
    EXPECT_NEAR(a->position.x, 2.0f + o, 1e-4) << "progress " << p;
    EXPECT_NEAR(a->position.y, 3.0f, 1e-5);
  }
  // A step of zero: no velocity, the start stays.
  bench.setStep(0.0);
  // A velocity is planted so the zero-step frame shows that it gets cleared rather than left
  // alone.
  a->velocity = Vector3(1.0f, 1.0f, 1.0f);
  const Vector3 before = a->position;
  bench.frame();
  EXPECT_TRUE(a->velocity.isZero());
  EXPECT_TRUE(a->position == before);
  // After the ten table frames and the zero-length one, the timer sits at progress 2/8. This frame
  // therefore sees 0.25 and places the animator 6·4·0.25·0.75 = 4.5 past the start.
  bench.setStep(0.25);
  bench.frame();
  EXPECT_NEAR(a->position.x, 2.0f + 4.5f, 1e-4);  // still measured from the same start
}

// The table fits 3 units per second ahead and sin(π·t) to the side. At t = 0.5 s that is 1.5 ahead
// and 1 to the right, and at t = 1 s it is 3 ahead and back on the line.
TEST_F(EnemyMotionsTest, TheWaveAdvancesAtItsSpeedAndSwingsWithAPeriodOfTwoSeconds) {
  bench.setStep(0.125);
  // A ten-second animation keeps the timer from wrapping during the two seconds under test.
  Animator* a = bench.make(animations({{"stand", 10.0}}),
                           {toComponent<qel::WaveMotion, 2>(1.0f, 3.0f), integrate()});
  const Vector3 origin(1.0f, 1.0f, 0.5f);
  enterFacing(a, origin, Vector3(1.0f, 0.0f, 0.0f));
  const Vector3 front = a->orientation.front;
  const Vector3 right = a->orientation.right;
  ASSERT_NEAR(right.y, -1.0f, 1e-6);  // facing +x, the right side is -y
  const struct {
    int frames;
    float ahead, side;
  } table[] = {{4, 1.5f, 1.0f}, {8, 3.0f, 0.0f}, {12, 4.5f, -1.0f}, {16, 6.0f, 0.0f}};
  // done counts the frames already run, so each row advances only by the difference to its own
  // frame count.
  int done = 0;
  for (auto row : table) {
    bench.frames(row.frames - done);
    done = row.frames;
    // Right is −y, so a side of 1 moves y from 1 to 0 and a side of −1 moves it to 2.
    expectNear(a->position, origin + front * row.ahead + right * row.side, 1e-4f, "wave");
  }
}

TEST_F(EnemyMotionsTest, TheHomingChargeGoesStraightUntilItsTargetIsWellBehind) {
  Input* in = bench.input();
  // The input carries the cursor that the charge reads. Without it the build throws, as the
  // refusal test shows.
  Animator* a =
      bench.make(animations({{"attack", 10.0}}),
                 {toComponent<qel::HomingChargeMotion, 2>(2.0f, -1.0f)}, in, nullptr, "attack");
  enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  in->cursor = Vector3(0.3f, -0.5f, 0.0f);  // behind, but v · front = -0.5 > -1
  bench.frame();
  // A speed argument of 2 gives a velocity of 6 along the front (0, 1, 0).
  expectNear(a->velocity, Vector3(0.0f, 6.0f, 0.0f), 1e-5f, "charges at three times its speed");
  // 120 frames of 1/60 s make two seconds in which the front stays put, because the cursor never
  // gets far enough behind.
  bench.frames(120);
  expectNear(a->orientation.front, Vector3(0.0f, 1.0f, 0.0f), 1e-6f, "never turns");
  expectNear(a->velocity, Vector3(0.0f, 6.0f, 0.0f), 1e-5f, "keeps its speed");
}

TEST_F(EnemyMotionsTest, TheHomingChargeTurnsTowardWhereTheTargetWasThenRunsStraightForTwoSeconds) {
  const double dt = 1.0 / 60.0;
  Input* in = bench.input();
  Animator* a = bench.make(animations({{"attack", 30.0}}),
                           {toComponent<qel::HomingChargeMotion, 2>(2.0f, -1.0f), integrate()}, in,
                           nullptr, "attack");
  enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  // Nothing is behind yet, so this frame only sets the straight charge along the front.
  bench.frame();  // the start: velocity along the front
  const Vector3 target(1.0f, -3.0f, 0.0f);
  in->cursor = target;  // 3 units behind: a turn starts
  // This frame decides to turn but keeps the old front. The rotation shows up from the next frame
  // on.
  bench.frame();
  expectNear(a->orientation.front, Vector3(0.0f, 1.0f, 0.0f), 1e-6f,
             "the frame that starts the turn does not turn yet");
  in->cursor = Vector3(50.0f, 50.0f, 0.0f);  // the turn aims where the target was
  int turning = 0;
  float lastAngle = 10.0f;
  // Counts the frames that rotate the front, stopping at the first frame that does not rotate. The
  // cap of 200 keeps a turn that never ends from looping forever.
  for (; turning < 200; ++turning) {
    const Vector3 before = a->orientation.front;
    bench.frame();
    const double turned =
        std::acos(std::clamp(double(before.dot(a->orientation.front)), -1.0, 1.0));
    // An angle of exactly zero marks the end of the turn, so a frame that ends the turn ends the
    // count.
    if (turned == 0.0) break;
    EXPECT_LE(turned, dt * std::numbers::pi + 1e-4);  // at most π per second
    // The position moves each frame through integrate, so the bearing to the remembered target is
    // measured again from where the animator is now.
    Vector3 d = target - a->position;
    d.normalize();
    lastAngle = float(std::acos(std::clamp(double(a->orientation.front.dot(d)), -1.0, 1.0)));
  }
  ASSERT_LT(turning, 200);
  // More than 20 rotating frames, each of at most π/60, shows the turn was spread over time and
  // did not happen as a snap.
  EXPECT_GT(turning, 20);
  EXPECT_LT(lastAngle, 0.0885f);  // within acos(0.99609375) ≈ 5°
  // Straight for 2 s, with the target again far behind.
  in->cursor = a->position - a->orientation.front * 10.0f;
  const Vector3 straight = a->orientation.front;
  // 119 frames stay inside the two seconds, so the front must not change.
  bench.frames(119);
  EXPECT_TRUE(a->orientation.front == straight);
  // The frame that starts a turn does not rotate, so the check runs a few frames past the 120 that
  // mark two seconds.
  bench.frames(4);
  EXPECT_FALSE(a->orientation.front == straight);  // the next turn has begun
}

// The goal is the cursor distance ahead, but never less than 2. A cursor 1 ahead or 3 behind gives
// 2, and a cursor 5 ahead gives 5.
TEST_F(EnemyMotionsTest, TheSpearFliesAtTenTimesItsSpeedToAGoalAtLeastTwoUnitsAhead) {
  const struct {
    float cursorAhead;
    float goal;
  } table[] = {{1.0f, 2.0f}, {5.0f, 5.0f}, {-3.0f, 2.0f}};
  // 30 units per second over 1/32 s frames is 0.9375 units per frame.
  const float perFrame = 30.0f / 32.0f;
  bench.setStep(1.0 / 32.0);  // exact in binary
  float lane = 0.0f;
  for (auto row : table) {
    // Each row runs 20 units further along x, so spears and throwers from earlier rows stay out of
    // reach.
    lane += 20.0f;
    Input* in = bench.input();
    Animator* thrower = bench.make(animations({{"stand", 1.0}}), {}, in);
    enterFacing(thrower, Vector3(lane, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    in->cursor = Vector3(lane, row.cursorAhead, 0.0f);
    Animator* spear =
        bench.make(animations({{"stand", 5.0}}),
                   {integrate(), toComponent<qel::BarskelMotion, 1>(3.0f)}, nullptr, thrower);
    enterFacing(spear, Vector3(lane, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    bench.frame();
    expectNear(spear->velocity, Vector3(0.0f, 30.0f, 0.0f), 1e-4f, "speed 3 flies at 30");
    int frames = 0;
    // Runs until the spear reports a contact, with 60 frames as an upper bound.
    while (spear->collision.result == 0 && frames < 60) {
      bench.frame();
      ++frames;
    }
    EXPECT_EQ(spear->collision.result, qel::CollisionResult::hit) << row.cursorAhead;
    // The reported contact is the thrower, not anything the spear flew into.
    EXPECT_EQ(spear->collision.other, thrower);
    expectNear(spear->position, Vector3(lane, row.goal, 0.0f), 1e-5f, "placed on the goal");
    // The counted frames come after the first: ceil(2 / 0.9375) = 3 for a goal of 2 and ceil(5 /
    // 0.9375) = 6 for a goal of 5.
    EXPECT_EQ(frames, int(std::ceil(row.goal / perFrame)));
  }
}

TEST_F(EnemyMotionsTest, MotionsThatNeedAnInputOrAThrowerRefuseToBeBuiltWithout) {
  // The spear needs a thrower. The homing charge, the attack run and the bullet each need an
  // input. With none given, each build throws std::invalid_argument.
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}), {toComponent<qel::BarskelMotion, 1>(3.0f)}),
               std::invalid_argument);
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}),
                          {toComponent<qel::HomingChargeMotion, 2>(1.0f, -1.0f)}),
               std::invalid_argument);
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}), {qel::attackRun(8.0f, 4.0f)}),
               std::invalid_argument);
  EXPECT_THROW(
      bench.make(animations({{"stand", 1.0}}), {toComponent<qel::DammerlBulletMotion, 0>()}),
      std::invalid_argument);
}

TEST_F(EnemyMotionsTest, TheInsectDriftsForThreeSecondsInOneFacingThenExplodes) {
  // The ground gives the victim's physics body something to stand on, and a step of 1/30 s makes
  // three seconds 90 frames.
  bench.addGround();
  bench.setStep(1.0 / 30.0);
  ScriptedRandom random;
  random.script({65535});  // the full random speed, 4
  Input* victimInput = bench.input();
  Animator* victim =
      bench.make(animations({{"stand", 1.0}}), {qel::characterController(0.4f, 1.4f)}, victimInput);
  victim->life.max = victim->life.value = 10;
  // A knock-back rate of zero keeps the blast from pushing the victim off its spot 0.5 units from
  // where the bug stops.
  victim->regist.knockbackRate = 0.0f;
  Animator::Starter vs;
  vs.position = Vector3(12.5f, 0.0f, 0.7f);
  vs.group = qel::CollisionGroup::players;
  victim->enter(&vs);
  // Ten frames let the victim's body settle before the bug appears.
  bench.frames(10);

  Animator* mother = bench.make(animations({{"stand", 1.0}}), {});
  // The damage sits on the mother. The victim's loss of 2 shows that the bug's blast uses its
  // parent's attack.
  mother->attack.damage = 2;
  mother->enter(Vector3(-5.0f, 0.0f, 0.0f));
  Animator* bug = bench.make(animations({{"stand", 10.0}}), {toComponent<qel::BrenvoloMotion, 0>()},
                             nullptr, mother);
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 1.0f);
  s.orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  s.group = qel::CollisionGroup::enemies;
  bug->enter(&s);
  bench.frame();
  expectNear(bug->velocity, Vector3(4.0f, 0.0f, 0.0f), 1e-5f, "spawned facing");
  // The velocity follows the spawn facing, +x. The drawn front and right are both turned to (0,
  // −1, 0) and (−1, 0, 0), and an epsilon of 0 checks them exactly.
  expectNear(bug->orientation.front, Vector3(0.0f, -1.0f, 0.0f), 0.0f, "drawn facing");
  expectNear(bug->orientation.right, Vector3(-1.0f, 0.0f, 0.0f), 0.0f, "drawn facing");
  bench.frames(88);  // t = 89/30 s: still drifting
  // After 89 frames the x equals 88 frames of 4/30 units each, about 11.73, and the victim is
  // still untouched.
  EXPECT_NEAR(bug->position.x, 4.0f * 88.0f / 30.0f, 1e-3);
  EXPECT_EQ(victim->life.value, 10u);
  bench.frames(4);
  const float stopped = bug->position.x;
  // Four more frames reach t = 93/30 s, past three seconds, where the drift has stopped near x =
  // 12.
  EXPECT_NEAR(stopped, 12.0f, 0.2f);
  bench.frames(5);
  EXPECT_EQ(bug->position.x, stopped);  // the explosion does not move it
  EXPECT_EQ(victim->life.value, 8u);    // 0.5 units away: hit once by the blast
}

TEST_F(EnemyMotionsTest, TheBulletAimsOnceInThreeDimensions) {
  Input* in = bench.input();
  // The cursor (3, 0, 4) is 5 units away, so the aim is (0.6, 0, 0.8). Its height is kept, not
  // flattened.
  in->cursor = Vector3(3.0f, 0.0f, 4.0f);
  Animator* a =
      bench.make(animations({{"stand", 5.0}}), {toComponent<qel::DammerlBulletMotion, 0>()}, in);
  enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  bench.frame();
  expectNear(a->orientation.front, Vector3(0.6f, 0.0f, 0.8f), 1e-5f, "aimed");
  // A cursor moved far to the other side after the first frame must leave the front as it was.
  in->cursor = Vector3(-5.0f, 0.0f, 0.0f);
  bench.frames(10);
  expectNear(a->orientation.front, Vector3(0.6f, 0.0f, 0.8f), 1e-5f, "not re-aimed");
}

TEST_F(EnemyMotionsTest, TheBackStepLeavesTheCursorUntilItsTimeThenBrakes) {
  bench.setStep(1.0 / 64.0);  // exact frame times
  Input* in = bench.input();
  // The cursor's height of 3 is dropped from the facing: the front becomes (0, 1, 0), not a tilted
  // vector.
  in->cursor = Vector3(0.0f, 5.0f, 3.0f);
  Animator* a = bench.make(animations({{"back", 2.0}}),
                           {toComponent<qel::BackwardMotion, 2>(4.0f, 0.5f)}, in, nullptr, "back");
  enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
  bench.frame();
  expectNear(a->orientation.front, Vector3(0.0f, 1.0f, 0.0f), 1e-6f, "faces the cursor");
  expectNear(a->velocity, Vector3(0.0f, -4.0f, 0.0f), 1e-5f, "steps back");
  in->cursor = Vector3(5.0f, 0.0f, 0.0f);
  // The velocity is wiped and the cursor moved, to show that the speed is written again each frame
  // while the facing stays.
  a->velocity = Vector3(0.0f, 0.0f, 0.0f);
  bench.frame();
  expectNear(a->orientation.front, Vector3(0.0f, 1.0f, 0.0f), 1e-6f, "faces only at the start");
  expectNear(a->velocity, Vector3(0.0f, -4.0f, 0.0f), 1e-5f, "set every frame");
  bench.frames(30);  // up to t = 31/64
  // At t = 31/64 s, before 0.5 s, the speed is still exactly −4.
  EXPECT_EQ(a->velocity.y, -4.0f);
  bench.frame();  // t = 32/64: braking at 10 per second
  EXPECT_NEAR(a->velocity.y, -4.0f + 10.0f / 64.0f, 1e-5);
}

TEST_F(EnemyMotionsTest, TheRunForwardAndTheAttackRunAccelerateAtTwiceTheirSpeed) {
  const double dt = 1.0 / 60.0;
  Input* in = bench.input();
  in->cursor = Vector3(20.0f, 0.0f, 0.0f);
  // One factory serves both a and b, and the check at the end shows each animator runs on its own.
  UpdaterFactory run = qel::attackRun(8.0f, 4.0f);
  Animator* a = bench.make(animations({{"stand", 5.0}}), {run}, in);
  Animator* b = bench.make(animations({{"stand", 5.0}}), {run}, in);
  Animator* f = bench.make(animations({{"stand", 5.0}}), {toComponent<qel::RunForward, 1>(3.0f)});
  enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  enterFacing(b, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  enterFacing(f, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  // a and b start at full speed along +y, while the cursor lies along +x. The run has to turn the
  // velocity a quarter turn.
  a->velocity = Vector3(0.0f, 8.0f, 0.0f);
  b->velocity = Vector3(0.0f, 8.0f, 0.0f);
  for (int i = 0; i < 90; ++i) {
    const Vector3 before = a->velocity;
    bench.frame();
    // Each frame may change the velocity by at most 16·dt, twice the speed of 8 per second.
    EXPECT_LE((a->velocity - before).length(), float(16.0 * dt) + 1e-4f);
  }
  // After 1.5 s the velocity has fully turned to (8, 0, 0), pointing at the cursor.
  expectNear(a->velocity, Vector3(8.0f, 0.0f, 0.0f), 1e-4f, "toward the cursor");
  expectNear(a->orientation.front, Vector3(1.0f, 0.0f, 0.0f), 1e-3f, "facing the velocity");
  expectNear(b->velocity, a->velocity, 0.0f, "two animators of one factory run alike");
  EXPECT_NEAR(f->velocity.y, 3.0f, 1e-5);  // 6 per second reaches 3 in half a second
}

}  // namespace
