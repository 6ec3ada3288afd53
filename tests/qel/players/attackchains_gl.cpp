// The attack chains frame by frame: a fighter stand-in with the player's
// animation names runs the chain table at 30 frames per second while the
// test holds buttons per frame, and the trace of (animation, time) shows
// where each row fires.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel/core/input.h"
#include "qel/players/attackchains.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using qel::Animator;
using qel::AttackChainSource;
using qel::f2t;
using qel::Input;
using qel::Vector3;
using qeltest::Animation;

constexpr double DT = 1.0 / 30.0;

// Every name the table reaches, 70 frames long unless listed.
std::vector<Animation> playerTable() {
  const char* names[] = {"stand",
                         "run",
                         "stand_greatsword",
                         "run_greatsword",
                         "stand_scythe",
                         "run_scythe",
                         "avoid",
                         "knockback",
                         "ko",
                         "strike0",
                         "strike1",
                         "strike2",
                         "counter0",
                         "counter1",
                         "shot",
                         "chargeshot0",
                         "chargeshot1",
                         "chargeshot2",
                         "volmitar_l",
                         "volmitar_r",
                         "twinblade_l0",
                         "twinblade_l1",
                         "twinblade_l2",
                         "twinblade_l3",
                         "twinblade_l4",
                         "twinblade_l5",
                         "twinblade_r0",
                         "twinblade_r1",
                         "twinblade_r2",
                         "fostrabellin",
                         "greatsword_l",
                         "greatsword_l1",
                         "greatsword_r",
                         "greatsword_r1",
                         "scythe_l0",
                         "scythe_l1",
                         "scythe_r",
                         "dagger_l",
                         "dagger_l1",
                         "dagger_r",
                         "dagger_r1",
                         "doll_l",
                         "doll_l1",
                         "doll_r",
                         "doll_r1",
                         "onehandsword_l0",
                         "onehandsword_l1",
                         "onehandsword_l2",
                         "onehandsword_l3",
                         "onehandsword_r",
                         "udrel_l0",
                         "udrel_l1",
                         "udrel_l2",
                         "udrel_r",
                         "dokan",
                         "four_of_a_kind",
                         "killerdagger_l0",
                         "killerdagger_l1",
                         "killerdagger_l2",
                         "killerdagger_r0",
                         "killerdagger_r1",
                         "kaopan",
                         "shotsotoba0",
                         "shotsotoba1",
                         "shotsotoba2"};
  std::vector<Animation> t;
  for (const char* n : names) t.push_back({n, 70.0 / 30.0});
  for (auto& a : t)
    if (a.name.rfind("strike", 0) == 0) a.length = 15.0 / 30.0;
  return t;
}

struct Step {
  std::string name;
  double time;
};

class AttackChainTest : public qeltest::AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    loop->step = DT;
  }

  // A fighter of the weapon with the chain table; before the table runs,
  // a knock-out stand-in moves it to "ko" while knockOut is set.
  Animator* build(int32_t type, std::string key, qel::Predicate combo = {}) {
    AttackChainSource s;
    s.type = type;
    s.key = key;
    s.entries = qel::playerEntries(type, key);
    s.combo = std::move(combo);
    return build(std::move(s));
  }
  Animator* build(AttackChainSource s) {
    Animator::UpdaterFactory knock = [this](Animator* a) -> Animator::Updater {
      return [this, a](int32_t, Animator*, Animator::Context* c) {
        if (knockOut) c->position = {a->animationIndex("ko"), 0.0};
        return 0;
      };
    };
    fighter = Animator::create(*scene, &input, s.entries.stand, qeltest::table(playerTable()),
                               knock, qel::transitions(qel::attackChains(s)));
    fighter->enter(Vector3(0, 0, 0));
    return fighter;
  }
  std::string current() const {
    for (const auto& [name, index] : fighter->timer.indices)
      if (index == fighter->timer.position.index) return name;
    return "";
  }
  // One frame with these buttons held.
  void step(std::set<uint32_t> held) {
    for (uint32_t b = 0; b < Input::BUTTON_COUNT; ++b) input.buttons[b] = held.count(b) != 0;
    frame();
    trace.push_back({current(), fighter->timer.position.time});
  }
  void steps(int n, std::set<uint32_t> held) {
    for (int k = 0; k < n; ++k) step(held);
  }
  // The distinct animations of the trace in order.
  std::vector<std::string> sequence() const {
    std::vector<std::string> s;
    for (const Step& t : trace)
      if (s.empty() || s.back() != t.name) s.push_back(t.name);
    return s;
  }
  // The animation time of the frame that left it for `to`.
  double leftAt(const std::string& from, const std::string& to) const {
    for (size_t k = 1; k < trace.size(); ++k)
      if (trace[k - 1].name == from && trace[k].name == to) return trace[k - 1].time + DT;
    ADD_FAILURE() << from << " never turned into " << to;
    return NAN;
  }
  void expectFrame(double time, double frame) {
    // The row fires in the first frame whose time reaches the frame's time;
    // the summed steps may round that one frame later.
    EXPECT_GE(time, f2t(frame) - 1e-9);
    EXPECT_LE(time, f2t(frame) + DT + 1e-9);
  }

  Input input;
  Animator* fighter = nullptr;
  bool knockOut = false;
  std::vector<Step> trace;
};

