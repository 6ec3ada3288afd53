/*
 * Builds, enters and runs animators. create registers a new animator in its scene's registry and
 * binds its update task, then build runs the renderer factory and the packed non-null updater
 * factories. build then requires a non-empty animation table in the timer. enter copies a
 * Starter's pose, start resets the per-entry state and runs the enter events, and the animator's
 * task joins the scene's first or second task list. Each frame, update lets the updater move the
 * timer unless hit-stop holds it, then finishFrame either leaves or sets motion and renders.
 * useCount, raised on the parent too, decides isFree.
 */
#include "qel/core/animator.h"
#include "qel/core/combinators.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "qel/core/scenekeys.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/convexresult.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armature.h"

namespace qel {

using wux::base::curry;
using wux::base::Task;
using wux::system::Scene;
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

[[noreturn]] void noSuchAnimation(const Animator& a, std::string_view name) {
  // The message ends with every known name, so a bad name shows what the table offers.
  throw NoSuchAnimation(std::string(name) + ": no such animation!" + a.animationNames());
}

}  // namespace

void nosetMotion(Animator*) {}

float countDownFreeze(float freeze, double dt) {
  const double f = freeze;
  // Negative freeze counts up: -0.05 with dt 0.016 gives -0.034, and -0.01 gives 0. NaN fails both
  // tests and gives 0.
  if (f < 0.0) return f < -dt ? float(f + dt) : 0.0f;
  // Positive freeze counts down: 0.5 with dt 0.016 gives 0.484.
  if (f > 0.0) return dt < f ? float(f - dt) : 0.0f;
  return 0.0f;
}

AnimatorRegistry& animatorRegistry(Scene& scene) {
  return *wux::system::SceneUnique<AnimatorRegistry, scenekey::ANIMATORS>::get(scene);
}

// ---- Timer ----

int32_t Animator::Timer::add(std::string_view name, double length) {
  auto it = indices.find(name);
  // A repeated name keeps its index, so indices stay dense from 0 and match lengths.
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
  // Covers the -1 that indexOf returns for an unknown name.
  if (index < 0 || size_t(index) >= lengths.size()) return std::numeric_limits<double>::quiet_NaN();
  return lengths[size_t(index)];
}

void Animator::Timer::update(Position p) {
  // Same animation: it ends once the time reaches the length. Another index is always a change
  // that has not ended, and its time is kept as given.
  if (p.index == position.index) {
    double len = length(p.index);
    ended = len <= p.time;  // false when either is NaN
    if (ended) {
      // Wraps into the clip: length 1.0 at time 2.3 resumes at 0.3. A zero length resets to 0
      // instead of calling fmod by zero.
      p.time = len > 0.0 ? std::fmod(p.time, len) : 0.0;
      changed = false;
    } else {
      // True only when the updater moved the time backwards within the same clip.
      changed = p.time < position.time;
    }
  } else {
    changed = true;
    ended = false;
  }
  position = p;
}

double Animator::Timer::progress() const {
  // A zero (or unknown) length gives 0, not a division by zero.
  const double l = length(position.index);
  // The negated tests send a NaN time, before the first start, or a NaN length to 0.
  if (!(position.time > 0.0) || !(l > 0.0)) return 0.0;
  return position.time / l;
}

bool Animator::Collision::BlackList::has(Animator* a) {
  // Below four entries, a new victim is appended and reports false, so only its first hit counts.
  if (count >= 4) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (entries[i] == a) return true;
  entries[count++] = a;
  return false;
}

// ---- Creation ----

namespace {
// Room in a scene's task list beyond one task per animator: the scene's own
// tasks (physics, cameras, the fighters, the damage viewer, messages).
constexpr uint32_t SCENE_TASKS = 16;
}  // namespace

Animator* Animator::create(Scene& scene, Input* input, Animator* parent,
                           std::string_view startAnimation, UpdaterFactory rendererFactory,
                           std::span<const UpdaterFactory> updaterFactories) {
  // Registered before anything binds: a factory that fails half-way may
  // already have handed the animator to others (sync, pools), so it must
  // stay valid until the scene goes.
  auto& registry = animatorRegistry(scene).animators;
  // Elements in a deque stay put on push_back, so the returned pointer stays valid as more
  // animators are made.
  registry.push_back(std::make_unique<Animator>());
  Animator* a = registry.back().get();
  // Entering allocates nothing: the update task is bound now, and the task
  // list has room for every animator of the scene (each holds at most one
  // task there) besides the scene's own few.
  a->updateTask_ = curry(&Animator::update, a);
  // The fifth animator reserves 5 + 16 = 21 slots. The reserve grows with each create.
  scene.tasks.reserve(uint32_t(registry.size()) + SCENE_TASKS);
  a->scene = &scene;
  a->build(input, parent, startAnimation, std::move(rendererFactory), updaterFactories);
  return a;
}

void Animator::remake(Input* in, Animator* p, std::string_view startName,
                      UpdaterFactory rendererFactory,
                      std::span<const UpdaterFactory> updaterFactories) {
  // Destroying an animator in use would drop components that running tasks still call.
  if (useCount > 0) throw std::logic_error("Animator::remake: the animator is in use");
  // The scene and the bound update task stay; the record starts anew.
  Scene* s = scene;
  // The task is bound to this address, which construct_at reuses, so keeping it keeps entering
  // free of allocation.
  Task task = std::move(updateTask_);
  // Runs every member's destructor, dropping the old components and events, before the fields
  // return to their defaults.
  std::destroy_at(this);
  std::construct_at(this);
  updateTask_ = std::move(task);
  scene = s;
  build(in, p, startName, std::move(rendererFactory), updaterFactories);
}

