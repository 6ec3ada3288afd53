// Boss motions: the motorbike ride through the real transitions, its turn
// predicates, the giant's lunge and dash windows, and the black hole whose
// rocks hit only while their bones are large enough.
#include "qel/updaters/bossmotions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/transitions.h"
#include "qel/updaters/motionsteps.h"
#include "qel/updaters/movement.h"
#include "tests/support/behaviour_harness.h"
#include "wux/video/armature.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::HendrelBikeMotion;
using qel::toComponent;
using wux::base::curry;

// One 60 Hz step. The bench advances every frame by it, and the expected angles, speeds and
// timings below are per-second rates times DT; for example, π/4 rad/s turns π/240 ≈ 0.0131 rad in
// one frame.
constexpr double DT = 1.0 / 60.0;

// Compares each axis on its own within eps. The label names the failing check, because one table
// loop can issue many of these.
void expectNear(const Vector3& v, const Vector3& e, float eps, const char* what) {
  EXPECT_NEAR(v.x, e.x, eps) << what;
  EXPECT_NEAR(v.y, e.y, eps) << what;
  EXPECT_NEAR(v.z, e.z, eps) << what;
}

// Each test gets a fresh scene that steps by DT, so no animator or input carries over between
// tests.
class BossMotionsTest : public testing::Test {
 protected:
  BehaviourScene bench{DT};
};

// ---- the motorbike ----

// The ride's updaters and transitions; the enemy builder runs the
// transitions first, before the ride's updater has seen the frame.
UpdaterFactory ride(const std::shared_ptr<HendrelBikeMotion>& bike, bool transitionsFirst = false) {
  using qel::TransitionSource;
  // The three states from which `finishes` may end the ride. The start-up is left out, so the ride
  // cannot end before it has run.
  const std::vector<std::string> riding = {"attack0_straight", "attack0_r", "attack0_l"};
  // One HendrelBikeMotion updater serves the start-up and all three riding states. The curry binds
  // the shared `bike`, so the transition predicates below read the same state that this updater
  // writes.
  UpdaterFactory motion = qel::updaters(
      {qel::updaterSource({"attack0_start", "attack0_straight", "attack0_r", "attack0_l"},
                          UpdaterFactory(curry(&HendrelBikeMotion::create, bike)))});
  // Start goes to straight when its animation ends. Any riding state goes to end once `finishes`
  // holds. Straight turns right or left by the turn predicates. Either turn goes back to straight
  // on `turnFinishes`.
  UpdaterFactory rows = qel::transitions({
      {{"attack0_start"}, {0, "attack0_straight"}, qel::animationEnds()},
      {riding, {0, "attack0_end"}, curry(&HendrelBikeMotion::finishes, bike)},
      {{"attack0_straight"}, {0, "attack0_r"}, curry(&HendrelBikeMotion::turnsRight, bike)},
      {{"attack0_straight"}, {0, "attack0_l"}, curry(&HendrelBikeMotion::turnsLeft, bike)},
      {{"attack0_r", "attack0_l"},
       {0, "attack0_straight"},
       curry(&HendrelBikeMotion::turnFinishes, bike)},
  });
  // With `transitionsFirst`, the predicates read the bike state left by the previous frame's
  // updater, as the enemy builder does. ANewTurnIsNotEndedByTheTurnBeforeIt depends on this order.
  return transitionsFirst ? qel::pack(std::move(rows), std::move(motion))
                          : qel::pack(std::move(motion), std::move(rows));
}

// The riding and turning animations last 20 s, so none runs out during the test and only the
// predicates move between them. The 2 s start-up ends on its own, through `animationEnds`.
UpdaterFactory bikeAnimations() {
  return animations({{"attack0_start", 2.0},
                     {"attack0_straight", 20.0},
                     {"attack0_r", 20.0},
                     {"attack0_l", 20.0},
                     {"attack0_end", 1.0}});
}

