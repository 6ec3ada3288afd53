// Transition predicates and the combo counter on bare animators: no scene
// is needed, since predicates read only the animator and the context.
#include "qel/core/transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/core/random.h"

namespace {

using qel::Animator;
using qel::Predicate;
using Context = Animator::Context;
using wux::math::Vector3;

// Negative sentinel for a case's otherDistance, meaning no other animator is set. It is compared
// by exact equality with the same literal the table uses, and every real distance in the table is
// positive, so the two cannot collide.
constexpr float NO_OTHER = -1.0f;

using Group = qel::CollisionGroup;
// The cases OR these together and expect a predicate to clear some of them and keep others, so
// each one acts as a separate flag and NONE is the empty set.
constexpr int32_t NONE = qel::CollisionResult::none;
constexpr int32_t HIT = qel::CollisionResult::hit;
constexpr int32_t GUARDED = qel::CollisionResult::guarded;
constexpr int32_t KO = qel::CollisionResult::knockedOut;
constexpr int32_t PICKED = qel::CollisionResult::picked;
constexpr int32_t TALK = qel::CollisionResult::talk;

// An animator with a three-animation table, its clock in "stand".
struct Bare {
  // The animations get their indices in the order they are added: "stand" is 0, "hit" is 1 (length
  // 0.5) and "ko" is 2. ClockAndMotion relies on index 1 and on index 7 being outside the table.
  // The context starts as a copy of the timer's position, so predicates that read either one see
  // "stand" at time 0.
  Bare() {
    a.timer.add("stand", 1.0);
    a.timer.add("hit", 0.5);
    a.timer.add("ko", 2.0);
    a.timer.position = {0, 0.0};
    c.dt = 1.0 / 30.0;
    c.position = a.timer.position;
  }
  // Predicates take the state slot, the animator and the context by pointer. The same state int is
  // passed to every call on this Bare.
  bool ask(const Predicate& p) { return p(&state, &a, &c); }

  Animator a;
  Context c;
  int32_t state = 0;
};

// A predicate that counts its calls and answers *answer.
Predicate counting(int* calls, const bool* answer) {
  // The lambda captures pointers, so the caller's counter and answer must outlive the predicate.
  // The answer may be changed between calls.
  return [calls, answer](int32_t*, Animator*, Context*) {
    ++*calls;
    return *answer;
  };
}

// Each case builds a new predicate, sets the collision bits, and checks both the answer and the
// bits left afterwards. Among the rules checked: a knock-out bit makes isHit and guards answer
// false and leave every bit; collides clears all bits; collidesWithTerrain needs another animator
// in the neutral group; playerComes clears TALK even when the player is too far, but keeps it when
// there is no other animator.
TEST(TransitionPredicates, ResultBitsAreTestedAndConsumed) {
  struct Case {
    const char* name;
    Predicate (*make)();
    int32_t result;
    float otherDistance;  // NO_OTHER: no other animator
    uint16_t otherGroup;
    bool expected;
    int32_t after;
  };
  // For playerComes, 1.5 units answers true and 2.0 answers false, so its reach lies between them.
  // playerAways answers true when no other animator is set, whatever the bits are.
  const Case cases[] = {
      {"isHit alone", &qel::isHit, HIT, NO_OTHER, Group::neutral, true, NONE},
      {"isHit keeps the guard bit", &qel::isHit, HIT | GUARDED, NO_OTHER, Group::neutral, true,
       GUARDED},
      {"isHit leaves a knock-out to isKO", &qel::isHit, HIT | KO, NO_OTHER, Group::neutral, false,
       HIT | KO},
      {"isKO clears hit, guard and knock-out", &qel::isKO, HIT | GUARDED | KO | PICKED, NO_OTHER,
       Group::neutral, true, PICKED},
      {"isKO without the bit", &qel::isKO, HIT, NO_OTHER, Group::neutral, false, HIT},
      {"guards", &qel::guards, GUARDED | PICKED, NO_OTHER, Group::neutral, true, PICKED},
      {"guards not when knocked out", &qel::guards, GUARDED | KO, NO_OTHER, Group::neutral, false,
       GUARDED | KO},
      {"isPicked", &qel::isPicked, PICKED | HIT, NO_OTHER, Group::neutral, true, HIT},
      {"isPicked without the bit", &qel::isPicked, HIT, NO_OTHER, Group::neutral, false, HIT},
      {"collides clears everything", &qel::collides, HIT | TALK, NO_OTHER, Group::neutral, true,
       NONE},
      {"collides on nothing", &qel::collides, NONE, NO_OTHER, Group::neutral, false, NONE},
      {"collidesWithTerrain on terrain", &qel::collidesWithTerrain, HIT, 3.0f, Group::neutral, true,
       NONE},
      {"collidesWithTerrain on a player", &qel::collidesWithTerrain, HIT, 3.0f, Group::players,
       false, HIT},
      {"collidesWithTerrain without other", &qel::collidesWithTerrain, HIT, NO_OTHER,
       Group::neutral, false, HIT},
      {"playerComes at 1.5 units", &qel::playerComes, TALK | HIT, 1.5f, Group::players, true, HIT},
      {"playerComes too far still clears", &qel::playerComes, TALK, 2.0f, Group::players, false,
       NONE},
      {"playerComes without other keeps the bit", &qel::playerComes, TALK, NO_OTHER, Group::players,
       false, TALK},
      {"playerComes without contact", &qel::playerComes, NONE, 1.0f, Group::players, false, NONE},
      {"playerAways without contact", &qel::playerAways, HIT, NO_OTHER, Group::neutral, true, HIT},
      {"playerAways with a contact", &qel::playerAways, TALK | HIT, 1.0f, Group::players, false,
       HIT},
  };
  // A new Bare for each case keeps bits, other pointers and predicate state from leaking between
  // cases.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Bare b;
    Animator other;
    // With the other animator placed along z only, the distance between the two equals
    // otherDistance exactly.
    b.a.position = Vector3(1.0f, 1.0f, 0.0f);
    if (k.otherDistance != NO_OTHER) {
      // Straight above: the height counts as much as the ground distance.
      other.position = b.a.position + Vector3(0.0f, 0.0f, k.otherDistance);
      other.group = k.otherGroup;
      // The other animator is local to this iteration, and the pointer is only used by the ask
      // below, within the same iteration.
      b.a.collision.other = &other;
    }
    b.a.collision.result = k.result;
    // make() is called per case, so any state kept inside a predicate starts fresh.
    EXPECT_EQ(b.ask(k.make()), k.expected);
    EXPECT_EQ(b.a.collision.result, k.after);
  }
}