void Animator::build(Input* in, Animator* p, std::string_view startName,
                     UpdaterFactory rendererFactory,
                     std::span<const UpdaterFactory> updaterFactories) {
  parent = p;
  input = in;
  // Components may replace this no-op motion setter.
  motionSetter = curry(&nosetMotion);
  startAnimation = std::string(startName);
  renderer = rendererFactory(this);
  // Null factories are dropped so that pack sees only real ones.
  std::vector<UpdaterFactory> factories;
  for (const auto& f : updaterFactories)
    if (f) factories.push_back(f);
  updater = pack(std::span<const UpdaterFactory>(factories))(this);
  if (timer.indices.empty()) throw NoSuchAnimation(startAnimation + ": no such animation!");
  // std::map orders names by byte, so the fallback is the smallest name.
  if (timer.indexOf(startAnimation) < 0) startAnimation = timer.indices.begin()->first;
}

// ---- Life cycle ----

bool Animator::isFree() const {
  if (useCount > 0) return false;
  // A child is free only while its parent is in use. With the parent idle, parent->isFree() is
  // true and the child stays out.
  return parent == nullptr || !parent->isFree();
}

void Animator::start() {
  velocity = Vector3(0.0f, 0.0f, 0.0f);
  scale = Vector3(1.0f, 1.0f, 1.0f);
  // Time starts at 0 on the start animation. changed tells updaters that a new clip began.
  timer.position = Timer::Position{timer.indexOf(startAnimation), 0.0};
  timer.changed = true;
  // Makes squareDeltaPosition read 0 on the first frame.
  previousPosition = position;
  collision.freeze = 0.0f;
  collision.blackList.clear();
  collision.result = 0;
  rendererState = 0;
  updaterState = 0;
  useCount += 1;
  // The count is raised before the enter events run, so a synced child sees its parent in use and
  // can restart.
  if (parent) parent->useCount += 1;
  terminated = false;
  // Indexed: an enter event may add further enter events.
  for (size_t i = 0; i < enterEvents.size(); ++i) enterEvents[i](this);
}

Task& Animator::task() {
  // A sender takes precedence over a receiver. Both tasks are bound on first entry and reused
  // afterwards.
  if (remote && remote->send) {
    if (!sendTask_) sendTask_ = curry(&Animator::updateAfterSend, this);
    return sendTask_;
  }
  if (remote && remote->receive) {
    if (!remoteTask_) remoteTask_ = curry(&Animator::remoteUpdate, this);
    int32_t ko = timer.indexOf("ko");
    // koIndex is left as it was when the table has no "ko".
    if (ko >= 0) remote->koIndex = ko;
    return remoteTask_;
  }
  if (!updateTask_) updateTask_ = curry(&Animator::update, this);
  return updateTask_;
}

Animator* Animator::enter(Starter* s) {
  // A busy animator is returned unchanged, so callers cannot tell whether it entered. restart
  // reports this through its bool.
  if (!isFree()) return this;
  orientation = s->orientation;
  position = s->position;
  group = s->group;
  start();
  Task& t = task();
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
  for (size_t i = 0; i < leaveEvents.size(); ++i) leaveEvents[i](this);
  // Guarded, so a leave without a matching start never drives the counts negative.
  if (useCount > 0) useCount -= 1;
  if (parent && parent->useCount > 0) parent->useCount -= 1;
}

int32_t Animator::update(int32_t) {
  const double dt = scene->gameLoop->deltaTime();
  // The proposed new time is the current one plus dt: 0.5 with dt 0.016 becomes 0.516. Updaters
  // may change it before the timer takes it.
  Context context{dt, {timer.position.index, timer.position.time + dt}};
  // During hit-stop, the updater, the timer and previousPosition all stand still while freeze
  // counts toward 0. The renderer still runs.
  if (collision.freeze == 0.0f) {
    updaterState = updater(updaterState, this, &context);
    timer.update(context.position);
    // Taken after the updater and before finishFrame's motion setter.
    previousPosition = position;
  } else {
    collision.freeze = countDownFreeze(collision.freeze, dt);
  }
  return finishFrame(&context);
}

int32_t Animator::finishFrame(Context* context) {
  // A terminated parent ends its children at their next update as well.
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
  if (!onEnter) throw std::invalid_argument("Animator::addEvent: the enter event is null");
  enterEvents.push_back(std::move(onEnter));
  if (onLeave) leaveEvents.push_back(std::move(onLeave));
}

void Animator::sync(Animator* p) {
  parent = p;
  // The lambda binds this as the child. The parent's start passes itself as the ignored second
  // argument.
  p->addEvent(curry([](Animator* child, Animator*) { child->restart(); }, this), nullptr);
}

wux::physics::World* Animator::world() {
  return wux::system::SceneUnique<wux::physics::World, scenekey::WORLD>::get(*scene);
}

wux::physics::CollisionObjectContainer Animator::collisionContainer() {
  // Each call makes a new container that names this animator.
  return wux::physics::CollisionObjectContainer{std::make_shared<AnimatorCollisionContainer>(this),
                                                0};
}

double Animator::squareDeltaPosition() const {
  // Only x and y count, squared in float before widening.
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
  // noSuchAnimation never returns, so i is valid below.
  if (i < 0) noSuchAnimation(*this, name);
  return i;
}

}  // namespace qel
