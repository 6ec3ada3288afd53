// The grave-tablet motion: one full flight through the real transitions
// (detach, rise, three dashes each with a shot, back, fall), the dash goals
// around the target and the return's acceleration.
#include "qel/updaters/sotoba.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "tests/support/behaviour_harness.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::SotobaMotion;
using wux::base::curry;

// Sixty frames a second; the speed checks below use it as the length of one frame.
constexpr double DT = 1.0 / 60.0;

// Compares each component of a vector against the same tolerance and labels any failure.
void expectNear(const Vector3& v, const Vector3& e, float eps, const std::string& what) {
  EXPECT_NEAR(v.x, e.x, eps) << what;
  EXPECT_NEAR(v.y, e.y, eps) << what;
  EXPECT_NEAR(v.z, e.z, eps) << what;
}

// The tablet as the weapon's builder wires it.
UpdaterFactory tablet(const std::shared_ptr<SotobaMotion>& m) {
  using Phase = int32_t (SotobaMotion::*)(int32_t, Animator*, Context*);
  // Each phase animation runs the matching SotobaMotion method on the shared record.
  auto phase = [&](const char* name, Phase p) {
    return qel::updaterSource({name}, qel::pass(Updater(curry(p, m))));
  };
  // The order is detach, rise and run, each on its animation's end. Run goes to shot once endsRun
  // holds. A shot goes back to run when it ends while remain holds, and otherwise to back. Back
  // goes to fall on endsBack, and fall goes to stand.
  return qel::pack(
      qel::updaters({phase("detach", &SotobaMotion::detach), phase("rise", &SotobaMotion::rise),
                     phase("run", &SotobaMotion::run), phase("shot", &SotobaMotion::shot),
                     phase("back", &SotobaMotion::back), phase("fall", &SotobaMotion::fall)}),
      qel::transitions({
          {{"detach"}, {0, "rise"}, qel::animationEnds()},
          {{"rise"}, {0, "run"}, qel::animationEnds()},
          {{"run"}, {0, "shot"}, curry(&SotobaMotion::endsRun, m)},
          {{"shot"},
           {0, "run"},
           qel::andTransition({qel::animationEnds(), curry(&SotobaMotion::remain, m)})},
          {{"shot"}, {0, "back"}, qel::animationEnds()},
          {{"back"}, {0, "fall"}, curry(&SotobaMotion::endsBack, m)},
          {{"fall"}, {0, "stand"}, qel::animationEnds()},
      }));
}

class SotobaTest : public testing::Test {
 protected:
  BehaviourScene bench{DT};
  // The motion reads the target through two pointers, so tests can move `aimed` and the goals
  // follow.
  Vector3 aimed{10.0f, 0.0f, 1.0f};
  Vector3* aimedPointer = &aimed;
  std::shared_ptr<SotobaMotion> motion = std::make_shared<SotobaMotion>();
  Animator* owner = nullptr;
  Animator* a = nullptr;
  int dashes = 0;

  void SetUp() override {
    motion->target = &aimedPointer;
    // With base angle 1 × GOLDEN_ANGLE, the goals fit goalFor below.
    motion->baseAngle = 1.0 * qel::GOLDEN_ANGLE;  // the second tablet
    // Counts each dash's spawn and creates nothing.
    motion->runSpawner = [this](Animator::Starter*) -> Animator* {
      ++dashes;
      return nullptr;
    };
    owner = bench.make(animations({{"stand", 1.0}}), {});
    owner->enter(Vector3(1.0f, 2.0f, 0.0f));
    // The tablet starts in "detach" as a child of the owner. It stands one unit above the owner at
    // (1, 2, 1).
    a = bench.make(animations({{"stand", 1.0},
                               {"detach", 0.3},
                               {"rise", 0.5},
                               {"run", 5.0},
                               {"shot", 0.3},
                               {"back", 20.0},
                               {"fall", 0.5}}),
                   {tablet(motion)}, nullptr, owner, "detach");
    a->enter(Vector3(1.0f, 2.0f, 1.0f));
  }

  // Reverse lookup from the timer's current index to its animation's name; "?" if no name matches.
  std::string name() const {
    for (const auto& [n, i] : a->timer.indices)
      if (i == a->timer.position.index) return n;
    return "?";
  }

  // The goal of the dash that leaves `remaining` dashes after it.
  Vector3 goalFor(int32_t remaining) const {
    const double phi = remaining * 6.0 * qel::GOLDEN_ANGLE + motion->baseAngle;
    return Vector3(aimed.x + 4.0f * float(std::cos(phi)), aimed.y + 4.0f * float(std::sin(phi)),
                   aimed.z);
  }
};