constexpr uint32_t L = Input::attack, R = Input::special, A = Input::evade;

// A predicate that holds as the test says and counts its calls.
struct Switch {
  bool on = false;
  int calls = 0;
  qel::Predicate predicate() {
    return [this](int32_t*, Animator*, Animator::Context*) {
      ++calls;
      return on;
    };
  }
};

TEST_F(AttackChainTest, SwordChainHeldThenReleased) {
  build(0, "iron");
  steps(30, {L});
  steps(30, {});
  EXPECT_EQ(sequence(), (std::vector<std::string>{"strike0", "strike1", "strike2", "stand"}));
  EXPECT_NEAR(trace[0].time, -4.0 / 30.0 + 0.0, 1e-9);  // entered 4 frames early
  expectFrame(leftAt("strike0", "strike1"), 5);
  expectFrame(leftAt("strike1", "strike2"), 5);
  EXPECT_GE(leftAt("strike2", "stand"), 15.0 / 30.0 - 1e-9);  // ran to its end
}

TEST_F(AttackChainTest, GreatswordRightTurnsOnReleaseOrAfterTwoSeconds) {
  build(4, "iron");
  steps(80, {R});
  EXPECT_EQ(sequence(), (std::vector<std::string>{"greatsword_r", "greatsword_r1"}));
  size_t held = 0;
  for (const Step& s : trace) held += s.name == "greatsword_r";
  EXPECT_GE(held, 60u);  // fires once more than 2.0 s are counted
  EXPECT_LE(held, 62u);

  trace.clear();
  fighter->leave();
  build(4, "iron");
  steps(10, {R});
  steps(1, {});
  EXPECT_EQ(sequence(), (std::vector<std::string>{"greatsword_r", "greatsword_r1"}));
  EXPECT_EQ(trace[10].name, "greatsword_r1");
}

TEST_F(AttackChainTest, AvoidIsLeftForAnAttackOnlyFromFrameTen) {
  build(0, "iron");
  step({A});
  ASSERT_EQ(current(), "avoid");
  steps(20, {L});
  ASSERT_GE(sequence().size(), 2u);
  EXPECT_EQ(sequence()[1], "strike0");
  expectFrame(leftAt("avoid", "strike0"), 10);
}

TEST_F(AttackChainTest, LeftWinsOverAvoidInOneFrame) {
  build(0, "iron");
  step({L, A});
  EXPECT_EQ(current(), "strike0");
  fighter->leave();
  build(0, "iron");
  step({R, A});
  EXPECT_EQ(current(), "counter0");
}