TEST_F(BossMotionsTest, TheRideGoesStraightTurnsBackTowardTheTargetAndEndsAfterSixSeconds) {
  Input* in = bench.input();
  auto bike = std::make_shared<HendrelBikeMotion>();
  Animator* a = bench.make(bikeAnimations(), {ride(bike)}, in, nullptr, "attack0_start");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  in->cursor = Vector3(0.0f, 40.0f, 0.0f);
  // Finds the current state's name by searching the timer's name-to-index map for the current
  // index. It gives "?" if no name matches.
  auto name = [&] {
    for (const auto& [n, i] : a->timer.indices)
      if (i == a->timer.position.index) return n;
    return std::string("?");
  };
  std::vector<std::string> seen = {name()};
  double straightTime = 0.0;
  // Stops at the end state, or after 12 s of frames so a ride that never ends cannot hang the
  // test.
  for (int f = 0; f < 60 * 12 && seen.back() != "attack0_end"; ++f) {
    bench.frame();
    // The bench does not move the body, so the test integrates velocity itself. The cursor offsets
    // set below are then relative to where the bike really is.
    a->position += a->velocity * float(DT);  // the body's part
    // Only changes of state are recorded. Frames that stay in the straight run add to
    // `straightTime`, which must exceed 0.5 s.
    if (name() == seen.back()) {
      if (name() == "attack0_straight") straightTime += DT;
      continue;
    }
    seen.push_back(name());
    // Just entered the straight run. The target is 12 behind and 3 right, so its sideways part is
    // 3/√153 ≈ 0.24, under 0.75, which makes `turnsRight` hold.
    if (seen.size() == 2) {
      // The target is left behind, a little to the right.
      in->cursor = a->position + a->orientation.front * -12.0f + a->orientation.right * 3.0f;
    }
    // The fourth state is the straight run after the turn. A dot product of at least 0.99 means
    // facing within about 8° of the target.
    if (seen.size() == 4) {
      // Facing it now; the target runs far ahead, so no further turn is needed.
      Vector3 d = in->cursor - a->position;
      d.normalize();
      EXPECT_GE(a->orientation.front.dot(d), 0.99f);
      in->cursor = a->position + a->orientation.front * 1000.0f;
    }
  }
  // Exactly one right turn, with no left turn and no second straight-to-turn cycle.
  EXPECT_EQ(seen, (std::vector<std::string>{"attack0_start", "attack0_straight", "attack0_r",
                                            "attack0_straight", "attack0_end"}));
  // About 6 s, within two frames. The start-up resets `elapsed` (next test), so the count starts
  // at the first straight run.
  EXPECT_NEAR(bike->elapsed, 6.0f, 2.0f * DT);
  EXPECT_GT(straightTime, 0.5);
}

TEST_F(BossMotionsTest, TheStartUpAimsSlowlyThenAccelerates) {
  Input* in = bench.input();
  in->cursor = Vector3(10.0f, 0.0f, 0.0f);
  auto bike = std::make_shared<HendrelBikeMotion>();
  Animator* a = bench.make(bikeAnimations(), {ride(bike)}, in, nullptr, "attack0_start");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Set to a nonzero value to show that the start-up frame zeroes it.
  bike->elapsed = 3.0f;
  Vector3 before = a->orientation.front;
  bench.frame();
  EXPECT_EQ(bike->elapsed, 0.0f);  // reset in every frame of the start-up
  // The start-up aims at π/4 rad/s, so one frame turns it by DT·π/4 ≈ 0.0131 rad, measured as the
  // angle between the old and new front.
  EXPECT_NEAR(std::acos(double(before.dot(a->orientation.front))), DT * std::numbers::pi / 4.0,
              1e-4);
  // Jumps the timer past the aiming window. Velocity is zeroed so the acceleration of a single
  // frame shows up.
  a->timer.position.time = 1.5;  // past frame 44
  a->velocity = Vector3(0.0f, 0.0f, 0.0f);
  before = a->orientation.front;
  bench.frame();
  // Exact equality: no turning at all once aiming is over.
  EXPECT_TRUE(a->orientation.front == before);
  // Accelerating at 20 units/s² from rest gives 20·DT ≈ 0.333 along the front after one frame.
  expectNear(a->velocity, a->orientation.front * float(20.0 * DT), 1e-5f, "accelerates at 20");
}

