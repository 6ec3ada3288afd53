/*
 * Builds animator behaviour by composing delegates. Each combinator stores its inputs in a struct
 * made with createStruct and returns curry of a file-local function bound to that struct. Factory
 * combinators wait until they are called with an animator. At that point they build tables indexed
 * by animation index, with one slot per entry of timer.lengths, and return an updater over them.
 * Updaters take and return an int32 state. The per-animation, transition and event updaters read
 * timer.position.index to pick the current slot, and do nothing when that index is out of range.
 */
#include "qel/core/combinators.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "wux/video/armature.h"

namespace qel {

using wux::base::curry;
using Context = Animator::Context;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Spawner = Animator::Spawner;
using SpawnerFactory = Animator::SpawnerFactory;
using Event = Animator::Event;
using EventFactory = Animator::EventFactory;
using CollisionHandler = Animator::CollisionHandler;
using HandlerFactory = Animator::HandlerFactory;

// ---- pack ----

namespace {

// Holds the list that a curried function reads at every call.
template <class C>
struct Members {
  std::vector<C> list;
};

// Updaters with a state each; every state starts over when the owner's own
// state is 0 (the animator entered again). pack runs them all, updaters
// only the one of the current animation.
struct StatefulUpdaters {
  std::vector<Updater> updaters;
  // Runs parallel to updaters: states[i] is the last value updaters[i] returned.
  std::vector<int32_t> states;

