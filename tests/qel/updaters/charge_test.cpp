// Charge levels and the doll: the hold times of each level, the charge
// effect, the doll's left flight (plain and "tembra") and its right
// attack's phases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/updaters/components.h"
#include "tests/support/behaviour_harness.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::Fraction;
using qel::toComponent;

template <class S>
UpdaterFactory kept(const std::shared_ptr<S>& record) {
  return [record](Animator* a) { return record->create(a, record); };
}

bool levelIs(const Fraction& f, int32_t n) { return f.numerator == n && f.denominator == 1; }

class ChargeTest : public testing::Test {
 protected:
  // A spawner that logs the name and the starter it fired with.
  Animator::Spawner logger(std::string name) {
    return [this, name](Animator::Starter* s) -> Animator* {
      fired.push_back(name);
      starters.push_back(*s);
      return nullptr;
    };
  }
  BehaviourScene bench{1.0 / 60.0};
  std::vector<std::string> fired;
  std::vector<Animator::Starter> starters;
};

TEST_F(ChargeTest, TheGreatswordLevelFollowsTheHoldTime) {
  Fraction level{7, 3};
  auto charge = std::make_shared<qel::GreatswordCharge>(qel::GreatswordCharge{&level, 0.0f});
  Animator* a = bench.make(animations({{"charge", 9.0}}), {kept(charge)});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frame();
  EXPECT_TRUE(levelIs(level, 1));  // the start resets it
  EXPECT_EQ(a->updaterState, 1);
  bench.setStep(0.0);  // the hold is what the table sets
  const struct {
    float hold;
    int32_t level;
  } table[] = {{0.9f, 1}, {1.0f, 2}, {1.8f, 2}, {std::nextafter(1.8f, 2.0f), 4}, {0.0f, 1}};
  for (auto row : table) {
    charge->hold = row.hold;
    bench.frame();
    EXPECT_TRUE(levelIs(level, row.level)) << row.hold << ": " << level.numerator;
  }
  bench.setStep(0.125);
  bench.frames(16);  // 2 s held
  EXPECT_TRUE(levelIs(level, 4));
  a->timer.changed = true;  // a new charge begins
  bench.frame();
  EXPECT_TRUE(levelIs(level, 1));
  EXPECT_EQ(charge->hold, 0.0f);
}

TEST_F(ChargeTest, TheDollChargeReachesLevelTwoAtItsTimeAndGlowsOncePerStart) {
  Fraction level{3, 1};
  bench.setStep(0.125);
  Animator* a = bench.make(
      animations({{"charge", 9.0}}),
      {toComponent<qel::DollLCharge, 3>(
          &level, 0.5f, Animator::SpawnerFactory([this](Animator*) { return logger("glow"); }))});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  std::vector<int32_t> levels;
  for (int f = 0; f < 6; ++f) {
    bench.frame();
    levels.push_back(level.numerator);
  }
  // Start, then held 0.125, 0.25, 0.375, 0.5, 0.625 s.
  EXPECT_EQ(levels, (std::vector<int32_t>{1, 1, 1, 1, 2, 2}));
  EXPECT_EQ(fired, std::vector<std::string>{"glow"});
  a->timer.changed = true;
  bench.frame();
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_EQ(level.numerator, 1);
  EXPECT_THROW(bench.make(animations({{"charge", 1.0}}),
                          {toComponent<qel::DollLCharge, 3>(static_cast<Fraction*>(nullptr), 0.5f,
                                                            Animator::SpawnerFactory())}),
               std::invalid_argument);
}

class DollTest : public ChargeTest {
 protected:
  void SetUp() override {
    player = bench.make(animations({{"stand", 9.0}}), {}, bench.input());
    player->enter(Vector3(0.0f, 0.0f, 0.0f));  // facing +y, right +x
  }
  Animator* doll(UpdaterFactory motion, Vector3 at, double length = 2.0) {
    Animator* d = bench.make(animations({{"attack", length}}), {motion}, nullptr, player);
    d->priority = 1;
    d->enter(at);
    return d;
  }
  Animator* player = nullptr;
};

TEST_F(DollTest, ThePlainDollFliesOutFiresOnceAndReturnsOntoThePlayer) {
  Fraction level{1, 1};
  bench.setStep(0.05);
  Animator* d = doll(toComponent<qel::DollLMotion, 4>(logger("first"), logger("second"), &level,
                                                      std::string("volmitar")),
                     Vector3(1.0f, 0.0f, 0.0f));
  // t is the time before each frame: 0, 0.05, ...
  std::vector<Vector3> positions;
  for (int f = 0; f < 40; ++f) {
    bench.frame();
    positions.push_back(d->position);
    if (f == 7) {
      EXPECT_TRUE(fired.empty()) << "0.35 s: not yet";
    }
    if (f == 8) {
      EXPECT_EQ(fired, std::vector<std::string>{"first"}) << "0.4 s >= 11/30 s";
    }
  }
  EXPECT_NEAR(positions[4].x, 1.0f + 2.0f * float(0.2 / (7.0 / 30.0)), 1e-5);  // flying out
  EXPECT_EQ(positions[5], Vector3(3.0f, 0.0f, 0.0f));   // 0.25 s: at its end point
  EXPECT_EQ(positions[29], Vector3(3.0f, 0.0f, 0.0f));  // progress 0.725: holding
  EXPECT_NEAR(positions[35].x, 3.0f * float((1.0 - 1.75 / 2.0) * 4.0), 1e-5);  // returning
  EXPECT_EQ(fired.size(), 1u);
  // It faced the point 4 units in front of the player all along.
  Vector3 toTarget = Vector3(0.0f, 4.0f, 0.0f) - d->position;
  toTarget.normalize();
  EXPECT_NEAR(d->orientation.front.dot(toTarget), 1.0f, 1e-5);

  // At level 2 the second spawner fires.
  level.set(2, 1);
  fired.clear();
  d->timer.changed = true;
  d->timer.position.time = 0.0;
  bench.frames(10);
  EXPECT_EQ(fired, std::vector<std::string>{"second"});
}