TEST_F(BossMotionsTest, TheTurnEndsAtOnceWhenTheTargetCrossesToTheOtherSide) {
  Input* in = bench.input();
  auto bike = std::make_shared<HendrelBikeMotion>();
  Animator* a = bench.make(bikeAnimations(), {ride(bike)}, in, nullptr, "attack0_r");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Front is +y and right is +x. At (5, −5) the sideways part is 0.707, under 0.75, so the right
  // turn goes on.
  in->cursor = Vector3(5.0f, -5.0f, 0.0f);  // behind on the right: still turning
  bench.frame();
  EXPECT_FALSE(bike->turnDone);
  EXPECT_EQ(a->timer.position.index, a->timer.indexOf("attack0_r"));
  // Crossing to the left ends the turn in this same frame and returns to the straight state.
  in->cursor = Vector3(-5.0f, -5.0f, 0.0f);  // now on the left
  bench.frame();
  EXPECT_TRUE(bike->turnDone);
  EXPECT_EQ(a->timer.position.index, a->timer.indexOf("attack0_straight"));
  // The target is still behind on the left, so the straight run's next frame starts a left turn.
  bench.frame();  // and from the straight run it turns the other way
  EXPECT_EQ(a->timer.position.index, a->timer.indexOf("attack0_l"));
}

// A turn that has just begun has not ended: the end of the turn before it
// must not send the bike straight again in the next frame (which restarted
// the straight run and its strike).
TEST_F(BossMotionsTest, ANewTurnIsNotEndedByTheTurnBeforeIt) {
  Input* in = bench.input();
  auto bike = std::make_shared<HendrelBikeMotion>();
  // Transitions first, so `turnFinishes` would see the `turnDone` left by the right turn if the
  // new turn did not clear it.
  Animator* a = bench.make(bikeAnimations(), {ride(bike, true)}, in, nullptr, "attack0_r");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  in->cursor = Vector3(-5.0f, -5.0f, 0.0f);  // behind on the left: this right turn ends
  // At most three frames: the right turn ends, the straight run starts, then the left turn starts.
  for (int f = 0; f < 3 && a->timer.position.index != a->timer.indexOf("attack0_l"); ++f)
    bench.frame();
  ASSERT_EQ(a->timer.position.index, a->timer.indexOf("attack0_l"));
  // Five further frames must stay in the left turn. A stale `turnDone` would send it straight
  // again at once.
  for (int f = 0; f < 5; ++f) {
    bench.frame();
    EXPECT_EQ(a->timer.position.index, a->timer.indexOf("attack0_l")) << "frame " << f;
  }
}