  void assign(std::span<const Updater> list) {
    updaters.assign(list.begin(), list.end());
    states.assign(list.size(), 0);
  }
  void resetOn(int32_t ownerState) {
    if (ownerState == 0) std::fill(states.begin(), states.end(), 0);
  }
  void run(size_t i, Animator* a, Context* c) { states[i] = updaters[i](states[i], a, c); }
};

// Always returns 1, the same value idle returns for an empty pack.
int32_t runPacked(StatefulUpdaters* p, int32_t s, Animator* a, Context* c) {
  p->resetOn(s);
  for (size_t i = 0; i < p->updaters.size(); ++i) p->run(i, a, c);
  return 1;
}

int32_t idle(int32_t, Animator*, Context*) { return 1; }

// Spawners run in list order, and the result is nullptr whatever they do.
Animator* spawnAll(Members<Spawner>* m, Animator::Starter* s) {
  for (const auto& spawner : m->list) spawner(s);
  return nullptr;
}

void runAll(Members<Event>* m, Animator* a) {
  for (const auto& e : m->list) e(a);
}

template <class C>
std::shared_ptr<Members<C>> members(std::span<const C> xs) {
  return wux::base::createStruct<Members<C>>(
      [&](Members<C>* m) { m->list.assign(xs.begin(), xs.end()); });
}

// Binds every factory to the animator in order and packs what they make.
template <class C>
C bindAll(Members<Delegate<C(Animator*)>>* m, Animator* a) {
  std::vector<C> made;
  made.reserve(m->list.size());
  for (const auto& f : m->list) made.push_back(f(a));
  return pack(std::span<const C>(made));
}

template <class C>
Delegate<C(Animator*)> packFactories(std::span<const Delegate<C(Animator*)>> factories) {
  // A single factory comes back unchanged, with no wrapper.
  if (factories.size() == 1) return factories[0];
  return curry(&bindAll<C>, members(factories));
}

}  // namespace

Updater pack(std::span<const Updater> updaters) {
  if (updaters.size() == 1) return updaters[0];
  if (updaters.empty()) return curry(&idle);
  auto p =
      wux::base::createStruct<StatefulUpdaters>([&](StatefulUpdaters* r) { r->assign(updaters); });
  return curry(&runPacked, p);
}

UpdaterFactory pack(std::span<const UpdaterFactory> factories) {
  return packFactories<Updater>(factories);
}

Spawner pack(std::span<const Spawner> spawners) {
  if (spawners.size() == 1) return spawners[0];
  // A single spawner returns before this check, so a null one passes through unchanged.
  for (const auto& s : spawners)
    if (!s) throw std::invalid_argument("pack: a spawner is null");
  return curry(&spawnAll, members(spawners));
}

SpawnerFactory pack(std::span<const SpawnerFactory> factories) {
  return packFactories<Spawner>(factories);
}

Event pack(std::span<const Event> events) {
  // No events give runAll over an empty list, which does nothing.
  if (events.size() == 1) return events[0];
  return curry(&runAll, members(events));
}

EventFactory pack(std::span<const EventFactory> factories) {
  return packFactories<Event>(factories);
}

// ---- updaters ----

namespace {

int32_t runCurrent(StatefulUpdaters* r, int32_t s, Animator* a, Context* c) {
  r->resetOn(s);
  // An index outside the table runs nothing but still returns 1.
  int32_t i = a->timer.position.index;
  if (i >= 0 && size_t(i) < r->updaters.size()) r->run(size_t(i), a, c);
  return 1;
}

Updater bindUpdaters(Members<UpdaterSource>* m, Animator* a) {
  // There is one list per animation. A source named for walk and run calls its factory twice, once
  // per name, so each animation gets its own bound updater.
  std::vector<std::vector<Updater>> lists(a->timer.lengths.size());
  for (const auto& source : m->list) {
    for (const auto& name : source.names) {
      int32_t index = a->animationIndex(name);
      a->timer.position.index = index;  // factories may read it while they bind
      lists[size_t(index)].push_back(source.factory(a));
    }
  }
  std::vector<Updater> perAnimation;
  perAnimation.reserve(lists.size());
  // Empty lists become idle, and single lists keep their updater as is.
  for (const auto& list : lists) perAnimation.push_back(pack(std::span<const Updater>(list)));
  auto r = wux::base::createStruct<StatefulUpdaters>(
      [&](StatefulUpdaters* p) { p->assign(perAnimation); });
  return curry(&runCurrent, r);
}

Updater bindInterface(std::shared_ptr<IUpdater>& u, Animator* a) {
  // The updater calls execute on the object that initialize returned for this animator, not on the
  // shared source object.
  return curry(&IUpdater::execute, u->initialize(a));
}

}  // namespace

UpdaterSource updaterSource(std::vector<std::string> names, UpdaterFactory factory) {
  return UpdaterSource{std::move(names), std::move(factory)};
}

UpdaterSource updaterSource(std::vector<std::string> names, std::shared_ptr<IUpdater> updater) {
  return UpdaterSource{std::move(names), curry(&bindInterface, std::move(updater))};
}

UpdaterFactory updaters(std::vector<UpdaterSource> sources) {
  auto m = wux::base::createStruct<Members<UpdaterSource>>(
      [&](Members<UpdaterSource>* r) { r->list = std::move(sources); });
  return curry(&bindUpdaters, m);
}

// ---- transitions ----

namespace {

struct Transition {
  int32_t state = 0;
  Animator::Predicate predicate;
  Animator::Timer::Position target;
};

struct TransitionTable {
  std::vector<std::vector<Transition>> lists;
};

int32_t runTransitions(TransitionTable* t, int32_t, Animator* a, Context* c) {
  int32_t i = a->timer.position.index;
  if (i < 0 || size_t(i) >= t->lists.size()) return 0;
  for (auto& tr : t->lists[size_t(i)]) {
    // Each transition keeps its own predicate state, which is passed by pointer. Only the first
    // predicate that holds writes its target into the context.
    if (tr.predicate(&tr.state, a, c)) {
      c->position = tr.target;
      break;
    }
  }
  return 0;
}

Updater bindTransitions(Members<TransitionSource>* m, Animator* a) {
  auto t = wux::base::createStruct<TransitionTable>([&](TransitionTable* r) {
    r->lists.resize(a->timer.lengths.size());
    for (const auto& source : m->list) {
      Animator::Timer::Position target{a->animationIndex(source.to.name),
                                       double(source.to.frame) / 30.0};
      auto append = [&](int32_t index) {
        r->lists[size_t(index)].push_back(Transition{0, source.predicate, target});
      };
      // A source with no from list is added to every animation in timer.indices.
      if (source.from.empty()) {
        for (const auto& [name, index] : a->timer.indices) {
          (void)name;
          append(index);
        }
      } else {
        for (const auto& name : source.from) append(a->animationIndex(name));
      }
    }
  });
  return curry(&runTransitions, t);
}

}  // namespace

UpdaterFactory transitions(std::vector<TransitionSource> sources) {
  auto m = wux::base::createStruct<Members<TransitionSource>>(
      [&](Members<TransitionSource>* r) { r->list = std::move(sources); });
  return curry(&bindTransitions, m);
}

// ---- events ----

namespace {

struct BoundEvent {
  double time;
  Vector3 offset;
  Vector3 direction;
  Spawner spawner;
};

struct EventTable {
  std::vector<std::vector<BoundEvent>> lists;
};

int32_t runEvents(EventTable* t, int32_t s, Animator* a, Context*) {
  int32_t i = a->timer.position.index;
  if (i < 0 || size_t(i) >= t->lists.size()) return 0;
  const auto& list = t->lists[size_t(i)];
  // s counts the events already fired in this run of the animation. With event times 0.1 and 0.5,
  // position 0.3 fires the first and returns 1, and position 0.6 fires the second and returns 2. A
  // change or a wrap starts over at 0.
  if (a->timer.changed || a->timer.ended)
    s = 0;
  else if (s < 0 || size_t(s) > list.size())
    return 0;
  // Firing stops at the first event in list order whose time has not yet come.
  while (size_t(s) < list.size() && list[size_t(s)].time <= a->timer.position.time) {
    const BoundEvent& e = list[size_t(s)];
    a->execute(e.offset, e.direction, e.spawner);
    s += 1;
  }
  return s;
}

// Each binding fills a table of its own, so a factory bound to several
// animators never hands one animator's spawners to another.
Updater bindEvents(Members<EventSource>* m, Animator* a) {
  auto t = wux::base::createStruct<EventTable>([&](EventTable* r) {
    r->lists.resize(a->timer.lengths.size());
    for (const auto& source : m->list) {
      int32_t index = a->animationIndex(source.animation);
      double time = wux::video::f2t(float(source.frame));
      // Factories see the animation and time being bound. The timer is left at the last source's
      // position.
      a->timer.position = Animator::Timer::Position{index, time};
      r->lists[size_t(index)].push_back(
          BoundEvent{time, source.offset, source.direction, source.spawnerFactory(a)});
    }
  });
  return curry(&runEvents, t);
}

}  // namespace

UpdaterFactory events(std::vector<EventSource> sources) {
  auto m = wux::base::createStruct<Members<EventSource>>(
      [&](Members<EventSource>* r) { r->list = std::move(sources); });
  return curry(&bindEvents, m);
}

// ---- terminators ----

namespace {

int32_t terminateAfter(int32_t index, int32_t, Animator* a, Context* c) {
  // Reads the context's position, not the timer's. It terminates once that position is in the
  // named animation and at or past its length.
  if (c->position.index == index && c->position.time >= a->timer.length(index)) a->terminate();
  return 0;
}

Updater bindNamedTerminator(const std::string& name, Animator* a) {
  return curry(&terminateAfter, a->animationIndex(name));
}

int32_t terminateAtEnd(Spawner& follow, int32_t, Animator* a, Context* c) {
  int32_t i = a->timer.position.index;
  if (c->position.index == i && c->position.time >= a->timer.length(i)) {
    a->terminate();
    // The follow-up is spawned after termination, at zero offset and pointing along +y.
    if (follow) a->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), follow);
  }
  return 0;
}

