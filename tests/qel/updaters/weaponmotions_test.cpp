// Weapon and skill motions: the jump, the killer dagger's chase, the warp
// against real walls with its sound, the one-handed sword's run, the
// straight flight and the thrown dagger's shuttle.
#include "qel/updaters/weaponmotions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "tests/support/behaviour_harness.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/path.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::toComponent;

// One 60 Hz frame. Times in the comments below, such as t = 31/60, count these frames.
constexpr double DT = 1.0 / 60.0;

// A plain Euler step, position += velocity·dt. It is for motions that set only the velocity, such
// as the thrown dagger.
UpdaterFactory integrate() {
  return qel::pass(Updater([](int32_t, Animator* a, Context* c) {
    a->position += a->velocity * float(c->dt);
    return 0;
  }));
}

// Compares each component within eps. The label names the failing check in the output.
void expectNear(const Vector3& v, const Vector3& e, float eps, const char* what) {
  EXPECT_NEAR(v.x, e.x, eps) << what;
  EXPECT_NEAR(v.y, e.y, eps) << what;
  EXPECT_NEAR(v.z, e.z, eps) << what;
}

class WeaponMotionsTest : public testing::Test {
 protected:
  BehaviourScene bench{DT};

  // The orientation goes into the Starter before enter, so the motion's first frame already sees
  // the chosen facing.
  Animator* enterFacing(Animator* a, Vector3 p, Vector3 front) {
    Animator::Starter s;
    s.position = p;
    s.orientation.lookat(front);
    a->enter(&s);
    return a;
  }
};

TEST_F(WeaponMotionsTest, TheJumpTurnsOnlyTowardACursorMoreThanAUnitAway) {
  const struct {
    Vector3 cursor;
    Vector3 front;
  } table[] = {{{0.3f, 0.4f, 0.0f}, {1.0f, 0.0f, 0.0f}},   // 0.5 away: keeps facing
               {{0.0f, 3.0f, 5.0f}, {0.0f, 1.0f, 0.0f}}};  // turns, on the flat
  for (auto row : table) {
    Input* in = bench.input();
    in->cursor = row.cursor;
    Animator* a = bench.make(animations({{"jump", 2.0}}),
                             {toComponent<qel::JumpMotion, 2>(6.0f, 0.5f)}, in, nullptr, "jump");
    enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    bench.frame();
    expectNear(a->orientation.front, row.front, 1e-6f, "facing");
    expectNear(a->velocity, row.front * 6.0f, 1e-5f, "leaves along the facing");
    // The vertical speed is set by hand here to show that the motion leaves it alone during the
    // jump.
    a->velocity.z = 2.0f;
    bench.frame();
    EXPECT_EQ(a->velocity.z, 2.0f);  // left as set until the end of the jump
    // Past the 0.5 s given to the motion, the speed must fall below √(36 + 4), the speed the
    // velocity had once z was set to 2.
    bench.frames(30);                // t = 31/60: braking
    EXPECT_LT(a->velocity.length(), std::sqrt(36.0f + 4.0f) - 0.1f);
  }
}