TEST(TransitionPredicates, OneHitCausesOneReactionThroughTransitions) {
  // Two transitions on isHit: the first consumes the bit. A knock-out wins
  // over a hit transition listed before it.
  Bare b;
  // Row order matters. With HIT alone, row 1 fires and clears the bit, so row 2 never sees it.
  // With HIT|KO, isHit declines and keeps the bits, so row 3 fires even though it comes last.
  auto machine = qel::transitions({{{"stand"}, {0, "hit"}, qel::isHit()},
                                   {{"stand"}, {15, "stand"}, qel::isHit()},
                                   {{"stand"}, {0, "ko"}, qel::isKO()}});
  // Binding the table to the animator yields an updater, which writes the chosen target into the
  // context's position.
  Animator::Updater u = machine(&b.a);

  b.a.collision.result = HIT;
  u(0, &b.a, &b.c);
  EXPECT_EQ(b.c.position.index, b.a.timer.indexOf("hit"));
  EXPECT_EQ(b.a.collision.result, NONE);

  // The first update moved the context to "hit", and every row starts from "stand", so the context
  // is put back before the second update.
  b.c.position = b.a.timer.position;
  b.a.collision.result = HIT | KO;
  u(0, &b.a, &b.c);
  EXPECT_EQ(b.c.position.index, b.a.timer.indexOf("ko"));
  EXPECT_EQ(b.a.collision.result, NONE);
}