Updater bindTerminator(SpawnerFactory& follow, Animator* a) {
  Spawner s;
  // The spawner is bound once per animator here, not at the end.
  if (follow) s = follow(a->parent ? a->parent : a);
  return curry(&terminateAtEnd, std::move(s));
}

}  // namespace

UpdaterFactory terminator(std::string name) { return curry(&bindNamedTerminator, std::move(name)); }

UpdaterFactory terminator(SpawnerFactory follow) {
  return curry(&bindTerminator, std::move(follow));
}

// ---- collision handlers ----

namespace {

void both(CollisionHandler& first, CollisionHandler& second, Animator* a,
          Animator::CollisionContext c) {
  first(a, c);
  second(a, c);
}

CollisionHandler bindBoth(HandlerFactory& first, HandlerFactory& second, Animator* a) {
  // Both factories are bound in order, first then second.
  CollisionHandler h1 = first(a);
  CollisionHandler h2 = second(a);
  return cons(std::move(h1), std::move(h2));
}

}  // namespace

CollisionHandler cons(CollisionHandler first, CollisionHandler second) {
  return curry(&both, std::move(first), std::move(second));
}

HandlerFactory cons(HandlerFactory first, HandlerFactory second) {
  return curry(&bindBoth, std::move(first), std::move(second));
}

// The online tasks updateAfterSend and remoteUpdate live with the state
// record they send and replay, in qel/remotestate.cpp.

}  // namespace qel
