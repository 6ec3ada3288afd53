// qel.transitions: the predicates from which builders write animation state
// machines (TransitionSource of qel.animator), and ComboCounter, a hit
// counter with a time window for combo finishers.
// Each function returns a new predicate; one that needs memory keeps it in a
// heap record bound into the predicate, so every transition sharing that
// predicate shares its memory. Predicates that test collision result bits
// (CollisionResult) clear what they consume, so one hit causes one reaction. Predicates never
// allocate when called; none of them uses the transition's own int32 state.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/combinators.h"

namespace qel {

using Predicate = Animator::Predicate;

// The context's time has reached the length of the context's animation.
Predicate animationEnds();
// Horizontal speed since the last frame at least 0.2 units per second.
Predicate moves();
// Horizontal speed at most 0.1 units per second.
Predicate stops();
// Button i (an Input::Button) of the animator's input is held; i outside 0..3 throws
// std::invalid_argument when the predicate is made.
Predicate isButtonPushed(int32_t i);
Predicate isButtonReleased(int32_t i);
// Counts each call's dt, restarting when the animation changes (not when it
// loops); true once the count exceeds t.
Predicate elapses(double t);
// The context's time has reached t and then p holds; p is not asked before t.
Predicate elapses(double t, Predicate p);
// *armed is set and p holds; *armed is cleared when it fires.
Predicate once(bool* armed, Predicate p);
// Any result bit; clears them all.
Predicate collides();
// Any result bit while the other animator is in the neutral group; clears them all.
Predicate collidesWithTerrain();
// Guarded and not knocked out; clears the guard bit.
Predicate guards();
// Hit and not knocked out; clears the hit bit.
Predicate isHit();
// Knocked out; clears the hit, guard and knock-out bits.
Predicate isKO();
// Picked; clears the pick bit.
Predicate isPicked();
// A talk contact whose other animator stands within 1.5 units; the talk bit
// is cleared whenever it is met with an other animator, also when too far.
Predicate playerComes();
// No talk contact; a talk bit is cleared and gives false.
Predicate playerAways();
// The parent's current animation is name, as indexed in a's table (looked
// up now; a missing name throws NoSuchAnimation).
Predicate parentTranslates(Animator* a, std::string_view name);
// Reacts to the first hit that takes life armor below full, then 2 * armor
// below, and so on; every hit bit is consumed, knock-outs are left to isKO.
Predicate superArmor(int32_t armor);
// True with probability numerator / denominator.
Predicate randomTransition(int32_t numerator, int32_t denominator);
// p, and when it holds e runs with the animator.
Predicate transitionEvent(Animator::Event e, Predicate p);
// Every predicate in order, stopping at the first false one; true when empty.
Predicate andTransition(std::vector<Predicate> predicates);
inline Predicate andTransition(std::initializer_list<Predicate> predicates) {
  return andTransition(std::vector<Predicate>(predicates));
}

// Counts hits, one per animation pass; judge is true on the hit that
// completes n hits whose n spacings sum to less than the window, and then
// starts over. The builder owns the record and binds onHit into a collision
// handler and judge as a predicate (curry(&ComboCounter::judge, counter)).
struct ComboCounter {
  std::vector<float> intervals;  // the last n spacings between counted hits
  float window = 0.0f;
  float elapsed = 0.0f;  // seconds since the last counted hit
  bool hit = false;      // set by the collision handler
  bool counted = false;  // the hit of this animation pass is counted
  uint32_t nextIndex = 0;

  // n spacings, all full.
  void initialize(uint32_t n, float window);
  void onHit(Animator* a, Animator::CollisionContext c);
  bool judge(int32_t* state, Animator* a, Animator::Context* c);
};

}  // namespace qel
