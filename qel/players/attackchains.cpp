/*
 * Builds the transition table that carries a player fighter from standing and running through each
 * weapon's attack chains. playerEntries picks the stand, run, left and right animations from the
 * weapon type, and some item keys override them. attackChains appends rows in a fixed order
 * through two local lambdas. The plain one adds a row as given. The framed one also delays the
 * row's predicate by a frame count and, when asked, records that frame in a ChainLink. Small
 * predicate helpers wrap the core combinators, and orAlways lets an unset record predicate pass.
 */
#include "qel/players/attackchains.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "qel/core/input.h"
#include "qel/core/units.h"

namespace qel {

// Example: type 4 with key "deathscythe" gives pair 2, so the fighter stands in "stand_scythe" and
// runs in "run_scythe", and the key then swaps the entries to "scythe_l0" and "scythe_r". Other
// keys keep pair 0 or 1.
PlayerEntries playerEntries(int32_t type, std::string_view key) {
  // Index 8 of the motion arrays is the empty ring entry, so the check stops at 7 and every array
  // access below stays in range.
  if (type < 0 || type > 7)
    throw std::invalid_argument("playerEntries: weapon type " + std::to_string(type) +
                                " is not a weapon");
  PlayerEntries e;
  size_t pair = 0;
  // Only type 4 leaves the plain stand pair: pair 1 in general and pair 2 for "deathscythe".
  if (type == 4) pair = key == "deathscythe" ? 2 : 1;
  e.stand = STAND_ANIMATIONS[2 * pair];
  e.run = STAND_ANIMATIONS[2 * pair + 1];
  e.left = ATTACK_MOTION[size_t(type)];
  e.right = SUB_MOTION[size_t(type)];
  // The key overrides are tested whatever the type is. "gersk" replaces only the right entry and
  // keeps the left one its type gives.
  if (key == "deathscythe") {
    e.left = "scythe_l0";
    e.right = "scythe_r";
  } else if (key == "udrel") {
    e.left = "udrel_l0";
    e.right = "udrel_r";
  } else if (key == "gersk") {
    e.right = "dokan";
  } else if (key == "sotobaff") {
    e.left = "kaopan";
    e.right = "shotsotoba0";
  }
  return e;
}

namespace {

using Names = std::vector<std::string>;

Predicate held(int32_t b) { return isButtonPushed(b); }
Predicate up(int32_t b) { return isButtonReleased(b); }
// Turns a frame count into time with f2t and hands it to elapses together with the condition, so
// that f stays the frame number a ChainLink records.
Predicate after(double f, Predicate c) { return elapses(f2t(f), std::move(c)); }
// Checks no button: it only waits t through elapses.
Predicate heldFor(double t) { return elapses(t); }
Predicate both(Predicate a, Predicate b) { return andTransition({std::move(a), std::move(b)}); }
Predicate always() {
  return Predicate([](int32_t*, Animator*, Animator::Context*) { return true; });
}
// An empty record predicate is treated as one that always holds, as the source's fields promise.
Predicate orAlways(const Predicate& p) { return p ? p : always(); }

// Holds unless the animation this frame ends in is the named one: the
// knock-out reaction runs before the table and sets that position, so a
// fighter knocked out in this very frame keeps its "ko".
struct Outside {
  std::string name;
  int32_t index = -2;  // looked up at the first call
};
// The -2 index marks a name not yet looked up. It is resolved through the animator's timer on the
// first call and cached for later frames.
bool outside(Outside* o, int32_t*, Animator* a, Animator::Context* c) {
  if (o->index == -2) o->index = a->timer.indexOf(o->name);
  return c->position.index != o->index;
}
Predicate outsideOf(std::string name) {
  // The shared record lives as long as the curried predicate that holds it, so the cached index
  // survives between frames.
  auto o = std::make_shared<Outside>();
  o->name = std::move(name);
  return wux::base::curry(&outside, o);
}

// A vector copy of the six stand and run names, so a row can leave any of them.
const Names ALL_STANDS(STAND_ANIMATIONS.begin(), STAND_ANIMATIONS.end());

// Animations that return to the weapon's stand when they end, through the row near the end of
// attackChains.
const Names END_LIST = {"strike0",
                        "strike1",
                        "strike2",
                        "counter0",
                        "counter1",
                        "twinblade_l0",
                        "twinblade_l1",
                        "twinblade_l2",
                        "twinblade_l3",
                        "twinblade_l4",
                        "twinblade_l5",
                        "twinblade_r2",
                        "fostrabellin",
                        "four_of_a_kind",
                        "shot",
                        "chargeshot2",
                        "volmitar_l",
                        "volmitar_r",
                        "greatsword_l",
                        "greatsword_l1",
                        "greatsword_r1",
                        "scythe_l0",
                        "scythe_l1",
                        "scythe_r",
                        "dagger_l",
                        "dagger_l1",
                        "dagger_r",
                        "dagger_r1",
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
                        "killerdagger_l0",
                        "killerdagger_l1",
                        "killerdagger_l2",
                        "killerdagger_r0",
                        "kaopan",
                        "shotsotoba2",
                        "knockback",
                        "avoid"};

}  // namespace

std::vector<TransitionSource> attackChains(const AttackChainSource& s,
                                           std::vector<ChainLink>* links) {
  std::vector<TransitionSource> t;
  // Capacity for the largest table, so appending rows rarely reallocates.
  t.reserve(80);
  auto row = [&t](Names from, const std::string& to, int32_t start, Predicate p) {
    t.push_back(TransitionSource{std::move(from), TransitionPosition{start, to}, std::move(p)});
  };
  // A row that holds from a frame of the animations it leaves on.
  auto link = [&](Names from, const std::string& to, int32_t start, int32_t frame, Predicate p) {
    // The ChainLink copies from before the row takes it by move, which is why this push has to
    // come first.
    if (links != nullptr) links->push_back({from, to, double(frame)});
    row(std::move(from), to, start, after(frame, std::move(p)));
  };
  const PlayerEntries& e = s.entries;
  // A sotobaff fighter's rows are added ahead of everything else, so they win over any shared row
  // for the same animation.
  const bool sotobaff = s.key == "sotobaff";
  const bool killerDagger = s.daggerFree && s.daggerCross;
  const int32_t avoid = Input::evade, left = Input::attack, right = Input::special;

  if (sotobaff) {
    link({"kaopan"}, "avoid", -2, 10, held(avoid));
    link({"kaopan"}, "shotsotoba0", 6, 27, both(held(right), orAlways(s.sotobaLevel)));
    row({"shotsotoba0"}, "shotsotoba1", 0, animationEnds());
    row({"shotsotoba1"}, "shotsotoba2", 0, up(right));
  }
  row({e.stand}, e.run, -8, moves());
  row({e.run}, e.stand, -8, stops());
  // Each of these Predicates is true only when it is set. The killer-dagger rows are added ahead
  // of the plain left rows, so "killerdagger_l0" is taken whenever daggerFree holds, and e.left
  // only when it does not.
  if (killerDagger) {
    row(ALL_STANDS, "killerdagger_l0", -4, both(held(left), s.daggerFree));
    row(ALL_STANDS, e.left, -4, held(left));
    link({"avoid"}, "killerdagger_l0", -4, 10, both(held(left), s.daggerFree));
    link({"avoid"}, e.left, -4, 10, held(left));
    // Placed before the dagger_l → dagger_l1 link at the same frame 6, so daggerCross wins when
    // both hold.
    link({"dagger_l", "dagger_l1"}, "killerdagger_r0", -4, 6, s.daggerCross);
    row({"killerdagger_r0"}, "killerdagger_r1", -2, animationEnds());
    row({"killerdagger_r1"}, "stand", -4, heldFor(3.0));
  } else {
    row(ALL_STANDS, e.left, -4, held(left));
    link({"avoid"}, e.left, -4, 10, held(left));
  }
  // Builds a new predicate on each call because every row takes its own copy by move. A sotobaff
  // fighter's right entry also runs the reset predicate.
  auto rightCondition = [&]() {
    return sotobaff ? both(held(right), orAlways(s.sotobaReset)) : held(right);
  };
  row(ALL_STANDS, e.right, -4, rightCondition());
  link({"avoid"}, e.right, -4, 10, rightCondition());
  link({"strike0"}, "strike1", -4, 5, held(left));
  link({"strike1"}, "strike2", -4, 5, held(left));
  link({"twinblade_l0"}, "twinblade_l1", -4, 4, held(left));
  link({"twinblade_l1"}, "twinblade_l2", -4, 4, held(left));
  link({"twinblade_l2"}, "twinblade_l3", -4, 4, held(left));
  link({"twinblade_l3"}, "twinblade_l4", -4, 4, held(left));
  link({"twinblade_l4"}, "twinblade_l5", -8, 4, held(left));
  row({"counter0"}, "counter1", -4, guards());
  row(ALL_STANDS, "avoid", -2, held(avoid));
  // Added after the strike0 → strike1 link, so at frame 5 a held left button wins over a held
  // right one.
  link({"strike0", "strike1", "strike2"}, "counter0", -4, 5, held(right));
  row({"twinblade_r0"}, "twinblade_r1", -2, animationEnds());
  row({"twinblade_r1"}, "twinblade_r2", -4, heldFor(3.0));
  link({"strike0", "strike1", "strike2", "counter1"}, "avoid", -2, 5, held(avoid));
  link({"twinblade_l0", "twinblade_l1", "twinblade_l2", "twinblade_l3", "twinblade_l4"}, "avoid",
       -2, 4, held(avoid));
  link({"twinblade_l5"}, "avoid", -2, 12, held(avoid));
  // These two rows together mean "after 2 s or on release of right": whichever holds first moves
  // the fighter on.
  row({"greatsword_r"}, "greatsword_r1", -4, heldFor(2.0));
  row({"greatsword_r"}, "greatsword_r1", -4, up(right));
  link({"greatsword_l", "greatsword_l1", "greatsword_r1"}, "avoid", -2, 24, held(avoid));
  link({"greatsword_l", "greatsword_r1"}, "greatsword_l1", -8, 24, held(left));
  link({"scythe_l0"}, "scythe_l1", -2, 20, held(left));
  link({"scythe_l0"}, "avoid", -2, 20, held(avoid));
  link({"scythe_l1"}, "avoid", -2, 20, held(avoid));
  link({"scythe_l0"}, "scythe_r", -4, 20, held(right));
  link({"scythe_l1"}, "scythe_r", -4, 20, held(right));
  link({"scythe_r"}, "scythe_l0", -4, 24, held(left));
  link({"scythe_r"}, "avoid", -2, 24, held(avoid));
  link({"dagger_l"}, "dagger_l1", -4, 6, held(left));
  link({"dagger_l1"}, "dagger_l", -4, 6, held(left));
  link({"dagger_l", "dagger_l1"}, "avoid", -2, 6, held(avoid));
  link({"dagger_r"}, "dagger_r1", -4, 4, held(right));
  link({"dagger_r1"}, "dagger_r", -4, 4, held(right));
  link({"doll_r"}, "doll_r1", -4, 3, held(right));
  // A self-loop that starts at position 0: holding right keeps restarting "doll_r1" every 8
  // frames.
  link({"doll_r1"}, "doll_r1", 0, 8, held(right));
  link({"onehandsword_l0"}, "avoid", -2, 4, held(avoid));
  link({"onehandsword_l0"}, "onehandsword_l1", -4, 4, held(left));
  link({"onehandsword_l1"}, "avoid", -2, 11, held(avoid));
  link({"onehandsword_l1"}, "onehandsword_l2", -4, 11, held(left));
  link({"onehandsword_l2"}, "avoid", -2, 11, held(avoid));
  link({"onehandsword_l2"}, "onehandsword_l3", -4, 11, held(left));
  link({"onehandsword_l3"}, "avoid", -2, 25, held(avoid));
  link({"onehandsword_r"}, "avoid", -2, 51, held(avoid));
  link({"udrel_l0"}, "avoid", -2, 4, held(avoid));
  link({"udrel_l0"}, "udrel_l1", -2, 4, held(left));
  link({"udrel_l1"}, "avoid", -2, 24, held(avoid));
  link({"udrel_l1"}, "udrel_l2", -2, 24, held(left));
  link({"udrel_l2"}, "avoid", -2, 64, held(avoid));
  link({"killerdagger_l0"}, "killerdagger_l1", -4, 4, held(left));
  link({"killerdagger_l0"}, "avoid", -4, 4, held(avoid));
  link({"killerdagger_l1"}, "killerdagger_l2", -4, 13, held(left));
  link({"killerdagger_l1"}, "avoid", -4, 13, held(avoid));
  link({"killerdagger_l2"}, "avoid", -2, 24, held(avoid));
  if (s.key == "gersk")
    link({"onehandsword_l3"}, "four_of_a_kind", -8, 20, both(held(left), guards()));
  // Added after the chain links, so for these animations every earlier link row is tried before
  // the return to stand.
  row(END_LIST, e.stand, -8, animationEnds());
  link({"shot"}, "chargeshot0", -4, 18, held(right));
  row({"chargeshot0"}, "chargeshot1", -1, animationEnds());
  row({"chargeshot1"}, "chargeshot2", -1, up(right));
  row({"doll_l"}, "doll_l1", 0, up(left));
  // Only a type-3 "tirmo" fighter with a combo judge gets this row. outsideOf("ko") keeps a
  // fighter knocked out in this frame from being pulled into "fostrabellin".
  if (s.type == 3 && s.key == "tirmo" && s.combo)
    row({}, "fostrabellin", -4, both(outsideOf("ko"), s.combo));
  return t;
}

}  // namespace qel