// animationEnds reads the context's index and time: index 1 ("hit", length 0.5) at 0.5 ends, and
// index 7 answers false rather than throwing. moves and stops see only x and y. With dt 0.1, a
// step of 0.03 moves, 0.015 neither moves nor stops, about 0.0071 (0.005 on both axes) stops, and
// a z drop of 5 counts as still.
TEST(TransitionPredicates, ClockAndMotion) {
  struct Case {
    const char* name;
    Predicate (*make)();
    double contextTime;
    int32_t contextIndex;
    Vector3 moved;
    double dt;
    bool expected;
  };
  const Vector3 still(0.0f, 0.0f, 0.0f);
  const Case cases[] = {
      {"animationEnds before the length", &qel::animationEnds, 0.99, 0, still, 0.1, false},
      {"animationEnds at the length", &qel::animationEnds, 1.0, 0, still, 0.1, true},
      {"animationEnds reads the context's animation", &qel::animationEnds, 0.5, 1, still, 0.1,
       true},
      {"animationEnds outside the table", &qel::animationEnds, 9.0, 7, still, 0.1, false},
      {"moves fast", &qel::moves, 0.0, 0, Vector3(0.03f, 0.0f, 0.0f), 0.1, true},
      {"moves slowly", &qel::moves, 0.0, 0, Vector3(0.0f, 0.015f, 0.0f), 0.1, false},
      {"stops slowly", &qel::stops, 0.0, 0, Vector3(0.005f, 0.005f, 0.0f), 0.1, true},
      {"stops not when moving", &qel::stops, 0.0, 0, Vector3(0.0f, 0.015f, 0.0f), 0.1, false},
      {"stops ignores a fall", &qel::stops, 0.0, 0, Vector3(0.0f, 0.0f, -5.0f), 0.1, true},
      {"moves ignores a fall", &qel::moves, 0.0, 0, Vector3(0.0f, 0.0f, -5.0f), 0.1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Bare b;
    // Setting previousPosition makes the displacement for this frame exactly k.moved.
    b.a.previousPosition = Vector3(2.0f, 3.0f, 1.0f);
    b.a.position = b.a.previousPosition + k.moved;
    b.c.dt = k.dt;
    // This overrides the copy made in the Bare constructor. The predicates read this value, not
    // a.timer.
    b.c.position = {k.contextIndex, k.contextTime};
    EXPECT_EQ(b.ask(k.make()), k.expected);
  }
}

TEST(TransitionPredicates, Buttons) {
  Bare b;
  // With a null input, isButtonPushed answers false and isButtonReleased answers true.
  EXPECT_FALSE(b.ask(qel::isButtonPushed(qel::Input::attack))) << "no input holds nothing";
  EXPECT_TRUE(b.ask(qel::isButtonReleased(qel::Input::attack)));

  qel::Input input;
  b.a.input = &input;
  input.buttons[qel::Input::menu] = true;
  // Only menu is held, so for each index the pushed and released answers must be opposite, and
  // only the menu index is pushed.
  for (int32_t i = 0; i < int32_t(qel::Input::BUTTON_COUNT); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.ask(qel::isButtonPushed(i)), i == qel::Input::menu);
    EXPECT_EQ(b.ask(qel::isButtonReleased(i)), i != qel::Input::menu);
  }
  // Both throws come from building the predicate, before it is ever asked, so an index outside
  // 0..BUTTON_COUNT-1 is rejected when the predicate is created.
  EXPECT_THROW(qel::isButtonPushed(int32_t(qel::Input::BUTTON_COUNT)), std::invalid_argument);
  EXPECT_THROW(qel::isButtonReleased(-1), std::invalid_argument);
}

TEST(TransitionPredicates, ElapsesCountsFrameTimeSinceTheLastChange) {
  // dt of 1/8 s keeps the sums exact: the count must exceed 0.5 strictly.
  struct Frame {
    bool changed;
    bool ended;
    bool expected;
  };
  const Frame frames[] = {
      {true, false, false},                                                 // change: count 0
      {false, false, false}, {false, false, false}, {false, false, false},  // 0.125 .. 0.375
      {false, false, false},                                                // 0.5 is not more
      {false, false, true},                                                 // 0.625
      {false, true, true},                                                  // a loop keeps counting
      {true, false, false},                                                 // a change restarts
      {false, false, false},
  };
  Bare b;
  // 0.125 is exact in binary floating point, so the running sums hit 0.5 exactly and test the
  // strict comparison.
  b.c.dt = 0.125;
  Predicate p = qel::elapses(0.5);
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    b.a.timer.changed = frames[i].changed;
    b.a.timer.ended = frames[i].ended;
    EXPECT_EQ(b.ask(p), frames[i].expected);
  }

  // One returned predicate is one count, whichever animator asks.
  Bare other;
  other.c.dt = 0.25;
  other.a.timer.changed = false;
  // The count lives in the returned predicate, not in an animator. Here other adds 0.25, which is
  // not above 0.3, and then b adds 0.125, reaching 0.375.
  Predicate shared = qel::elapses(0.3);
  // With changed set false, b's ask adds to the count instead of restarting it.
  b.a.timer.changed = false;
  EXPECT_FALSE(other.ask(shared));
  EXPECT_TRUE(b.ask(shared)) << "0.25 from the other animator and 0.125 from this one";
}