TEST_F(WeaponMotionsTest, TheKillerDaggerBrakesNearTheCursorAndChasesItFartherAway) {
  const struct {
    float distance;
    float speed;  // the target speed toward the cursor
    bool brakes;
  } table[] = {{0.05f, 0.0f, true}, {1.2f, 2.0f, false}, {4.0f, 5.0f, false}};
  for (auto row : table) {
    Input* in = bench.input();
    Animator* a = bench.make(animations({{"attack", 10.0}}),
                             {toComponent<qel::KillerDaggerRMotion, 0>()}, in, nullptr, "attack");
    enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    in->cursor = Vector3(row.distance, 0.0f, 0.0f);
    bench.frame();  // the start only faces (a cursor this close does not turn it)
    // A velocity set by hand with a vertical part, so the test can see that braking and chasing
    // leave z = -3 alone.
    a->velocity = Vector3(0.0f, 1.0f, -3.0f);
    Vector3 before = a->velocity;
    bench.frame();
    if (row.brakes) {
      // Braking lowers the speed by 10 units/s², 10·DT in one frame.
      EXPECT_NEAR(a->velocity.length(), before.length() - 10.0f * DT, 1e-5) << row.distance;
      continue;
    }
    // Chasing changes the velocity by at most 10·DT per frame, and by exactly that while it is
    // still far from the target speed.
    EXPECT_NEAR((a->velocity - before).length(), 10.0f * DT, 1e-5) << row.distance;
    for (int i = 0; i < 120; ++i) {
      before = a->velocity;
      bench.frame();
      EXPECT_LE((a->velocity - before).length(), float(10.0 * DT) + 1e-5f);
    }
    // Going from (0, 1) to (5, 0) on the flat is about 5.1 units/s of change. At 10 units/s² that
    // takes about 0.51 s, well inside the 2 s of frames, so the target velocity is reached.
    expectNear(a->velocity, Vector3(row.speed, 0.0f, -3.0f), 1e-4f, "keeps the vertical speed");
    expectNear(a->orientation.front, Vector3(1.0f, 0.0f, 0.0f), 1e-4f, "turned to the cursor");
  }
}

class WarpTest : public WeaponMotionsTest {
 protected:
  // The warp sound comes from the generated data folder.
  void SetUp() override {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
  }

