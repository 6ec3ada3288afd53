// The attack starts and chains of the kinds: the chances of giga_dammerl's
// and gembrol's attack choices over 10,000 seeded trials, and the timing of
// the chains on the generated armatures, frame by frame at 60 per second.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "qel/core/input.h"
#include "qel/core/random.h"
#include "qel/enemies/enemybuilder.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class AttackChainsTest : public qeltest::EnemyTest {
 protected:
  // An enemy driven by the test: as on an online guest, it has no AI.
  Animator* puppet(const std::string& name) {
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    Animator* e = enterEnemy(enemy(name, 1), Vector3(0, 0, 0));
    step();
    return e;
  }
  // Frames until the animation is no longer `name`, at most limit.
  int framesIn(Animator* e, const std::string& name, int limit = 1000) {
    // Returns 0 if the animation is already something else. It stops at limit so a chain that
    // never ends cannot hang the test.
    int n = 0;
    while (animationOf(e) == name && n < limit) {
      step();
      ++n;
    }
    return n;
  }
};

// The kind's attack starts are built alone onto a bare animator whose table holds "stand", "run"
// and every target of a row. The updater is then run from "stand" with one button held. Each of
// the 10,000 trials must leave "stand", each listed attack's share must lie within 0.02 of its
// odds, and no unlisted animation may appear.
TEST_F(AttackChainsTest, AttackChoicesOfTheGiantsFollowTheirChances) {
  struct Case {
    const char* kind;
    int32_t button;
    std::map<std::string, double> shares;
  } cases[] = {
      {"giga_dammerl", 0, {{"attack0", 0.5}, {"attack5", 0.5}}},
      {"giga_dammerl",
       1,
       {{"attack2_start", 0.2},
        {"attack3", 0.2},
        {"attack4", 0.2},
        {"attack6", 0.2},
        {"attack1", 0.2}}},
      {"gembrol", 0, {{"attack0", 1 / 3.0}, {"attack2", 1 / 3.0}, {"attack1", 1 / 3.0}}},
      {"gembrol", 1, {{"attack2", 1 / 3.0}, {"attack3", 1 / 3.0}, {"attack4", 1 / 3.0}}},
  };
  qel::seed(20261213);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " button " + std::to_string(c.button));
    qel::EnemySource source;
    source.name = c.kind;
    qel::EnemyBuild b;
    b.source = &source;
    b.item = &qel::enemyKind(c.kind);
    qel::addAttackStarts(b);
    std::vector<qeltest::Animation> names{{"stand", 1.0}, {"run", 1.0}};
    // Every target name gets an entry, so each row's target resolves in this table.
    for (const auto& row : b.tables.transitions) names.push_back({row.to.name, 1.0});
    Animator* a = make(qeltest::table(names));
    qel::Input input;
    input.buttons[c.button] = true;
    a->input = &input;
    Animator::Updater u = qel::transitions(b.tables.transitions)(a);
    const int32_t stand = a->timer.indexOf("stand");
    std::map<std::string, int> counts;
    constexpr int TRIALS = 10000;
    for (int i = 0; i < TRIALS; ++i) {
      // Putting the clock back to mid-"stand" before each trial makes every trial an independent
      // draw from the same starting point.
      a->timer.position = {stand, 0.5};
      Animator::Context context{1.0 / 60.0, a->timer.position};
      u(0, a, &context);
      ASSERT_NE(context.position.index, stand);
      // Maps the chosen index back to its name through the timer's index table.
      for (const auto& [name, index] : a->timer.indices)
        if (index == context.position.index) ++counts[name];
    }
    for (const auto& [name, share] : c.shares)
      EXPECT_NEAR(counts[name] / double(TRIALS), share, 0.02) << name;
    int total = 0;
    for (const auto& [name, n] : counts) total += n;
    EXPECT_EQ(total, TRIALS);
    for (const auto& [name, n] : counts) EXPECT_TRUE(c.shares.count(name)) << name;
  }
}

