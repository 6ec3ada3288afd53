/*
 * Builds and runs animators, the scene-owned objects that play named animations on a timer and
 * drive updaters, a renderer, spawned children and physics tests. create binds the factories to a
 * new animator, and that binding must give the timer its animations. enter starts an animator and
 * schedules its task; update then advances the timer through the packed updater each frame, and
 * finishFrame makes it leave once it or its parent is terminated. The updaters, transitions,
 * events and terminator factories build tables indexed by animation index at bind time.
 */
#include "qel/animator.h"

#include <cmath>
#include <utility>

#include "wux/physics/collisionobject.h"
#include "wux/physics/convexresult.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armature.h"

namespace qel {

using wux::system::curry;
using wux::system::Scene;
using wux::system::Task;
using Context = Animator::Context;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Spawner = Animator::Spawner;
using SpawnerFactory = Animator::SpawnerFactory;
using Event = Animator::Event;
using EventFactory = Animator::EventFactory;
using CollisionHandler = Animator::CollisionHandler;
using HandlerFactory = Animator::HandlerFactory;

namespace {

// The message lists the known names right after the exclamation mark, each followed by a space,
// for example "run: no such animation!idle walk ".
[[noreturn]] void noSuchAnimation(const Animator& a, std::string_view name) {
  throw NoSuchAnimation(std::string(name) + ": no such animation!" + a.animationNames());
}

}  // namespace

void nosetMotion(Animator*) {}

// Moves a freeze time toward zero by dt from either sign and stops at zero instead of crossing it:
// 0.05 with dt 0.016 gives 0.034, and -0.01 with dt 0.016 gives 0.
float countDownFreeze(float freeze, double dt) {
  const double f = freeze;
  if (f < 0.0) return f < -dt ? float(f + dt) : 0.0f;
  if (f > 0.0) return dt < f ? float(f - dt) : 0.0f;
  return 0.0f;
}

AnimatorRegistry& animatorRegistry(Scene& scene) {
  return *wux::system::SceneUnique<AnimatorRegistry, "animators">::get(scene);
}

// ---- Timer ----

int32_t Animator::Timer::add(std::string_view name, double length) {
  // Adding a known name only replaces its length and keeps its index. A new name gets the current
  // count as its index, so indices stay dense from 0 and can index tables sized by lengths.size().
  auto it = indices.find(name);
  if (it != indices.end()) {
    lengths[size_t(it->second)] = length;
    return it->second;
  }
  auto index = int32_t(lengths.size());
  indices.emplace(std::string(name), index);
  lengths.push_back(length);
  return index;
}

int32_t Animator::Timer::indexOf(std::string_view name) const {
  auto it = indices.find(name);
  return it == indices.end() ? -1 : it->second;
}

double Animator::Timer::length(int32_t index) const {
  // An unknown index gives NaN, and every comparison with NaN is false.
  if (index < 0 || size_t(index) >= lengths.size()) return std::numeric_limits<double>::quiet_NaN();
  return lengths[size_t(index)];
}

void Animator::Timer::update(Position p) {
  // p is the proposed position. Within one animation, reaching the length ends the animation and
  // wraps the time: length 2.0 and time 2.5 give 0.5, with ended true and changed false. Otherwise
  // changed marks a time that went backwards, and a move to another index is always a change and
  // never an end.
  if (p.index == position.index) {
    double len = length(p.index);
    ended = len <= p.time;  // false when either is NaN
    if (ended) {
      p.time = len > 0.0 ? std::fmod(p.time, len) : 0.0;
      changed = false;
    } else {
      changed = p.time < position.time;
    }
  } else {
    changed = true;
    ended = false;
  }
  position = p;
}

double Animator::Timer::progress() const {
  // Returns zero for a non-positive or NaN time. Otherwise it returns the fraction of the current
  // animation played, which is NaN when the index is unknown.
  if (!(position.time > 0.0)) return 0.0;
  return position.time / length(position.index);
}

bool Animator::Collision::BlackList::has(Animator* a) {
  // Records a and reports whether it was seen before. Once four entries are held, every animator
  // counts as seen until the list is cleared.
  if (count >= 4) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (entries[i] == a) return true;
  entries[count++] = a;
  return false;
}

// ---- Creation ----

Animator* Animator::create(Scene& scene, Input* input, Animator* parent,
                           std::string_view startAnimation, UpdaterFactory rendererFactory,
                           std::span<const UpdaterFactory> updaterFactories) {
  // Registered before anything binds: a factory that fails half-way may
  // already have handed the animator to others (sync, pools), so it must
  // stay valid until the scene goes.
  auto& registry = animatorRegistry(scene).animators;
  registry.push_back(std::make_unique<Animator>());
  Animator* a = registry.back().get();
  a->parent = parent;
  a->scene = &scene;
  a->input = input;
  a->motionSetter = curry(&nosetMotion);
  a->startAnimation = std::string(startAnimation);
  a->renderer = rendererFactory(a);
  // Null factories are dropped; the rest are packed into one factory and bound to a in order.
  std::vector<UpdaterFactory> factories;
  for (const auto& f : updaterFactories)
    if (f) factories.push_back(f);
  a->updater = pack(std::span<const UpdaterFactory>(factories))(a);
  // At this point the bound factories must have added at least one animation; if they added none,
  // the error lists no names, unlike the error from animationIndex.
  if (a->timer.indices.empty()) throw NoSuchAnimation(a->startAnimation + ": no such animation!");
  if (a->timer.indexOf(a->startAnimation) < 0) a->startAnimation = a->timer.indices.begin()->first;
  return a;
}

// ---- Life cycle ----

bool Animator::isFree() const {
  // An animator is free when it is unused and its parent is absent or in use, so a child whose
  // parent is idle is never free.
  if (useCount > 0) return false;
  return parent == nullptr || !parent->isFree();
}

void Animator::start() {
  velocity = Vector3(0.0f, 0.0f, 0.0f);
  scale = Vector3(1.0f, 1.0f, 1.0f);
  // create guarantees that startAnimation is a known name. Setting changed makes the first frame
  // treat the timer as newly switched, which resets the event tables.
  timer.position = Timer::Position{timer.indexOf(startAnimation), 0.0};
  timer.changed = true;
  previousPosition = position;
  collision.freeze = 0.0f;
  collision.blackList.clear();
  collision.result = 0;
  rendererState = 0;
  updaterState = 0;
  // The use counts rise before the enter events run, so when a synced child restarts from those
  // events it sees its parent in use and therefore counts itself as free.
  useCount += 1;
  if (parent) parent->useCount += 1;
  terminated = false;
  // Indexed: an enter event may add further enter events.
  for (size_t i = 0; i < enterEvents.size(); ++i) enterEvents[i](this);
}

Task& Animator::task() {
  // Send takes precedence over receive. Each task delegate is built on first use, and the same
  // cached task is returned by every later call.
  if (remote && remote->send) {
    if (!sendTask_) sendTask_ = curry(&Animator::updateAfterSend, this);
    return sendTask_;
  }
  if (remote && remote->receive) {
    if (!remoteTask_) remoteTask_ = curry(&Animator::remoteUpdate, this);
    int32_t ko = timer.indexOf("ko");
    if (ko >= 0) remote->koIndex = ko;
    return remoteTask_;
  }
  if (!updateTask_) updateTask_ = curry(&Animator::update, this);
  return updateTask_;
}

Animator* Animator::enter(Starter* s) {
  // Entering a busy animator does nothing but still returns it, so the caller cannot tell the
  // difference from the result; restart reports this case as false.
  if (!isFree()) return this;
  orientation = s->orientation;
  position = s->position;
  group = s->group;
  start();
  Task& t = task();
  // The task goes into the second task list or the main one, depending on secondList, at this
  // animator's priority.
  if (secondList)
    scene->secondTasks.add(t, priority);
  else
    scene->tasks.add(t, priority);
  return this;
}

Animator* Animator::enter(const Vector3& p) {
  Starter s;
  s.position = p;
  return enter(&s);
}

Animator* Animator::enterWithAnimator(Animator* a) {
  Starter s;
  s.position = a->position;
  s.orientation = a->orientation;
  s.group = a->group;
  return enter(&s);
}

bool Animator::restart() {
  if (!isFree()) return false;
  Starter s;
  s.position = position;
  s.orientation = orientation;
  s.group = group;
  enter(&s);
  return true;
}

void Animator::leave() {
  // Leave events run before the counts drop. The counts stop at zero, so an extra leave cannot
  // make them negative.
  for (size_t i = 0; i < leaveEvents.size(); ++i) leaveEvents[i](this);
  if (useCount > 0) useCount -= 1;
  if (parent && parent->useCount > 0) parent->useCount -= 1;
}

int32_t Animator::update(int32_t) {
  const double dt = scene->gameLoop->deltaTime();
  // The context proposes the current time plus dt. Updaters may rewrite context.position, and
  // timer.update then applies whatever they left.
  Context context{dt, {timer.position.index, timer.position.time + dt}};
  if (collision.freeze == 0.0f) {
    updaterState = updater(updaterState, this, &context);
    timer.update(context.position);
    previousPosition = position;
  } else {
    // While frozen, the updaters, the timer and previousPosition all stand still, but finishFrame
    // still runs, so the animator keeps rendering and can still leave.
    collision.freeze = countDownFreeze(collision.freeze, dt);
  }
  return finishFrame(&context);
}

int32_t Animator::finishFrame(Context* context) {
  // When the parent is terminated, terminate is called on this animator too; it then leaves and -1
  // is returned. Otherwise the motion setter runs before the renderer and 1 is returned.
  if (terminated || (parent && parent->terminated)) {
    terminate();
    leave();
    return -1;
  }
  motionSetter(this);
  rendererState = renderer(rendererState, this, context);
  return 1;
}

void Animator::addEvent(Event onEnter, Event onLeave) {
  // Only the enter event is required, so the enter and leave lists need not line up by position.
  if (!onEnter) throw std::invalid_argument("Animator::addEvent: the enter event is null");
  enterEvents.push_back(std::move(onEnter));
  if (onLeave) leaveEvents.push_back(std::move(onLeave));
}

void Animator::sync(Animator* p) {
  parent = p;
  // Each time p enters, this child restarts at its own current position, orientation and group.
  p->addEvent(curry([](Animator* child, Animator*) { child->restart(); }, this), nullptr);
}

wux::physics::World* Animator::world() {
  // There is one World per scene, stored under "world" and created on first use; if the key exists
  // but findUnique gives null, that is treated as a type clash.
  if (scene->hasUnique("world")) {
    auto w = scene->findUnique<wux::physics::World>("world");
    if (!w) throw std::logic_error("scene unique \"world\" holds another type");
    return w.get();
  }
  auto w = std::make_shared<wux::physics::World>();
  scene->setUnique<wux::physics::World>("world", w);
  return w.get();
}

wux::physics::CollisionObjectContainer Animator::collisionContainer() {
  return wux::physics::CollisionObjectContainer{std::make_shared<AnimatorCollisionContainer>(this),
                                                0};
}

double Animator::squareDeltaPosition() const {
  float dx = position.x - previousPosition.x;
  float dy = position.y - previousPosition.y;
  return double(dx * dx + dy * dy);
}

std::string Animator::animationNames() const {
  std::string names;
  for (const auto& [name, index] : timer.indices) {
    names += name;
    names += ' ';
  }
  return names;
}

int32_t Animator::animationIndex(std::string_view name) const {
  int32_t i = timer.indexOf(name);
  if (i < 0) noSuchAnimation(*this, name);
  return i;
}

// ---- Pools ----

namespace {

// A pool never shrinks: it keeps every animator it has created and reuses the first free one in
// creation order.
struct Pool {
  Animator::Create create;
  std::vector<Animator*> animators;
};

Animator* spawnFromPool(Pool* pool, Animator::Starter* s) {
  for (Animator* a : pool->animators)
    if (a->isFree()) return a->enter(s);
  Animator* a = pool->create();
  pool->animators.push_back(a);
  return a->enter(s);
}

}  // namespace

Spawner pool(Animator::Create create) {
  auto p = wux::system::createStruct<Pool>([&](Pool* r) { r->create = std::move(create); });
  return curry(&spawnFromPool, p);
}

// ---- Spawning and physics tests ----

Animator* Animator::execute(const Vector3& offset, const Vector3& direction, const Spawner& s) {
  // offset and direction are given in the animator's local frame. Both are turned into world
  // space, the offset is added to the position, and the child faces the turned direction in the
  // same group. The result is whatever the spawner returns, which is null for packed spawners.
  Starter starter;
  orientation.toWorld(offset, starter.position);
  starter.position += position;
  Vector3 facing;
  orientation.toWorld(direction, facing);
  starter.orientation.lookat(facing);
  starter.group = group;
  return s(&starter);
}

namespace {

uint16_t testMask(uint16_t group, bool touchNeutral) {
  // The mask covers every group bit except this animator's own bits and, unless touchNeutral is
  // set, bit 0: group 0x0004 without touchNeutral gives ~0x0005, which is 0xFFFA.
  return uint16_t(~(group | (touchNeutral ? 0u : 1u)));
}

struct SweepTester {
  Animator* animator;
  std::shared_ptr<wux::physics::Shape> shape;
  std::unique_ptr<wux::physics::ConvexResult> result;
  bool touchNeutral;
};

void sweep(SweepTester* t, Vector3 from, Vector3 to) {
  Animator* a = t->animator;
  a->world()->convexSweepTest(*t->shape, from, to, a->group, testMask(a->group, t->touchNeutral),
                              *t->result);
}

struct ContactTester {
  Animator* animator;
  std::unique_ptr<wux::physics::CollisionObject> object;
  std::unique_ptr<wux::physics::ContactTestCallback> callback;
  bool touchNeutral;
  uint16_t mask;  // fixed at creation for the offset form
};

void contactAt(ContactTester* t, const Vector3& p, uint16_t mask) {
  Animator* a = t->animator;
  t->object->setPosition(p);
  a->world()->contactTest(*t->object, a->group, mask, *t->callback);
}

void contact(ContactTester* t) {
  // This form recomputes the mask from the current group on every call, while contactOffset uses
  // the mask fixed at creation, so a later group change affects only this form.
  contactAt(t, t->animator->position, testMask(t->animator->group, t->touchNeutral));
}

void contactOffset(ContactTester* t, Vector3 offset) {
  Animator* a = t->animator;
  Vector3 p;
  a->orientation.toWorld(offset, p);
  p += a->position;
  contactAt(t, p, t->mask);
}

std::shared_ptr<ContactTester> makeContactTester(Animator* a,
                                                 std::shared_ptr<wux::physics::Shape> shape,
                                                 bool touchNeutral) {
  return wux::system::createStruct<ContactTester>([&](ContactTester* t) {
    t->animator = a;
    t->object = std::make_unique<wux::physics::CollisionObject>(
        std::move(shape), a->collisionContainer(), Vector3(0.0f, 0.0f, 0.0f));
    t->callback = std::make_unique<wux::physics::ContactTestCallback>();
    t->touchNeutral = touchNeutral;
    t->mask = testMask(a->group, touchNeutral);
  });
}

}  // namespace

Delegate<void(Vector3, Vector3)> Animator::tester(std::shared_ptr<wux::physics::Shape> shape,
                                                  bool touchNeutral) {
  auto t = wux::system::createStruct<SweepTester>([&](SweepTester* r) {
    r->animator = this;
    r->shape = std::move(shape);
    r->result = std::make_unique<wux::physics::ConvexResult>(collisionContainer());
    r->touchNeutral = touchNeutral;
  });
  return curry(&sweep, t);
}

Delegate<void()> Animator::contactTester(std::shared_ptr<wux::physics::Shape> shape,
                                         bool touchNeutral) {
  return curry(&contact, makeContactTester(this, std::move(shape), touchNeutral));
}

Delegate<void(Vector3)> Animator::contactTesterOffset(std::shared_ptr<wux::physics::Shape> shape,
                                                      bool touchNeutral) {
  return curry(&contactOffset, makeContactTester(this, std::move(shape), touchNeutral));
}

// ---- pack ----

namespace {

template <class C>
struct Members {
  std::vector<C> list;
};

struct PackedUpdaters {
  std::vector<Updater> list;
  std::vector<int32_t> states;
};

int32_t runPacked(PackedUpdaters* p, int32_t s, Animator* a, Context* c) {
  // A state of 0 means a fresh start, as set by Animator::start, and resets every inner state;
  // returning 1 keeps later calls from resetting again.
  if (s == 0)
    for (auto& state : p->states) state = 0;
  for (size_t i = 0; i < p->list.size(); ++i) p->states[i] = p->list[i](p->states[i], a, c);
  return 1;
}

int32_t idle(int32_t, Animator*, Context*) { return 1; }

Animator* spawnAll(Members<Spawner>* m, Animator::Starter* s) {
  for (const auto& spawner : m->list) spawner(s);
  return nullptr;
}

void runAll(Members<Event>* m, Animator* a) {
  for (const auto& e : m->list) e(a);
}

template <class C>
std::shared_ptr<Members<C>> members(std::span<const C> xs) {
  return wux::system::createStruct<Members<C>>(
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
  // A single factory is returned as it is. For any other count, including zero, the result binds
  // each factory to the animator and packs what they make.
  if (factories.size() == 1) return factories[0];
  return curry(&bindAll<C>, members(factories));
}

}  // namespace

Updater pack(std::span<const Updater> updaters) {
  // A single updater is returned unwrapped and so uses the caller's state directly; several
  // updaters each get their own state slot.
  if (updaters.size() == 1) return updaters[0];
  if (updaters.empty()) return curry(&idle);
  auto p = wux::system::createStruct<PackedUpdaters>([&](PackedUpdaters* r) {
    r->list.assign(updaters.begin(), updaters.end());
    r->states.assign(updaters.size(), 0);
  });
  return curry(&runPacked, p);
}

UpdaterFactory pack(std::span<const UpdaterFactory> factories) {
  return packFactories<Updater>(factories);
}

Spawner pack(std::span<const Spawner> spawners) {
  if (spawners.size() == 1) return spawners[0];
  for (const auto& s : spawners)
    if (!s) throw std::invalid_argument("pack: a spawner is null");
  return curry(&spawnAll, members(spawners));
}

SpawnerFactory pack(std::span<const SpawnerFactory> factories) {
  return packFactories<Spawner>(factories);
}

Event pack(std::span<const Event> events) {
  if (events.size() == 1) return events[0];
  return curry(&runAll, members(events));
}

EventFactory pack(std::span<const EventFactory> factories) {
  return packFactories<Event>(factories);
}

// ---- updaters ----

namespace {

struct PerAnimation {
  std::vector<Updater> updaters;
  std::vector<int32_t> states;
};

int32_t runCurrent(PerAnimation* r, int32_t s, Animator* a, Context* c) {
  // Only the current animation's updater runs. Switching animations leaves the other states as
  // they were, and only a state of 0 resets them.
  if (s == 0)
    for (auto& state : r->states) state = 0;
  int32_t i = a->timer.position.index;
  if (i >= 0 && size_t(i) < r->updaters.size())
    r->states[size_t(i)] = r->updaters[size_t(i)](r->states[size_t(i)], a, c);
  return 1;
}

Updater bindUpdaters(Members<UpdaterSource>* m, Animator* a) {
  // The tables are sized by the animations known at bind time, so factories that add animations
  // must bind before this one; an unknown name throws NoSuchAnimation.
  std::vector<std::vector<Updater>> lists(a->timer.lengths.size());
  for (const auto& source : m->list) {
    // A source that names several animations calls its factory once per name, so each animation
    // gets its own updater; an animation with no updater gets the idle one from pack.
    for (const auto& name : source.names) {
      int32_t index = a->animationIndex(name);
      a->timer.position.index = index;  // factories may read it while they bind
      lists[size_t(index)].push_back(source.factory(a));
    }
  }
  auto r = wux::system::createStruct<PerAnimation>([&](PerAnimation* p) {
    for (const auto& list : lists) p->updaters.push_back(pack(std::span<const Updater>(list)));
    p->states.assign(lists.size(), 0);
  });
  return curry(&runCurrent, r);
}

Updater bindInterface(std::shared_ptr<IUpdater>& u, Animator* a) {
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
  auto m = wux::system::createStruct<Members<UpdaterSource>>(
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
  // The first matching transition in source order wins and overwrites the proposed position, which
  // timer.update then applies. The incoming state is ignored and 0 is always returned.
  if (i < 0 || size_t(i) >= t->lists.size()) return 0;
  for (auto& tr : t->lists[size_t(i)]) {
    if (tr.predicate(&tr.state, a, c)) {
      c->position = tr.target;
      break;
    }
  }
  return 0;
}

Updater bindTransitions(Members<TransitionSource>* m, Animator* a) {
  auto t = wux::system::createStruct<TransitionTable>([&](TransitionTable* r) {
    r->lists.resize(a->timer.lengths.size());
    for (const auto& source : m->list) {
      Animator::Timer::Position target{a->animationIndex(source.to.name),
                                       double(source.to.frame) / 30.0};
      auto append = [&](int32_t index) {
        r->lists[size_t(index)].push_back(Transition{0, source.predicate, target});
      };
      // An empty from list applies the transition to every animation known at bind time, and each
      // animation gets its own copy with its own state.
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
  auto m = wux::system::createStruct<Members<TransitionSource>>(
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
  // s is the index of the next event to fire in the current animation's list. A switched or
  // wrapped timer starts again from 0, and an out-of-range state returns 0 and fires nothing.
  if (a->timer.changed || a->timer.ended)
    s = 0;
  else if (s < 0 || size_t(s) > list.size())
    return 0;
  // Every event whose time has been reached fires, and the walk stops at the first later one, so
  // the list must be in time order. With events at 0.1 and 0.3 and a time of 0.35, both fire and 2
  // is returned.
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
  auto t = wux::system::createStruct<EventTable>([&](EventTable* r) {
    r->lists.resize(a->timer.lengths.size());
    for (const auto& source : m->list) {
      int32_t index = a->animationIndex(source.animation);
      double time = wux::video::f2t(float(source.frame));
      // The timer is set to each event's animation and time while that event's spawner factory
      // binds.
      a->timer.position = Animator::Timer::Position{index, time};
      r->lists[size_t(index)].push_back(
          BoundEvent{time, source.offset, source.direction, source.spawnerFactory(a)});
    }
  });
  return curry(&runEvents, t);
}

}  // namespace

UpdaterFactory events(std::vector<EventSource> sources) {
  auto m = wux::system::createStruct<Members<EventSource>>(
      [&](Members<EventSource>* r) { r->list = std::move(sources); });
  return curry(&bindEvents, m);
}

// ---- terminators ----

namespace {

int32_t terminateAfter(int32_t index, int32_t, Animator* a, Context* c) {
  // This checks the proposed position before the timer wraps it, so it fires on the frame the
  // named animation reaches its length.
  if (c->position.index == index && c->position.time >= a->timer.length(index)) a->terminate();
  return 0;
}

Updater bindNamedTerminator(const std::string& name, Animator* a) {
  return curry(&terminateAfter, a->animationIndex(name));
}

int32_t terminateAtEnd(Spawner& follow, int32_t, Animator* a, Context* c) {
  int32_t i = a->timer.position.index;
  // Ends whatever animation was current before this frame, unless an earlier updater moved the
  // proposed position to another animation. The follow spawner then fires at the animator's
  // position, facing its local +y.
  if (c->position.index == i && c->position.time >= a->timer.length(i)) {
    a->terminate();
    if (follow) a->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), follow);
  }
  return 0;
}

Updater bindTerminator(SpawnerFactory& follow, Animator* a) {
  Spawner s;
  // The follow spawner is bound to the parent when there is one, and to the animator itself
  // otherwise.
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
