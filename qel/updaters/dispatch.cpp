/*
 * Dispatching and synchronising components. Each create checks its parameters, binds any inner
 * updaters once and returns update curried on the shared record. UpdaterDispatcher picks an item
 * by animation time. AttackCenterChanger runs its inner updater from a shifted position. The two
 * synchronisers end the animator when another animator leaves the listed animations.
 * BallTrajectoryUpdater fills a fixed-size point buffer that restarts on each enter event.
 */
#include "qel/updaters/dispatch.h"

#include <stdexcept>

namespace qel {

using wux::base::curry;
using Context = Animator::Context;
using Updater = Animator::Updater;

// ---- dispatcher ----

void UpdaterDispatcher::Item::set(double e, Animator::UpdaterFactory f) {
  end = e;
  factory = std::move(f);
}

int32_t UpdaterDispatcher::Item::donothing(int32_t, Animator*, Context*) { return 0; }

Updater UpdaterDispatcher::create(Animator* a, const std::shared_ptr<UpdaterDispatcher>& self) {
  if (items.empty()) throw std::invalid_argument("UpdaterDispatcher: no items!");
  // A null factory gets donothing, so update can call every item without a check.
  for (Item& item : items)
    item.updater = item.factory ? item.factory(a) : Updater(curry(&Item::donothing));
  return curry(&UpdaterDispatcher::update, self);
}

int32_t UpdaterDispatcher::update(int32_t state, Animator* a, Context* c) {
  const double t = a->timer.position.time;
  // create rejects an empty list, so last cannot wrap around. Example: with ends 0.5, 1.0 and 9, a
  // time of 0.7 runs item 1, and a time of 1.2 runs item 2 whatever its end is.
  const size_t last = items.size() - 1;
  for (size_t i = 0; i < last; ++i)
    if (items[i].end > t) return items[i].updater(state, a, c);
  return items[last].updater(state, a, c);
}

// ---- attack centre ----

Updater AttackCenterChanger::create(Animator* a, const std::shared_ptr<AttackCenterChanger>& self) {
  if (!factory) throw std::invalid_argument("AttackCenterChanger: no updater factory!");
  updater = factory(a);
  return curry(&AttackCenterChanger::update, self);
}

int32_t AttackCenterChanger::update(int32_t state, Animator* a, Context* c) {
  const Vector3 saved = a->position;
  Vector3 moved;
  // The offset is in the animator's own frame, so toWorld turns it into a world displacement.
  a->orientation.toWorld(offset, moved);
  a->position = saved + moved;
  const int32_t r = updater(state, a, c);
  // Restoring the position keeps the offset from adding up over frames and keeps the move
  // invisible outside the inner updater.
  a->position = saved;
  return r;
}

// ---- animation synchronisers ----

Updater AnimationSynchronizer::create(Animator*,
                                      const std::shared_ptr<AnimationSynchronizer>& self) {
  if (target == nullptr) throw std::invalid_argument("AnimationSynchronizer: no target!");
  // Clearing keeps a second create on the same record from duplicating the indices.
  indices.clear();
  for (const std::string& name : animations) indices.push_back(target->animationIndex(name));
  return curry(&AnimationSynchronizer::update, self);
}

int32_t AnimationSynchronizer::update(int32_t, Animator* a, Context*) {
  const int32_t playing = target->timer.position.index;
  // Any match keeps the animator alive; an empty name list ends it on its first frame.
  for (int32_t i : indices)
    if (i == playing) return 0;
  a->terminate();
  return 0;
}

Updater AnimationTimeSynchronizer::create(Animator* a,
                                          const std::shared_ptr<AnimationTimeSynchronizer>& self) {
  if (a->parent == nullptr) throw std::invalid_argument("AnimationTimeSynchronizer: no parent!");
  // The index is looked up once, here, and update only compares it.
  index = a->parent->animationIndex(animation);
  return curry(&AnimationTimeSynchronizer::update, self);
}

int32_t AnimationTimeSynchronizer::update(int32_t, Animator* a, Context* c) {
  const Animator* parent = a->parent;
  if (parent == nullptr) return 0;
  if (parent->timer.position.index == index)
    c->position.time = parent->timer.position.time;
  else
    a->terminate();
  return 0;
}

// ---- trajectory ----

Updater BallTrajectoryUpdater::create(Animator* a,
                                      const std::shared_ptr<BallTrajectoryUpdater>& self) {
  if (trajectory == nullptr || trajectory->points.empty())
    throw std::invalid_argument("BallTrajectoryUpdater: no points!");
  // The enter event resets count, so the trail starts over each time the animation is entered.
  a->addEvent(curry(&BallTrajectoryUpdater::onEnter, self), nullptr);
  return curry(&BallTrajectoryUpdater::update, self);
}

void BallTrajectoryUpdater::onEnter(Animator*) { trajectory->count = 0; }

int32_t BallTrajectoryUpdater::update(int32_t, Animator* a, Context*) {
  auto& points = trajectory->points;
  if (trajectory->count < points.size()) {
    points[trajectory->count] = a->position;
    trajectory->count += 1;
  } else {
    // Once full, the buffer shifts down. Example with three points: A, B, C becomes B, C, D.
    for (size_t i = 0; i + 1 < points.size(); ++i) points[i] = points[i + 1];
    points.back() = a->position;
  }
  return 0;
}

}  // namespace qel