// The chain into "attack_l1" happens on the step that crosses 12 frames: the last time seen in
// "attack_l" is below f2t(12) and within one 1/60 s step of it. Without the button held, each blow
// ends in "stand".
TEST_F(AttackChainsTest, DarvuneComboStartsOnceTwelveFramesOfTheFirstBlowHavePassed) {
  Animator* e = puppet("darvune");
  e->input->buttons[0] = true;
  step();
  ASSERT_EQ(animationOf(e), "attack_l");
  double before = 0.0;
  while (animationOf(e) == "attack_l") {
    before = e->timer.position.time;
    step();
  }
  EXPECT_EQ(animationOf(e), "attack_l1");
  EXPECT_LT(before, qel::f2t(12));
  EXPECT_GE(before + 1.0 / 60.0, qel::f2t(12) - 1e-6);

  // Without the button the first blow ends into "stand".
  e->input->buttons[0] = false;
  framesIn(e, "attack_l1");
  EXPECT_EQ(animationOf(e), "stand");
  e->input->buttons[0] = true;
  step();
  e->input->buttons[0] = false;
  ASSERT_EQ(animationOf(e), "attack_l");
  framesIn(e, "attack_l");
  EXPECT_EQ(animationOf(e), "stand");
}

TEST_F(AttackChainsTest, UsagiChargesForThreeSecondsThenBrakes) {
  Animator* e = puppet("usagi");
  e->input->buttons[1] = true;  // both buttons start "attack"
  step();
  e->input->buttons[1] = false;
  ASSERT_EQ(animationOf(e), "attack");
  framesIn(e, "attack");
  ASSERT_EQ(animationOf(e), "attack1");
  // The charge lasts 3 s, with a tolerance of two frames at 60 per second.
  EXPECT_NEAR(framesIn(e, "attack1") / 60.0, 3.0, 2.0 / 60.0);
  ASSERT_EQ(animationOf(e), "attack2");
  framesIn(e, "attack2");
  EXPECT_EQ(animationOf(e), "stand");
}

TEST_F(AttackChainsTest, FireAndMaidFairiesStayFiveSecondsOthersUntilTheEnd) {
  struct Case {
    const char* kind;
    const char* attack;  // what button 0 starts
    double seconds;      // in "attack1"
  } cases[] = {
      {"fire_fairy", "attack", 5.0},
      {"maid_fairy", "attack", 5.0},
      {"maid_subleader", "attack", 5.0},
      {"water_fairy", "attack1", -1.0},  // button 1 starts it; it ends with its animation
      {"leaf_fairy", "attack1", -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Animator* e = puppet(c.kind);
    // The button is chosen from the attack name: "attack" uses button 0, and anything else uses
    // button 1.
    const int32_t button = std::string(c.attack) == "attack" ? 0 : 1;
    e->input->buttons[button] = true;
    step();
    e->input->buttons[button] = false;
    ASSERT_EQ(animationOf(e), c.attack);
    if (std::string(c.attack) == "attack") framesIn(e, "attack");
    ASSERT_EQ(animationOf(e), "attack1");
    const double length = e->timer.length(e->timer.indexOf("attack1"));
    // For fire_fairy, maid_fairy and maid_subleader the expected stay is a fixed 5 s, although
    // their "attack1" is shorter and so must loop. For the others it is the animation's length
    // plus 8/30 s.
    const double expected = c.seconds > 0 ? c.seconds : length + 8.0 / 30.0;
    if (c.seconds > 0) {
      EXPECT_LT(length, 5.0);  // it loops
    }
    EXPECT_NEAR(framesIn(e, "attack1") / 60.0, expected, 2.0 / 60.0);
    EXPECT_EQ(animationOf(e), "stand");
    // Each kind is removed and given a step before the next kind enters the same scene.
    e->terminate();
    step();
  }
}

TEST_F(AttackChainsTest, HendrelRidesTurnsBackAndBrakes) {
  Animator* e = puppet("hendrel");
  // The target behind: the ride turns back toward it at least once.
  e->input->cursor = e->position - e->orientation.front * 6.0f;
  e->input->buttons[0] = true;
  step();
  e->input->buttons[0] = false;
  std::vector<std::string> seen{animationOf(e)};
  for (int i = 0; i < 15 * 60 && seen.back() != "stand"; ++i) {
    step();
    if (seen.back() != animationOf(e)) seen.push_back(animationOf(e));
  }
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[0], "attack0_start");
  EXPECT_EQ(seen[1], "attack0_straight");
  EXPECT_TRUE(seen[2] == "attack0_r" || seen[2] == "attack0_l") << seen[2];
  EXPECT_EQ(seen[seen.size() - 2], "attack0_end");
  EXPECT_EQ(seen.back(), "stand");
}

}  // namespace