  // A wall across the y axis whose near face is at y = face.
  void addWall(float face) {
    auto body = std::make_unique<wux::physics::RigidBody>(
        0.0f, nullptr, std::make_shared<wux::physics::BoxShape>(5.0f, 0.1f, 5.0f),
        wux::physics::CollisionObjectContainer{
            std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
        Vector3(-1.0f, face + 0.1f, 0.0f));
    body->enter(bench.world(), 1, 0xFFFF);
    walls.push_back(std::move(body));
  }

  // These bodies are kept alive here, and each row clears them before it adds its own.
  std::vector<std::unique_ptr<wux::physics::RigidBody>> walls;
};

TEST_F(WarpTest, TheTargetComesBehindThePlayerUnlessAWallIsInTheWay) {
  // The player at the origin facing +y: the goal is (-1, -1) at the
  // target's height; the target stands 5 units beyond it, at y = -6.
  const struct {
    std::optional<float> wall;  // distance from the target along the way
    Vector3 end;
  } table[] = {{0.8f, {-1.0f, -6.0f, 0.7f}},
               {3.0f, {-1.0f, -3.5f, 0.7f}},
               {std::nullopt, {-1.0f, -1.0f, 0.7f}}};
  for (auto row : table) {
    walls.clear();
    if (row.wall) addWall(-6.0f + *row.wall);
    // One frame between placing the wall and the warp.
    bench.frame();
    Animator* target = bench.make(animations({{"stand", 1.0}}), {});
    target->enter(Vector3(-1.0f, -6.0f, 0.7f));
    int moved = 0;
    // Counts the calls that tell the target's body its new place, so the test can see the move was
    // passed on.
    target->motionSetter = [&moved](Animator*) { ++moved; };
    Input* in = bench.input();
    in->cursor = Vector3(0.0f, 3.0f, 0.0f);
    int asked = 0;
    Vector3 askedAt;
    // Records how often and where it was asked, and always answers with the target.
    qel::WarpMotion::Finder find = [&](Vector3 p) {
      ++asked;
      askedAt = p;
      return target;
    };
    Animator* player =
        bench.make(animations({{"warp", 1.0}}), {toComponent<qel::WarpMotion, 2>(0.2f, find)}, in,
                   nullptr, "warp");
    // The player enters facing +x. The cursor at +y makes it turn in its first frame.
    enterFacing(player, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    recording::reset();
    // The finder is still unasked at t = 11/60. Two more frames reach t = 13/60, past the 0.2 s
    // given to the motion, and the finder is asked exactly once.
    bench.frames(12);  // up to t = 11/60
    EXPECT_EQ(asked, 0);
    expectNear(player->orientation.front, Vector3(0.0f, 1.0f, 0.0f), 1e-6f, "faced the cursor");
    const int setBefore = moved;
    bench.frames(2);
    EXPECT_EQ(asked, 1);
    // A zero tolerance: the finder must get the cursor's position itself.
    expectNear(askedAt, in->cursor, 0.0f, "found under the cursor");
    expectNear(target->position, row.end, 1e-3f, "where the warp put it");
    EXPECT_GT(moved, setBefore);  // its body is told
    size_t plays = 0;
    // Of the recorded audio calls, exactly one play must happen, and its three floats must be
    // where the target ended up.
    for (const auto& c : recording::calls) {
      if (c.name != "playSound") continue;
      ++plays;
      ASSERT_EQ(c.floats.size(), 3u);
      expectNear(Vector3(c.floats[0], c.floats[1], c.floats[2]), row.end, 1e-3f, "sound");
    }
    EXPECT_EQ(plays, 1u);
    bench.frames(30);
    EXPECT_EQ(asked, 1);  // once per pass
    // By now 74 frames have passed, more than the 1 s animation, yet the finder is not asked
    // again.
    bench.frames(30);     // the animation wrapped: still the same pass
    EXPECT_EQ(asked, 1);
    // Rewinding the timer and flagging the change starts a new pass. Another 14 frames pass the
    // 0.2 s again, so the finder is asked a second time.
    player->timer.position.time = 0.0;  // a new pass begins
    player->timer.changed = true;
    bench.frames(14);
    EXPECT_EQ(asked, 2);
    // Both animators are ended and a frame is run before the next row builds its own.
    player->terminate();
    target->terminate();
    bench.frame();
  }
}

TEST_F(WarpTest, NothingFoundMovesNothingAndEndsThePass) {
  Input* in = bench.input();
  in->cursor = Vector3(4.0f, 0.0f, 0.0f);
  int asked = 0;
  qel::WarpMotion::Finder find = [&](Vector3) -> Animator* {
    ++asked;
    return nullptr;
  };
  Animator* player = bench.make(animations({{"warp", 2.0}}),
                                {toComponent<qel::WarpMotion, 2>(0.1f, find)}, in, nullptr, "warp");
  enterFacing(player, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  recording::reset();
  // 60 frames stay within the 2 s animation, so this is one pass. The finder that finds nothing is
  // asked once, and no sound is played.
  bench.frames(60);
  EXPECT_EQ(asked, 1);
  for (const auto& c : recording::calls) EXPECT_NE(c.name, "playSound");
  // An empty Finder is refused at construction with invalid_argument.
  EXPECT_THROW(bench.make(animations({{"warp", 2.0}}),
                          {toComponent<qel::WarpMotion, 2>(0.1f, qel::WarpMotion::Finder())}, in),
               std::invalid_argument);
}

TEST_F(WeaponMotionsTest, TheSwordRunLastsFiftyNineThirtiethsOfASecond) {
  // With dt = 1/64 the frame times are exact in binary. The run's 59/30 ≈ 1.9667 s falls between
  // the frames at 125/64 ≈ 1.953 and 126/64 ≈ 1.969.
  const double dt = 1.0 / 64.0;  // exact frame times: 125/64 < 59/30 < 126/64
  bench.setStep(dt);
  Input* in = bench.input();
  in->cursor = Vector3(10.0f, 0.0f, 0.0f);
  Animator* a = bench.make(animations({{"attack_l", 3.0}}), {toComponent<qel::UdrelLMotion, 0>()},
                           in, nullptr, "attack_l");
  enterFacing(a, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  bench.frame();
  expectNear(a->orientation.front, Vector3(1.0f, 0.0f, 0.0f), 1e-6f, "faces at the start");
  // The run starts at 50/7 units/s along the direction of the cursor.
  expectNear(a->velocity, Vector3(50.0f / 7.0f, 0.0f, 0.0f), 1e-5f, "at full speed");
  // The cursor moves to a right angle from the current facing, so the next frame turns at the full
  // rate.
  in->cursor = Vector3(0.0f, 10.0f, 0.0f);
  const Vector3 before = a->orientation.front;
  bench.frame();
  const double turned = std::acos(double(before.dot(a->orientation.front)));
  EXPECT_NEAR(turned, dt * std::numbers::pi, 1e-4);  // h = dt π/2: a turn of 2h
  // Counting the first frame as t = 0, the 126 frames so far end at t = 125/64, still inside the
  // run.
  bench.frames(124);                                 // up to t = 125/64
  EXPECT_NEAR(a->velocity.length(), 50.0f / 7.0f, 1e-3);
  // The frame at t = 126/64 is past 59/30, so the speed only falls, by 10·dt.
  bench.frame();  // t = 126/64: only braking
  EXPECT_NEAR(a->velocity.length(), 50.0f / 7.0f - 10.0f * dt, 1e-3);
}

TEST_F(WeaponMotionsTest, TheStraightFlightMovesThePositionAndLeavesTheVelocity) {
  // A speed of 12 for 30 frames (0.5 s) is 6 units along (0, 0.6, 0.8), which is (0, 3.6, 4.8).
  Animator* a = bench.make(animations({{"stand", 5.0}}), {toComponent<qel::MoveForward2, 1>(12.0)});
  enterFacing(a, Vector3(1.0f, 1.0f, 1.0f), Vector3(0.0f, 0.6f, 0.8f));
  a->velocity = Vector3(0.0f, 0.0f, -1.0f);
  bench.frames(30);
  expectNear(a->position, Vector3(1.0f, 1.0f + 3.6f, 1.0f + 4.8f), 1e-4f, "flew");
  // An exact check: this motion moves the position itself and never writes the velocity.
  expectNear(a->velocity, Vector3(0.0f, 0.0f, -1.0f), 0.0f, "velocity untouched");
}

TEST_F(WeaponMotionsTest, TheThrownDaggerShuttlesBetweenTheThrowerAndEightUnitsAhead) {
  bench.setStep(1.0 / 64.0);
  Animator* thrower = bench.make(animations({{"stand", 1.0}}), {});
  enterFacing(thrower, Vector3(3.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  // The dagger only sets its velocity; integrate() moves it. The thrower is passed as its parent.
  Animator* dagger = bench.make(animations({{"fly", 100.0}}),
                                {toComponent<qel::InupindrelDaggerMotion, 0>(), integrate()},
                                nullptr, thrower, "fly");
  enterFacing(dagger, thrower->position, Vector3(0.0f, 1.0f, 0.0f));
  std::vector<float> turns;
  // Starts at 1 because the dagger first faces +y. A change of sign in front.y marks a turn.
  float lastFront = 1.0f;
  // 192 frames are 3 s. At 20 units/s over an 8-unit stretch that is about 7.5 turns, so at least
  // 6 are required.
  for (int i = 0; i < 64 * 3; ++i) {
    bench.frame();
    EXPECT_NEAR(dagger->velocity.length(), 20.0f, 1e-4);
    // The dagger keeps to the thrower's x = 3, both on the way out and on the way back.
    EXPECT_NEAR(dagger->position.x, 3.0f, 1e-4);
    if (dagger->orientation.front.y * lastFront < 0.0f) turns.push_back(dagger->position.y);
    lastFront = dagger->orientation.front.y;
  }
  // 20 units per second over 8 units: a turn about every 0.4 s.
  ASSERT_GE(turns.size(), 6u);
  // The turns alternate: the first, even-numbered ones are at the far end (y = 8) and the odd ones
  // at the thrower (y = 0). Each may be off by up to one frame's travel, 20/64, plus slack.
  for (size_t i = 0; i < turns.size(); ++i)
    EXPECT_NEAR(turns[i], i % 2 == 0 ? 8.0f : 0.0f, 20.0f / 64.0f + 1e-3f) << i;
  // The same motion built as component 1 with an argument of 10 must be refused with
  // invalid_argument.
  EXPECT_THROW(
      bench.make(animations({{"fly", 1.0}}), {toComponent<qel::InupindrelDaggerMotion, 1>(10.0f)}),
      std::invalid_argument);
}

}  // namespace