TEST_F(BossMotionsTest, TurnsHoldsForATargetBehindAndNotTooFarToTheSide) {
  Input* in = bench.input();
  Animator* a = bench.make(animations({{"stand", 1.0}}), {}, in);
  // Entering with no orientation given faces +y, with +x to the right. The table's sideways
  // components are measured against these axes.
  a->enter(Vector3(0.0f, 0.0f, 0.0f));  // front +y, right +x
  const struct {
    Vector3 cursor;
    bool right, left;
  } table[] = {
      {{0.0f, 5.0f, 0.0f}, false, false},    // straight ahead
      {{0.0f, -5.0f, 0.0f}, true, true},     // straight behind
      {{0.3f, -5.0f, 0.0f}, true, false},    // behind, a little right
      {{-0.3f, -5.0f, 0.0f}, false, true},   // behind, a little left
      {{5.0f, -1.0f, 0.0f}, false, false},   // far to the right: component 0.98
      {{3.0f, -4.0f, 0.0f}, true, false},    // component 0.6 < 0.75
      {{3.0f, -3.0f, 0.0f}, true, false},    // 0.707
      {{-4.0f, -3.0f, 0.0f}, false, false},  // 0.8 to the left
  };
  for (auto row : table) {
    in->cursor = row.cursor;
    // The signed threshold picks the side: +0.75 tests right and −0.75 tests left. The target must
    // be behind, and its normalised sideways part must be under 0.75 on that side. A target dead
    // behind passes both.
    EXPECT_EQ(HendrelBikeMotion::turns(a, 0.75f), row.right) << row.cursor.x << "," << row.cursor.y;
    EXPECT_EQ(HendrelBikeMotion::turns(a, -0.75f), row.left) << row.cursor.x << "," << row.cursor.y;
  }
  auto bike = std::make_shared<HendrelBikeMotion>();
  // These two animations do not cover every state the bike uses, so building it throws
  // NoSuchAnimation before any frame runs.
  EXPECT_THROW(bench.make(animations({{"attack0_straight", 1.0}, {"attack0_r", 1.0}}),
                          {UpdaterFactory(curry(&HendrelBikeMotion::create, bike))}, in, nullptr,
                          "attack0_straight"),
               qel::NoSuchAnimation);
}

// ---- the giant's lunge and dash ----

TEST_F(BossMotionsTest, TheLungeAndTheDashPushBrakeOrLeaveTheVelocityByTime) {
  using qel::f2t;
  // What one frame of the motion does to a velocity of 3 along +y at the row's time.
  enum Effect { leaves, pushes, brakes };
  const struct {
    bool dash;
    double t;
    Effect effect;
    // Target speed along the front (+y here). It is read only for `pushes`.
    float speed;  // the speed pushed toward
    // Per-second step, scaled by DT for one frame.
    double rate;
  } table[] = {
      {false, f2t(10), brakes, 0.0f, 10.0},  {false, f2t(20), leaves, 0.0f, 0.0},
      {false, f2t(50), leaves, 0.0f, 0.0},   {false, f2t(35), brakes, 0.0f, 10.0},
      {false, f2t(100), pushes, 2.0f, 10.0}, {false, f2t(190), brakes, 0.0f, 10.0},
      {true, f2t(30), brakes, 0.0f, 10.0},   {true, f2t(60), pushes, 20.0f, 40.0},
      {true, f2t(80), brakes, 0.0f, 10.0},
  };
  // Each row builds its own animator. The cursor lies ahead on +y, so pushing acts only along y.
  for (auto row : table) {
    Input* in = bench.input();
    in->cursor = Vector3(0.0f, 30.0f, 0.0f);
    UpdaterFactory motion = row.dash ? toComponent<qel::GembrolAttack3Motion, 0>()
                                     : toComponent<qel::GembrolAttack2Motion, 0>();
    Animator* a = bench.make(animations({{"attack", 10.0}}), {motion}, in, nullptr, "attack");
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    // A first frame lets the motion start. The row's time and velocity are then set for the frame
    // that is checked.
    bench.frame();
    a->timer.position.time = row.t;
    const Vector3 v(0.0f, 3.0f, 0.0f);
    a->velocity = v;
    bench.frame();
    Vector3 e = v;
    // Examples: the dash push moves 3 toward 20 by 40·DT ≈ 0.667, giving 3.667. Braking moves 3
    // toward 0 by 10·DT ≈ 0.167, giving 2.833.
    if (row.effect == pushes) e.moveTo(Vector3(0.0f, row.speed, 0.0f), float(row.rate * DT));
    if (row.effect == brakes) e.toZero(float(row.rate * DT));
    expectNear(a->velocity, e, 1e-5f, row.dash ? "dash" : "lunge");
    // Removes this row's animator before the next row builds another in the same scene.
    a->terminate();
  }
}