TEST_F(AttackChainTest, EachAttackCancelsIntoAvoidAtItsOwnFrame) {
  struct Case {
    int32_t type;
    const char* key;
    uint32_t button;
    const char* animation;
    double frame;
  } cases[] = {
      {0, "iron", L, "strike0", 5},           {3, "iron", L, "twinblade_l0", 4},
      {4, "iron", L, "greatsword_l", 24},     {4, "deathscythe", L, "scythe_l0", 20},
      {4, "deathscythe", R, "scythe_r", 24},  {5, "iron", L, "dagger_l", 6},
      {7, "krando", L, "onehandsword_l0", 4}, {7, "krando", R, "onehandsword_r", 51},
      {7, "udrel", L, "udrel_l0", 4},         {6, "sotobaff", L, "kaopan", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    trace.clear();
    if (fighter) fighter->leave();
    build(c.type, c.key);
    step({c.button});
    ASSERT_EQ(current(), c.animation);
    steps(60, {A});
    expectFrame(leftAt(c.animation, "avoid"), c.frame);
  }
}

TEST_F(AttackChainTest, ComboGivesTheSpecialFromAnyAnimationButKnockOut) {
  bool combo = false;
  qel::Predicate judge = [&combo](int32_t*, Animator*, Animator::Context*) { return combo; };
  build(3, "tirmo", judge);
  fighter->timer.update({fighter->animationIndex("knockback"), 0.0});
  combo = true;
  step({});
  EXPECT_EQ(current(), "fostrabellin");

  // Knocked out in the very frame the eighth hit lands: it stays down.
  trace.clear();
  fighter->leave();
  build(3, "tirmo", judge);
  knockOut = true;
  step({});
  EXPECT_EQ(current(), "ko");
  knockOut = false;
  steps(5, {});
  EXPECT_EQ(sequence(), std::vector<std::string>{"ko"});

  // Another twinblade has no such row.
  trace.clear();
  fighter->leave();
  build(3, "iron", judge);
  step({});
  EXPECT_EQ(current(), "stand");
}

// The rows that only some weapons add, and the charge and hold rows of the
// bow and the doll: from an animation, with a button held for some frames
// (all of them when `held` is -1) and the records' predicates as given, the
// fighter leaves for `to` at the frame the table names and starts it at
// its start frame.
TEST_F(AttackChainTest, WeaponRowsLeaveAtTheirFrameForTheirStart) {
  constexpr uint32_t NONE = Input::BUTTON_COUNT;
  struct Case {
    int32_t type;
    const char* key;
    const char* from;
    uint32_t button;
    int held;  // frames the button is held, -1 throughout
    bool free, cross, guard;
    const char* to;
    double frame;  // the frame of `from` at which it is left
    double start;  // the start frame of `to`
  } cases[] = {
      // The grave tablets ("sotobaff"): rows 1 to 4.
      {6, "sotobaff", "kaopan", A, -1, false, false, false, "avoid", 10, -2},
      {6, "sotobaff", "kaopan", R, -1, false, false, false, "shotsotoba0", 27, 6},
      {6, "sotobaff", "shotsotoba0", R, -1, false, false, false, "shotsotoba1", 71, 0},
      {6, "sotobaff", "shotsotoba1", R, 12, false, false, false, "shotsotoba2", 13, 0},
      // The killer dagger: rows 7 to 13 (8 and 10 while a dagger waits).
      {5, "killerdagger", "stand", L, -1, true, false, false, "killerdagger_l0", 1, -4},
      {5, "killerdagger", "stand", L, -1, false, false, false, "dagger_l", 1, -4},
      {5, "killerdagger", "avoid", L, -1, true, false, false, "killerdagger_l0", 10, -4},
      {5, "killerdagger", "avoid", L, -1, false, false, false, "dagger_l", 10, -4},
      {5, "killerdagger", "dagger_l", NONE, -1, false, true, false, "killerdagger_r0", 6, -4},
      {5, "killerdagger", "dagger_l1", NONE, -1, false, true, false, "killerdagger_r0", 6, -4},
      {5, "killerdagger", "killerdagger_r0", NONE, -1, false, false, false, "killerdagger_r1", 71,
       -2},
      // More than 3.0 s counted from the frame after it was entered.
      {5, "killerdagger", "killerdagger_r1", NONE, -1, false, false, false, "stand", 92, -4},
      // A plain dagger has no cross row: dagger_l runs to its end.
      {5, "iron", "dagger_l", NONE, -1, false, true, false, "stand", 71, -8},
      // Gersk's four of a kind (row 69) needs the guard flag; krando has no such row.
      {7, "gersk", "onehandsword_l3", L, -1, false, false, true, "four_of_a_kind", 20, -8},
      {7, "gersk", "onehandsword_l3", L, -1, false, false, false, "stand", 71, -8},
      {7, "krando", "onehandsword_l3", L, -1, false, false, true, "stand", 71, -8},
      // The doll: rows 49, 50 and 74.
      {6, "iron", "doll_r", R, -1, false, false, false, "doll_r1", 3, -4},
      {6, "iron", "doll_r1", R, -1, false, false, false, "doll_r1", 8, 0},
      {6, "iron", "doll_l", L, 5, false, false, false, "doll_l1", 6, 0},
      // The bow's charge: rows 71 to 73.
      {1, "iron", "shot", R, -1, false, false, false, "chargeshot0", 18, -4},
      {1, "iron", "chargeshot0", R, -1, false, false, false, "chargeshot1", 71, -1},
      {1, "iron", "chargeshot1", R, 20, false, false, false, "chargeshot2", 21, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.from + " -> " + c.to);
    trace.clear();
    if (fighter) fighter->leave();
    Switch free{c.free}, cross{c.cross}, level{true}, reset{true};
    AttackChainSource s;
    s.type = c.type;
    s.key = c.key;
    s.entries = qel::playerEntries(c.type, c.key);
    if (std::string_view(c.key) == "killerdagger") {
      s.daggerFree = free.predicate();
      s.daggerCross = cross.predicate();
    }
    if (std::string_view(c.key) == "sotobaff") {
      s.sotobaLevel = level.predicate();
      s.sotobaReset = reset.predicate();
    }
    build(std::move(s));
    fighter->timer.update({fighter->animationIndex(c.from), 0.0});
    double last = 0.0;
    double leftAtTime = NAN;
    for (int k = 0; k < 120 && std::isnan(leftAtTime); ++k) {
      if (c.guard) fighter->collision.result |= qel::CollisionResult::guarded;
      const bool down = c.button != NONE && (c.held < 0 || k < c.held);
      step(down ? std::set<uint32_t>{c.button} : std::set<uint32_t>{});
      const Step& now = trace.back();
      // killerdagger_r1 wraps at its end and goes on: only a row into the
      // same animation counts a time set back.
      const bool again = std::string_view(c.to) == c.from && now.time < last;
      if (now.name != c.from || again) {
        EXPECT_EQ(now.name, c.to);
        EXPECT_NEAR(now.time, c.start / 30.0, 1e-9) << "the start frame";
        leftAtTime = double(k + 1) * DT;  // frames spent in `from`, wraps included
      }
      last = now.time;
    }
    ASSERT_FALSE(std::isnan(leftAtTime)) << "never left " << c.from;
    expectFrame(leftAtTime, c.frame);
    if (std::string_view(c.to) == "shotsotoba0") {
      EXPECT_GT(level.calls, 0) << "the level is taken";
    }
  }
}

}  // namespace
