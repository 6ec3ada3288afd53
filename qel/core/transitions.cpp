/*
 * Builds each predicate by binding one of the private functions below to its arguments through
 * curry. Predicates that remember something get a record from createStruct, filled by a lambda and
 * bound the same way. Every predicate is called with the transition's state, the animator and the
 * frame's context. The collision predicates read the animator's collision result and clear the
 * bits they accept, so they compete for a single hit. ComboCounter keeps its spacings in a ring
 * that judge fills at most once per animation pass.
 */
#include "qel/core/transitions.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/input.h"
#include "qel/core/random.h"

namespace qel {

using wux::base::createStruct;
using wux::base::curry;
using Context = Animator::Context;
using Result = CollisionResult;

namespace {

bool ends(int32_t*, Animator* a, Context* c) {
  return c->position.time >= a->timer.length(c->position.index);
}

bool movesFast(int32_t*, Animator* a, Context* c) {
  const double v = 0.2 * c->dt;
  // Comparing squared lengths avoids a root: at dt 1/30 the bound is 0.2/30 units, and its square
  // is about 4.4e-5.
  return a->squareDeltaPosition() >= v * v;
}

bool movesSlowly(int32_t*, Animator* a, Context* c) {
  const double v = 0.1 * c->dt;
  return a->squareDeltaPosition() <= v * v;
}

bool held(int32_t i, int32_t*, Animator* a, Context*) {
  // An animator with no input counts as not holding the button, so a released-button predicate is
  // true for it.
  return a->input != nullptr && a->input->buttons[i];
}
bool released(int32_t i, int32_t* s, Animator* a, Context* c) { return !held(i, s, a, c); }

int32_t checkedButton(int32_t i) {
  // This check runs when the predicate is made, so a bad index throws at build time and the calls
  // themselves never check it.
  if (i < 0 || i >= int32_t(Input::BUTTON_COUNT))
    throw std::invalid_argument("qel.transitions: no input button " + std::to_string(i));
  return i;
}

struct Elapsed {
  double limit = 0.0;
  double elapsed = 0.0;
};

bool countElapsed(Elapsed* e, int32_t*, Animator* a, Context* c) {
  // A changed animation zeroes the count without adding this call's dt. Because the comparison at
  // the end is strict, reaching the limit exactly is not enough.
  if (a->timer.changed)
    e->elapsed = 0.0;
  else
    e->elapsed += c->dt;
  return e->limit < e->elapsed;
}

bool after(double t, Predicate& p, int32_t* s, Animator* a, Context* c) {
  // The time test comes first and short-circuits, so before t neither p nor any bits it would
  // clear are touched.
  return c->position.time >= t && p(s, a, c);
}

bool firstTime(bool* armed, Predicate& p, int32_t* s, Animator* a, Context* c) {
  // The flag belongs to the caller. Once cleared, it stays cleared until the caller sets it again,
  // and p is not asked while it is clear.
  if (!*armed || !p(s, a, c)) return false;
  *armed = false;
  return true;
}

bool anyResult(int32_t*, Animator* a, Context*) {
  if (a->collision.result == Result::none) return false;
  a->collision.result = Result::none;
  return true;
}

bool terrainResult(int32_t*, Animator* a, Context*) {
  // A result from a missing or non-neutral other animator is left in place for other predicates.
  if (a->collision.result == Result::none || a->collision.other == nullptr ||
      a->collision.other->group != CollisionGroup::neutral)
    return false;
  a->collision.result = Result::none;
  return true;
}

// bit set and none of the blocking bits: clears the given bits.
bool resultBit(int32_t bit, int32_t blocking, int32_t clears, int32_t*, Animator* a, Context*) {
  const int32_t r = a->collision.result;
  // For isHit, a result holding both hit and knockedOut is refused and kept, so isKO still sees
  // it.
  if ((r & bit) == 0 || (r & blocking) != 0) return false;
  a->collision.result = r & ~clears;
  return true;
}

Predicate resultPredicate(int32_t bit, int32_t blocking, int32_t clears) {
  return curry(&resultBit, bit, blocking, clears);
}

bool comes(int32_t*, Animator* a, Context*) {
  Animator* other = a->collision.other;
  // The talk bit is consumed here, before the distance test; 2.25 is 1.5 squared.
  if ((a->collision.result & Result::talk) == 0 || other == nullptr) return false;
  a->collision.result &= ~Result::talk;
  const Vector3 d = other->position - a->position;
  return d.square() <= 2.25f;
}

bool away(int32_t*, Animator* a, Context*) {
  if ((a->collision.result & Result::talk) == 0) return true;
  a->collision.result &= ~Result::talk;
  return false;
}

bool parentIn(int32_t index, int32_t*, Animator* a, Context*) {
  return a->parent != nullptr && a->parent->timer.position.index == index;
}

struct Armor {
  int32_t armor = 0;
  int32_t counter = 1;
};

bool armored(Armor* r, int32_t*, Animator* a, Context*) {
  // With armor 100, max 1000 and counter 1, the bound is 900. A hit leaving 950 life is consumed
  // without a reaction. A hit leaving 880 reacts and moves the bound to 800.
  const int32_t result = a->collision.result;
  if ((result & Result::hit) == 0 || (result & Result::knockedOut) != 0) return false;
  a->collision.result = result & ~Result::hit;
  // Unsigned on purpose: once counter * armor passes max, every hit reacts.
  if (a->life.max - uint32_t(r->counter) * uint32_t(r->armor) >= a->life.value) {
    r->counter += 1;
    return true;
  }
  return false;
}

bool draw(uint32_t numerator, uint32_t denominator, int32_t*, Animator*, Context*) {
  // natural is given the denominator, and a draw below numerator fires the transition.
  return natural(denominator) < numerator;
}

bool withEvent(Animator::Event& e, Predicate& p, int32_t* s, Animator* a, Context* c) {
  if (!p(s, a, c)) return false;
  e(a);
  return true;
}

bool all(std::vector<Predicate>& ps, int32_t* s, Animator* a, Context* c) {
  for (const auto& p : ps)
    if (!p(s, a, c)) return false;
  return true;
}

}  // namespace

Predicate animationEnds() { return curry(&ends); }
Predicate moves() { return curry(&movesFast); }
Predicate stops() { return curry(&movesSlowly); }
Predicate isButtonPushed(int32_t i) { return curry(&held, checkedButton(i)); }
Predicate isButtonReleased(int32_t i) { return curry(&released, checkedButton(i)); }

Predicate elapses(double t) {
  // Each call makes a new record, so two elapses(t) predicates keep separate counts.
  return curry(&countElapsed, createStruct<Elapsed>([t](Elapsed* e) { e->limit = t; }));
}

Predicate elapses(double t, Predicate p) { return curry(&after, t, std::move(p)); }
Predicate once(bool* armed, Predicate p) { return curry(&firstTime, armed, std::move(p)); }
Predicate collides() { return curry(&anyResult); }
Predicate collidesWithTerrain() { return curry(&terrainResult); }
Predicate guards() { return resultPredicate(Result::guarded, Result::knockedOut, Result::guarded); }
Predicate isHit() { return resultPredicate(Result::hit, Result::knockedOut, Result::hit); }
Predicate isKO() {
  return resultPredicate(Result::knockedOut, Result::none,
                         Result::hit | Result::guarded | Result::knockedOut);
}
Predicate isPicked() { return resultPredicate(Result::picked, Result::none, Result::picked); }
Predicate playerComes() { return curry(&comes); }
Predicate playerAways() { return curry(&away); }

Predicate parentTranslates(Animator* a, std::string_view name) {
  return curry(&parentIn, a->animationIndex(name));
}

Predicate superArmor(int32_t armor) {
  return curry(&armored, createStruct<Armor>([armor](Armor* r) { r->armor = armor; }));
}

Predicate randomTransition(int32_t numerator, int32_t denominator) {
  return curry(&draw, uint32_t(numerator), uint32_t(denominator));
}

Predicate transitionEvent(Animator::Event e, Predicate p) {
  return curry(&withEvent, std::move(e), std::move(p));
}

Predicate andTransition(std::vector<Predicate> predicates) {
  return curry(&all, std::move(predicates));
}

// ---- ComboCounter ----

void ComboCounter::initialize(uint32_t n, float w) {
  // Spacings start at the window, so a fresh counter needs n counted hits before any sum can fall
  // below it.
  intervals.assign(n, w);
  window = w;
}

void ComboCounter::onHit(Animator*, Animator::CollisionContext) { hit = true; }

bool ComboCounter::judge(int32_t*, Animator* a, Context* c) {
  // When a pass ends or changes, an uncounted hit is dropped and counting is enabled again;
  // elapsed does not advance on that call.
  if (a->timer.changed || a->timer.ended) {
    hit = false;
    counted = false;
    return false;
  }
  // counted holds until the pass ends. So at most one hit per pass enters the ring, even while hit
  // stays set after a failed judgement.
  if (hit && !counted) {
    counted = true;
    // With n 0 the ring stays empty, the loop below never runs, and every counted hit is judged
    // true.
    if (!intervals.empty()) {
      intervals[nextIndex] = elapsed;
      nextIndex = uint32_t((nextIndex + 1) % intervals.size());
    }
    elapsed = 0.0f;
    double sum = 0.0;
    // Example with n 2 and a 1 s window: spacings 0.3 and 0.4 sum to 0.7 and fire, while 0.3 and
    // 0.8 reach 1.1 and do not.
    for (float spacing : intervals) {
      sum += spacing;
      if (sum >= window) return false;
    }
    hit = false;
    counted = false;
    // A success refills every spacing with the window, so the next combo again needs n fresh hits.
    for (float& spacing : intervals) spacing = window;
    nextIndex = 0;
    return true;
  }
  elapsed = float(elapsed + c->dt);
  return false;
}

}  // namespace qel