TEST_F(BossMotionsTest, TheDashAimsAtItsStartAndTurnsSlowlyDuringTheWindUp) {
  Input* in = bench.input();
  in->cursor = Vector3(20.0f, 0.0f, 0.0f);
  Animator* a = bench.make(animations({{"attack", 10.0}}),
                           {toComponent<qel::GembrolAttack3Motion, 0>()}, in, nullptr, "attack");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  a->velocity = Vector3(1.0f, 1.0f, 1.0f);
  // The first frame snaps to face the cursor at +x and clears the (1, 1, 1) velocity.
  bench.frame();
  expectNear(a->orientation.front, Vector3(1.0f, 0.0f, 0.0f), 1e-6f, "faces at the start");
  EXPECT_TRUE(a->velocity.isZero());
  in->cursor = Vector3(0.0f, 20.0f, 0.0f);
  const Vector3 before = a->orientation.front;
  // With the cursor moved to +y, the wind-up turns at only π/8 rad/s, so one frame turns DT·π/8 ≈
  // 0.0065 rad.
  bench.frame();
  EXPECT_NEAR(std::acos(double(before.dot(a->orientation.front))), DT * std::numbers::pi / 8.0,
              1e-4);
}

// ---- the black hole ----

// An armature of five rock bones with the rest pose at the origin: rock i is
// posed at location (0, 10 (i + 1), -0.6) with its own scale.
class RockArmature : public wux::video::Armature {
 public:
  // Builds one root bone per rock, named gembrol_BHrock0 and up. With `missingLast`, only four are
  // built and rock 4 is absent, which the hole's build rejects.
  explicit RockArmature(const float (&scales)[5], bool missingLast = false) {
    std::vector<std::shared_ptr<wux::video::BoneTreeComponent>> roots;
    const uint32_t n = missingLast ? 4 : 5;
    wux::math::Matrix identity;
    identity.identity();
    for (uint32_t i = 0; i < n; ++i)
      roots.push_back(std::make_shared<wux::video::BoneTreeComponent>(
          identity, i, "gembrol_BHrock" + std::to_string(i)));
    tree_ = std::make_shared<wux::video::BoneTree>(roots);
    // Each rock gets a uniform scale equal to its entry. The scale alone decides whether that rock
    // hits.
    std::vector<wux::video::Pose::BoneOrientation> bones(n);
    for (uint32_t i = 0; i < n; ++i) {
      bones[i].location = Vector3(0.0f, 10.0f * float(i + 1), -0.6f);
      bones[i].rotation.identity();
      bones[i].scale = Vector3(scales[i], scales[i], scales[i]);
    }
    // The "run" animation holds the same pose in both of its frames, so the rocks keep their place
    // and size throughout.
    auto pose = std::make_shared<const wux::video::Pose>(bones);
    list_ = std::make_shared<wux::video::AnimationList>(
        std::vector<std::shared_ptr<wux::video::Animation>>{std::make_shared<wux::video::Animation>(
            std::vector<std::shared_ptr<const wux::video::Pose>>{pose, pose}, "run")});
  }
  std::shared_ptr<wux::video::BoneTree> boneTree() override { return tree_; }
  std::shared_ptr<wux::video::AnimationList> animationList() override { return list_; }

 private:
  std::shared_ptr<wux::video::BoneTree> tree_;
  std::shared_ptr<wux::video::AnimationList> list_;
};

class BlackHoleTest : public BossMotionsTest {
 protected:
  Animator* boss = nullptr;

