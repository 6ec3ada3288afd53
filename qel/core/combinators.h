// qel.combinators: how an animator's behaviour is composed from small
// components: pass, pack, per-animation updaters, the transition state
// machine, timed events, terminators and chained collision handlers. Every
// combinator is bound once when an animator is built; the components it
// returns allocate nothing per frame.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "qel/core/animator.h"

namespace qel {

// A factory that ignores its animator and returns x.
template <class T>
Delegate<T(Animator*)> pass(T x) {
  return wux::base::curry([](T& kept, Animator*) -> T { return kept; }, std::move(x));
}

// pack: one component that runs several in order. Exactly one is returned
// unchanged; none gives a component that does nothing (an updater returning 1).
Animator::Updater pack(std::span<const Animator::Updater> updaters);
Animator::UpdaterFactory pack(std::span<const Animator::UpdaterFactory> factories);
Animator::Spawner pack(std::span<const Animator::Spawner> spawners);
Animator::SpawnerFactory pack(std::span<const Animator::SpawnerFactory> factories);
Animator::Event pack(std::span<const Animator::Event> events);
Animator::EventFactory pack(std::span<const Animator::EventFactory> factories);

template <class T, class... Ts>
requires(std::is_same_v<std::remove_cvref_t<T>, std::remove_cvref_t<Ts>>&&...) auto pack(
    T&& first, Ts&&... rest) {
  using C = std::remove_cvref_t<T>;
  const C list[] = {std::forward<T>(first), std::forward<Ts>(rest)...};
  return pack(std::span<const C>(list));
}

// Per-animation updaters: only the updaters listed for the current animation run.
struct UpdaterSource {
  std::vector<std::string> names;
  Animator::UpdaterFactory factory;
};

// An updater bound through an interface: initialize returns the object
// whose execute becomes the updater.
class IUpdater {
 public:
  virtual ~IUpdater() = default;
  virtual std::shared_ptr<IUpdater> initialize(Animator* a) = 0;
  virtual int32_t execute(int32_t state, Animator* a, Animator::Context* c) = 0;
};

UpdaterSource updaterSource(std::vector<std::string> names, Animator::UpdaterFactory factory);
UpdaterSource updaterSource(std::vector<std::string> names, std::shared_ptr<IUpdater> updater);
Animator::UpdaterFactory updaters(std::vector<UpdaterSource> sources);

// The animation state machine: per current animation, the first source
// whose predicate holds moves the animation to its target.
struct TransitionPosition {
  int32_t frame = 0;  // the target starts at frame / 30 seconds
  std::string name;
};
struct TransitionSource {
  std::vector<std::string> from;  // empty: every animation
  TransitionPosition to;
  Animator::Predicate predicate;
};
Animator::UpdaterFactory transitions(std::vector<TransitionSource> sources);

// Timed spawns: each source fires once per run of its animation, at its
// frame (counted from 1 at 30 per second), re-armed by a change or a wrap.
struct EventSource {
  std::string animation;
  double frame = 1.0;
  Vector3 offset{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 1.0f, 0.0f};
  Animator::SpawnerFactory spawnerFactory;
};
Animator::UpdaterFactory events(std::vector<EventSource> sources);

// Terminates once the named animation reaches its length.
Animator::UpdaterFactory terminator(std::string name);
// Terminates once the current animation reaches its length (unless a
// transition changed it this frame) and spawns the follow-up with the
// spawner bound to the parent, or to the animator itself without one.
Animator::UpdaterFactory terminator(Animator::SpawnerFactory follow);

// Calls the first handler, then the second.
Animator::CollisionHandler cons(Animator::CollisionHandler first,
                                Animator::CollisionHandler second);
Animator::HandlerFactory cons(Animator::HandlerFactory first, Animator::HandlerFactory second);

}  // namespace qel