// The inner predicate is consulted only once the context time reaches 0.3, and that is inclusive:
// 0.29 makes no call, while 0.3 and 0.5 make one call each and return its answer.
TEST(TransitionPredicates, ElapsesWithPredicateAsksOnlyFromItsTime) {
  struct Case {
    double time;
    bool button;
    bool expected;
    int calls;
  };
  const Case cases[] = {
      {0.29, true, false, 0}, {0.3, true, true, 1}, {0.3, false, false, 1}, {0.5, true, true, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.time);
    Bare b;
    int calls = 0;
    // The pointer into the const case array stays valid for the whole iteration in which p is
    // used.
    Predicate p = qel::elapses(0.3, counting(&calls, &k.button));
    b.c.position.time = k.time;
    EXPECT_EQ(b.ask(p), k.expected);
    EXPECT_EQ(calls, k.calls);
  }
}

// calls accumulates over the whole test. The short-circuited AND adds 1, the all-true AND adds 2
// (total 3), and the once and transitionEvent checks keep adding without being checked.
TEST(TransitionPredicates, CombinatorsOfPredicates) {
  Bare b;
  const bool yes = true;
  const bool no = false;

  int calls = 0;
  EXPECT_TRUE(b.ask(qel::andTransition({}))) << "no predicate is always true";
  EXPECT_FALSE(b.ask(qel::andTransition({counting(&calls, &no), counting(&calls, &yes)})));
  EXPECT_EQ(calls, 1) << "stops at the first false one";
  EXPECT_TRUE(b.ask(qel::andTransition({counting(&calls, &yes), counting(&calls, &yes)})));
  EXPECT_EQ(calls, 3);

  bool armed = true;
  // The flag is owned by the caller. A true answer clears it, a cleared flag makes the predicate
  // answer false, and setting it true again re-arms it.
  Predicate o = qel::once(&armed, counting(&calls, &yes));
  EXPECT_TRUE(b.ask(o));
  EXPECT_FALSE(armed);
  EXPECT_FALSE(b.ask(o));
  armed = true;
  EXPECT_TRUE(b.ask(o)) << "re-armed by its owner";
  bool idle = true;
  EXPECT_FALSE(b.ask(qel::once(&idle, counting(&calls, &no))));
  EXPECT_TRUE(idle) << "stays armed while its predicate is false";

  std::vector<Animator*> seen;
  // The event receives the asking animator, and only when the inner predicate answers true.
  Animator::Event e = [&](Animator* a) { seen.push_back(a); };
  EXPECT_FALSE(b.ask(qel::transitionEvent(e, counting(&calls, &no))));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(b.ask(qel::transitionEvent(e, counting(&calls, &yes))));
  EXPECT_EQ(seen, std::vector<Animator*>{&b.a});
}

TEST(TransitionPredicates, ParentTranslatesComparesWithTheNamedIndex) {
  Animator archer;
  archer.timer.add("stand", 1.0);
  archer.timer.add("chargeshot0", 1.0);
  archer.timer.add("chargeshot1", 1.0);
  Bare glow;
  // "chargeshot1" is resolved against archer's table here, to index 2, so an unknown name throws
  // at construction. When asked, the predicate compares the asker's parent's timer index with 2.
  Predicate p = qel::parentTranslates(&archer, "chargeshot1");
  EXPECT_FALSE(glow.ask(p)) << "no parent";
  glow.a.parent = &archer;
  archer.timer.position = {1, 0.0};
  EXPECT_FALSE(glow.ask(p));
  archer.timer.position = {2, 0.0};
  EXPECT_TRUE(glow.ask(p));
  EXPECT_THROW(qel::parentTranslates(&archer, "chargeshot2"), qel::NoSuchAnimation);
}