  // The boss sits at the origin in the "attack4" state, in the enemies group, with 3 damage per
  // hit that the hole's blast and rocks deal.
  void SetUp() override {
    bench.addGround();
    boss = bench.make(animations({{"stand", 1.0}, {"attack4", 10.0}}), {}, bench.input(), nullptr,
                      "attack4");
    boss->attack.damage = 3;
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.0f);
    s.group = qel::CollisionGroup::enemies;
    boss->enter(&s);
  }

  // Each victim starts with 10 life and no knockback. A hit lowers its life by exactly 3 and
  // leaves it under its rock.
  Animator* victim(Vector3 at) {
    Animator* v = bench.make(animations({{"stand", 1.0}}), {qel::characterController(0.4f, 1.4f)},
                             bench.input());
    v->life.max = v->life.value = 10;
    v->regist.knockbackRate = 0.0f;
    Animator::Starter s;
    s.position = at;
    s.group = qel::CollisionGroup::players;
    v->enter(&s);
    return v;
  }

  // The hole has no input and has the boss as its parent. Its "run" lasts 6 s, and its motion
  // reads the given armature at build time.
  Animator* hole(std::shared_ptr<wux::video::Armature> armature) {
    Animator* h = bench.make(animations({{"run", 6.0}}),
                             {toComponent<qel::GembrolBHMotion, 1>(std::move(armature))}, nullptr,
                             boss, "run");
    Animator::Starter s;
    s.group = qel::CollisionGroup::enemies;
    h->enter(&s);
    return h;
  }
};

TEST_F(BlackHoleTest, OnlyRocksWhoseBonesAreLargeEnoughHitWhileTheHoleHovers) {
  // Rock 0 at 0.5 hits. Rock 1 at 0.3 is too small, and the zero-scale rocks 2 to 4 cannot hit.
  const float scales[5] = {0.5f, 0.3f, 0.0f, 0.0f, 0.0f};
  // The hole rides to the boss, flies 6 units ahead (+y) and hovers at
  // (0, 6, 3): the blast reaches under it, rock 0 hangs at (0, 16, 1.4),
  // rock 1 (too small to hit) at (0, 26, 1.8), both over a victim.
  Animator* underHole = victim(Vector3(1.5f, 6.0f, 0.7f));
  Animator* underRock0 = victim(Vector3(0.0f, 16.0f, 0.7f));
  Animator* underRock1 = victim(Vector3(0.0f, 26.0f, 0.7f));
  // Ten frames let the victims settle on the ground. The boss is then put back at the origin
  // before the hole is built.
  bench.frames(10);
  boss->position = Vector3(0.0f, 0.0f, 0.0f);
  Animator* h = hole(std::make_shared<RockArmature>(scales));
  bench.frames(30);
  expectNear(h->position, boss->position, 1e-6f, "rides with the boss");
  EXPECT_NEAR(h->timer.position.time, boss->timer.position.time, DT + 1e-9);
  bench.frames(120);  // past the flight: hovering
  EXPECT_NEAR(h->position.y, 6.0f, 0.4f);
  EXPECT_EQ(h->position.z, 3.0f);
  // Exactly one hit of 3 each, taking 10 to 7.
  EXPECT_EQ(underHole->life.value, 7u);
  EXPECT_EQ(underRock0->life.value, 7u);
  // Rock 1 passed over this victim without hitting.
  EXPECT_EQ(underRock1->life.value, 10u);
  // It ends once its first animation has run out, after the barrage.
  bench.frames(60 * 4);
  EXPECT_EQ(h->useCount, 0);
}

TEST_F(BlackHoleTest, EndsAtOnceWhenTheBossLeavesItsThrowDuringTheRide) {
  const float scales[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  Animator* h = hole(std::make_shared<RockArmature>(scales));
  bench.frames(10);
  EXPECT_EQ(h->useCount, 1);
  // Switching the boss to "stand" during the ride leaves its throw. The hole ends on the next
  // frame.
  boss->timer.position = {boss->timer.indexOf("stand"), 0.0};
  bench.frame();
  EXPECT_EQ(h->useCount, 0);
}

TEST_F(BlackHoleTest, AMissingRockBoneOrArmatureIsABuildError) {
  const float scales[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  try {
    hole(std::make_shared<RockArmature>(scales, true));
    FAIL() << "built without rock 4";
  } catch (const std::out_of_range& e) {
    // A missing rock bone fails as std::out_of_range, naming the bone.
    EXPECT_STREQ(e.what(), "gembrol_BHrock4: no such bone!");
  }
  // A null armature fails as std::invalid_argument.
  EXPECT_THROW(hole(nullptr), std::invalid_argument);
}

}  // namespace