TEST_F(DollTest, TheTembraDollScalesItsFlightByHowFarAsideItStands) {
  Fraction level{1, 1};
  bench.setStep(0.05);
  Animator* d = doll(toComponent<qel::DollLMotion, 4>(logger("first"), logger("second"), &level,
                                                      std::string("tembra")),
                     Vector3(2.0f, 0.0f, 0.0f), 8.0);  // d · right = 2: scale 4
  for (int f = 0; f < 40; ++f) {
    bench.frame();
    const double t = 0.05 * f;
    if (std::abs(t - 0.6) < 1e-9) {
      EXPECT_NEAR(d->position.y, 4.0f * float(0.6 / (28.0 / 30.0)), 1e-4);
    }
    if (t >= 0.95 && t < 1.2) {
      EXPECT_EQ(d->position, Vector3(2.0f, 4.0f, 0.0f)) << t;
    }
    if (t < 1.4667) {
      EXPECT_TRUE(fired.empty()) << t;
    }
  }
  EXPECT_EQ(fired, std::vector<std::string>{"first"});  // at 1.5 s
  Vector3 toTarget = Vector3(0.0f, 12.0f, 0.0f) - d->position;
  toTarget.normalize();
  EXPECT_NEAR(d->orientation.front.dot(toTarget), 1.0f, 1e-5);
}

TEST_F(DollTest, TheRightAttackGoesBesideToTheCursorFiresAndComesBack) {
  ScriptedRandom random;
  random.script({0});  // angle 0: the side point is two units left of the player
  player->input->cursor = Vector3(0.0f, 3.0f, 0.0f);
  Vector3 aimed(0.0f, 10.0f, 0.0f);
  Vector3* aim = &aimed;
  Animator* d =
      doll(toComponent<qel::DollRMotion, 2>(logger("shot"), &aim), Vector3(-1.9f, 0.0f, 0.0f), 9.0);
  bench.frame();  // 0.1 from the side point: there in one frame
  EXPECT_EQ(d->position, Vector3(-2.0f, 0.0f, 0.0f));
  // It faces the aimed point, read through both pointers every frame.
  auto facing = [d](const Vector3& p) {
    Vector3 to = p - d->position;
    to.normalize();
    return d->orientation.front.dot(to);
  };
  EXPECT_NEAR(facing(aimed), 1.0f, 1e-5);
  Vector3 elsewhere(-10.0f, -10.0f, 0.0f);
  aim = &elsewhere;
  // To the cursor point, √13 away at 1/3 unit a frame.
  int frames = 1;
  while (d->position != Vector3(0.0f, 3.0f, 0.0f) && frames < 100) {
    bench.frame();
    ++frames;
  }
  EXPECT_EQ(frames, 12);
  EXPECT_NEAR(facing(elsewhere), 1.0f, 1e-5);
  bench.frames(7);  // 7/60 s waited
  EXPECT_TRUE(fired.empty());
  bench.frame();  // 8/60 s >= 1/8 s
  EXPECT_EQ(fired, std::vector<std::string>{"shot"});
  bench.frames(51);  // 59/60 s: still there
  EXPECT_EQ(d->position, Vector3(0.0f, 3.0f, 0.0f));
  bench.frames(3);  // about 1 s: on its way back
  EXPECT_LT(d->position.y, 3.0f);
  bench.frames(30);
  EXPECT_EQ(d->useCount, 0);  // back on the player, it ended
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_THROW(bench.make(animations({{"attack", 1.0}}),
                          {toComponent<qel::DollRMotion, 2>(logger("shot"),
                                                            static_cast<Vector3**>(nullptr))},
                          nullptr, player),
               std::invalid_argument);
}

// A player who leaves the cursor on the enemy sends the right doll onto the
// mark it aims at: it shoots on along the way it came, not off to one side.
TEST_F(DollTest, ARightDollSentOntoItsMarkShootsOnTheWayItCame) {
  ScriptedRandom random;
  random.script({0});  // the side point two units left of the player
  player->input->cursor = Vector3(0.0f, 3.0f, 0.0f);
  Vector3 mark = player->input->cursor;
  Vector3* aim = &mark;
  Animator* d =
      doll(toComponent<qel::DollRMotion, 2>(logger("shot"), &aim), Vector3(-1.9f, 0.0f, 0.0f), 9.0);
  Vector3 way = mark - Vector3(-2.0f, 0.0f, 0.0f);
  way.normalize();
  for (int f = 0; f < 30 && fired.empty(); ++f) bench.frame();
  ASSERT_EQ(fired, std::vector<std::string>{"shot"});
  EXPECT_EQ(d->position, mark);
  EXPECT_NEAR(d->orientation.front.dot(way), 1.0f, 1e-5);
}

}  // namespace