// With full life 40 and armor 10, a reaction comes each time life reaches another step of 10 below
// full. For example, 35 and 31 do not react, 30 does, 25 and 21 do not, and 20 does. Whatever the
// answer, a HIT bit without KO is consumed.
TEST(TransitionPredicates, SuperArmorReactsPerArmorStepBelowFull) {
  struct Hit {
    uint32_t lifeAfter;
    int32_t bits;
    bool reacts;
  };
  struct Case {
    const char* name;
    int32_t armor;
    std::vector<Hit> hits;
  };
  const Case cases[] = {
      {"armor 10 on 40",
       10,
       {{35, HIT, false},
        {31, HIT, false},
        {30, HIT, true},
        {25, HIT, false},
        {21, HIT, false},
        {20, HIT, true}}},
      {"a knock-out is left alone", 10, {{0, HIT | KO, false}}},
      {"no hit bit, no reaction", 10, {{5, GUARDED, false}}},
      // Once counter * armor passes max the subtraction wraps: every hit reacts.
      {"armor 30 on 40", 30, {{10, HIT, true}, {9, HIT, true}, {8, HIT, true}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Bare b;
    b.a.life.set(40);
    Predicate p = qel::superArmor(k.armor);
    for (const Hit& h : k.hits) {
      SCOPED_TRACE(h.lifeAfter);
      b.a.life.value = h.lifeAfter;
      b.a.collision.result = h.bits;
      EXPECT_EQ(b.ask(p), h.reacts);
      // This is the same consumption rule as isHit: HIT is cleared only when KO is absent, and the
      // other bits always stay.
      const bool consumes = (h.bits & HIT) != 0 && (h.bits & KO) == 0;
      EXPECT_EQ(b.a.collision.result, consumes ? h.bits & ~HIT : h.bits);
    }
  }
}

TEST(TransitionPredicates, RandomTransitionDrawsWithItsOdds) {
  // The generator is seeded once, so the four cases draw successive parts of one reproducible
  // stream.
  qel::seed(12345);
  Bare b;
  struct Case {
    int32_t numerator;
    int32_t denominator;
    int low;
    int high;
  };
  // Over 4000 draws, 1/4 should give about 1000 (±100), 3/10 about 1200 (±120), and 0/7 and 5/5
  // give exactly 0 and 4000.
  const Case cases[] = {{1, 4, 900, 1100}, {0, 7, 0, 0}, {5, 5, 4000, 4000}, {3, 10, 1080, 1320}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.denominator);
    Predicate p = qel::randomTransition(k.numerator, k.denominator);
    int hits = 0;
    for (int i = 0; i < 4000; ++i) hits += b.ask(p) ? 1 : 0;
    EXPECT_GE(hits, k.low);
    EXPECT_LE(hits, k.high);
  }
}

// Runs hits against a combo counter: each hit starts a new animation pass
// (a change frame), is counted in the next frame, and is followed by `gap`
// plain frames; the first hit comes after `lead` plain frames.
std::vector<int> comboSuccesses(uint32_t n, float window, int lead, int gap, int hits, double dt) {
  qel::ComboCounter counter;
  counter.initialize(n, window);
  Bare b;
  b.c.dt = dt;
  // Both callables are bound to the local counter and are only used inside this function, so the
  // counter outlives them.
  Predicate judge = wux::base::curry(&qel::ComboCounter::judge, &counter);
  Animator::CollisionHandler onHit = wux::base::curry(&qel::ComboCounter::onHit, &counter);
  std::vector<int> successes;
  // Each frame sets only the change flag and then asks the judge, so the dt from b.c accumulates
  // inside the counter.
  auto frame = [&](bool changed) {
    b.a.timer.changed = changed;
    return b.ask(judge);
  };
  for (int i = 0; i < lead; ++i) frame(false);
  for (int h = 1; h <= hits; ++h) {
    // A change frame never reports success. The hit is then recorded, and the frame after it gives
    // the verdict.
    EXPECT_FALSE(frame(true));
    onHit(&b.a, {});
    const bool success = frame(false);
    if (success) successes.push_back(h);
    for (int i = 0; i < gap; ++i) {
      // A later contact in the same pass is no second hit (after a success
      // the counter starts over, so there it would be one).
      if (i == 2 && !success) onHit(&b.a, {});
      EXPECT_FALSE(frame(false));
    }
  }
  return successes;
}

TEST(ComboCounter, CompletesOnNHitsWithinTheWindow) {
  struct Case {
    const char* name;
    uint32_t n;
    float window;
    int lead;
    int gap;
    int hits;
    std::vector<int> successes;
  };
  // Frames of 0.05 s: a gap of 6 frames is 0.3 s between hits.
  const Case cases[] = {
      {"0.3 s apart, first hit at once: the third", 3, 1.0f, 0, 6, 10, {3, 6, 9}},
      {"0.3 s apart, first hit after 0.5 s: the fourth", 3, 1.0f, 10, 6, 10, {4, 7, 10}},
      {"0.4 s apart never", 3, 1.0f, 8, 8, 10, {}},
      {"eight within eight seconds", 8, 8.0f, 0, 19, 16, {8, 16}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(comboSuccesses(k.n, k.window, k.lead, k.gap, k.hits, 0.05), k.successes);
  }
}

TEST(ComboCounter, EmptyCounterNeverDividesByZero) {
  // With n of 0, every hit reports success, so the extra contact in the gap is never made.
  EXPECT_EQ(comboSuccesses(0, 1.0f, 0, 2, 3, 0.05), (std::vector<int>{1, 2, 3}));
}

}  // namespace
