// qel.pool: pools made at their size. A pool (`pool` in animator.h) makes a
// new animator whenever a spawn finds none of its own free, which allocates
// inside a frame. Every starter makes the animators of its pool when it is
// bound to its owner instead (boundPool), as many as its firings can keep
// in use at once, so that no attack, shot or effect allocates when it first
// plays; the pool still grows past that size if it ever must. An owner
// built while its scene runs (a fighter rebuilt for new equipment) binds
// its pools under FillLater: they are made over the next frames, within a
// time budget each, to the same sizes. Pools and their animators belong to
// the scene and are never freed one by one. Main thread only.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "qel/core/animator.h"

namespace qel {

// A pool holding the animators already made (by create, not entered),
// reused oldest first; it grows with create like any other pool.
Animator::Spawner pool(std::vector<Animator*> made, Animator::Create create);

// How long a pooled animator lives once entered: the length of the
// animation it starts in (its terminator ends it there).
double lifeOf(const Animator& pooled);

// How many firings of one binding can have their animators alive at once,
// for animators that live `life` seconds. A timed event binds its spawner
// while the owner's timer stands at the event (combinators.h) and fires
// again at the soonest the event's time after its animation starts again;
// a binding made elsewhere, or by an event at an animation's start, counts
// one firing.
size_t firingsAlive(const Animator& owner, double life);

// The pool of a spawner being bound to owner, holding from the start
// perFiring animators for each of firingsAlive(owner, life) firings (or the
// repeats of one firing alive at once, if more), times the scale of the
// binding (ManyAtOnce). Without a life (NaN) the pooled animators live
// lifeOf the first one made.
Animator::Spawner boundPool(Animator& owner, Animator::Create create, size_t perFiring = 1,
                            double life = std::numeric_limits<double>::quiet_NaN());

// The pool that every owner of the owner's scene binding the same key
// shares (an effect that looks and sounds alike whoever shows it): made with
// the first binding's create, then grown at each binding to what the
// owner's bindings of the key hold together (each boundPool's count), so
// that it holds what the busiest owner keeps alive at once rather than the
// sum for all owners. Owners land their blows at different moments; the
// pool still grows in the rare fight where several land their busiest at
// once. The key names what
// the animators look like and who makes them: one create per key.
Animator::Spawner scenePool(Animator& owner, const std::string& key,
                            Animator::Create create, size_t perFiring = 1,
                            double life = std::numeric_limits<double>::quiet_NaN());

// While one lives, the pools bound on the main thread hold `times` as many
// animators (scopes multiply): a strike binds its collision handler in one,
// as one blow may land on several victims at once. With a rate, each firing
// repeats that many times a second, so that a pooled animator living `life`
// seconds has ceil(rate × life) of one firing alive at once (a striker
// that hits each victim again and again). The animators the pools make
// meanwhile bind their own pools at scale 1 and without a rate.
class ManyAtOnce {
 public:
  explicit ManyAtOnce(size_t times, double ratePerSecond = 0.0);
  ~ManyAtOnce();
  // The pools bound in this scope show what one blow lands (the effects
  // of a collision handler): their owner's firings do not multiply them.
  void perBlow();
  ManyAtOnce(const ManyAtOnce&) = delete;
  ManyAtOnce& operator=(const ManyAtOnce&) = delete;

 private:
  size_t previousScale_;
  double previousRate_;
  bool previousPerBlow_;
};

// While one lives, the pools bound in the scene (and those their animators
// bind as they are made) make their animators later instead of at once:
// from the next frame on, oldest binding first, for up to FILL_SECONDS a
// frame (at least one animator), to the sizes they would have had. A spawn
// before then makes what it needs, as any pool does. Scopes nest; the
// innermost scene counts.
class FillLater {
 public:
  explicit FillLater(wux::system::Scene& scene);
  ~FillLater();
  FillLater(const FillLater&) = delete;
  FillLater& operator=(const FillLater&) = delete;

 private:
  void* previous_;
};

// What filling the waiting pools spends at most in one frame, beyond one
// animator.
inline constexpr double FILL_SECONDS = 0.0015;

// The scene's bindings whose pools are still waiting to be filled.
size_t poolsWaiting(const wux::system::Scene& scene);

// A spawner bound once for several timed rows of one owner (each row fires
// it once per run of its animation), and what readies its pools for a
// further row: every pool the binding made (not those its animators bind)
// makes the animators of one more firing.
struct SharedBinding {
  Animator::Spawner spawner;
  Delegate<void()> addFiring;
};
SharedBinding bindForRows(const Animator::SpawnerFactory& factory, Animator* owner);

}  // namespace qel