TEST_F(SotobaTest, OneLaunchDetachesRisesDashesThreeTimesComesBackAndFalls) {
  std::vector<std::string> seen = {name()};
  std::vector<Vector3> ends;  // where each phase left the tablet
  float backSpeed = 0.0f;
  Vector3 last = a->position;
  // Runs at most 20 seconds of frames and stops as soon as the tablet reaches "stand".
  for (int f = 0; f < 60 * 20 && name() != "stand"; ++f) {
    const std::string before = name();
    bench.frame();
    // Only frames that are wholly in "back" are checked. Speed grows by 40 × DT ≈ 0.667 per frame
    // up to 20, and the move in each frame must be that speed times DT.
    if (before == "back" && name() == "back") {
      // The return accelerates at 40 per second up to 20.
      const float moved = (a->position - last).length();
      backSpeed = std::min(backSpeed + float(40.0 * DT), 20.0f);
      EXPECT_NEAR(moved, backSpeed * DT, 1e-3) << f;
    }
    last = a->position;
    if (name() != before) {
      seen.push_back(name());
      ends.push_back(a->position);
    }
  }
  // Three run and shot pairs, which agrees with the three dashes counted by the spawner.
  EXPECT_EQ(seen, (std::vector<std::string>{"detach", "rise", "run", "shot", "run", "shot", "run",
                                            "shot", "back", "fall", "stand"}));
  ASSERT_EQ(ends.size(), 10u);
  // The frame that ends a phase is the last one of that phase.
  expectNear(ends[0], Vector3(1.0f, 1.0f, 1.0f), 0.05f, "detach: a unit back");
  expectNear(ends[1], Vector3(1.0f, 1.0f, 3.5f), 0.05f, "rise: 2.5 up");
  // The dashes aim at remaining 2, then 1, then 0, so `remaining` counts down once per dash.
  expectNear(ends[2], goalFor(2), 1e-4f, "first dash");
  expectNear(ends[4], goalFor(1), 1e-4f, "second dash");
  expectNear(ends[6], goalFor(0), 1e-4f, "third dash");
  // Zero tolerance: the return ends exactly two units above the owner.
  expectNear(ends[8], owner->position + Vector3(0.0f, 0.0f, 2.0f), 0.0f, "back above the owner");
  expectNear(ends[9], owner->position - owner->orientation.front * 0.5f, 0.01f,
             "fallen half a unit behind the owner");
  EXPECT_EQ(dashes, 3);
  EXPECT_EQ(motion->remaining, 0);
  EXPECT_GT(backSpeed, 0.0f);
}

TEST_F(SotobaTest, TheShotTurnsTowardTheTarget) {
  while (name() != "shot") bench.frame();
  Vector3 d = aimed - a->position;
  d.normalize();
  // 18 frames are 0.3 s; at π / 0.3 rad/s that allows up to half a turn.
  for (int i = 0; i < 18 && name() == "shot"; ++i) bench.frame();  // 0.3 s at π / 0.3 per second
  // Half a turn fits in the shot: it ends facing the target.
  EXPECT_GE(a->orientation.front.dot(d), 0.999f);
  // The tablet does not move during the shot.
  EXPECT_TRUE(a->velocity.isZero());
}

TEST_F(SotobaTest, ADashLastsItsLengthOverTwentyAndFollowsAMovingTarget) {
  while (name() != "run") bench.frame();
  const Vector3 start = a->position;
  const float length = (goalFor(2) - start).length();
  // Starts at 1, so the count includes the frame in which the dash ends.
  int frames = 1;
  for (; name() == "run" && frames < 600; ++frames) {
    // The target walks away at 3 units/s in y, and goalFor moves with it.
    aimed.y += float(3.0 * DT);  // the target walks away
    bench.frame();
  }
  // Distance over a speed of 20, plus two frames for the transitions, within a frame and a half.
  EXPECT_NEAR(frames * DT, length / 20.0 + 2.0 * DT, 1.5 * DT);
  expectNear(a->position, goalFor(2), 1e-4f, "snapped onto the moved goal");
  EXPECT_GT(aimed.y, 0.1f);
}

TEST(SotobaGoal, GoalsLieFourUnitsFromTheTargetAtTheirAngle) {
  Vector3 t(10.0f, 0.0f, 1.0f);
  Vector3* p = &t;
  SotobaMotion m;
  m.target = &p;
  const struct {
    int32_t remaining;
    double baseAngle;
    Vector3 goal;
  } table[] = {
      {0, 0.0, {14.0f, 0.0f, 1.0f}},
      {0,
       qel::GOLDEN_ANGLE,
       {10.0f + 4.0f * float(std::cos(2.3999498945398427712)),
        4.0f * float(std::sin(2.3999498945398427712)), 1.0f}},
      {1,
       0.0,
       {10.0f + 4.0f * float(std::cos(14.399699367239056627)),
        4.0f * float(std::sin(14.399699367239056627)), 1.0f}},
  };
  for (auto row : table) {
    m.remaining = row.remaining;
    m.baseAngle = row.baseAngle;
    expectNear(m.getRunGoal(), row.goal, 1e-5f, std::to_string(row.remaining));
  }
}

}  // namespace
