/*
 * Builds the strike and dagger starters. At each binding, bindStrike copies the source into a new
 * striker source and makes the collision handler. It returns a pool whose strikers all share that
 * source and handler. The dagger starters share one DaggerState: bindTurningPoints fills its
 * slots, each spawn places a point at the cursor, and throwAll walks the slots, setting
 * state->current before each bullet enters.
 */
#include "qel/starters/strikes.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/pool.h"

namespace qel {

using wux::base::curry;

namespace {

Animator* nothing(Animator::Starter*) { return nullptr; }

// Used for a null dagger state; its spawner enters nothing and returns null.
SpawnerFactory doesNothing() { return pass(Spawner(curry(&nothing))); }

Spawner bindStrike(StrikeEventSource* event, StrikerMaker createStriker, Animator* owner) {
  // Checked again at binding, because the source is read through a pointer and this binding sees
  // it as it is now.
  if (!event->handlerFactory)
    throw std::invalid_argument("strike: the source has no handler factory");
  auto source = wux::base::createStruct<StrikerSource>([&](StrikerSource* s) {
    s->radius = event->radius;
    // The striker follows the animation the owner's timer is on at binding, not the one it is on
    // at spawn.
    s->animationIndex = owner->timer.position.index;
    s->start = double(event->start);
    s->end = double(event->end);
    s->damage = event->damage;
    s->owner = owner;
    s->attack = event->attack;
    s->segment = event->segment;
    s->sampler = event->sampler;
    s->hitRate = event->hitRate;
    s->enter = event->enter;
  });
  Animator::CollisionHandler handler;
  {
    // A striker lands a blow on as many victims as its black list holds,
    // and one at each repeat when it hits again, each showing an effect.
    ManyAtOnce blows(sizeof(Animator::Collision::BlackList::entries) / sizeof(Animator*),
                     double(event->hitRate));
    handler = event->handlerFactory(owner);
  }
  // The pool's maker keeps the source alive for every striker. A striker
  // lives through the strike's window.
  const double life = double(event->end) - double(event->start);
  return boundPool(*owner,
                   curry([](StrikerMaker& make, std::shared_ptr<StrikerSource>& s,
                            Animator::CollisionHandler& h) { return make(s.get(), h); },
                         std::move(createStriker), std::move(source), std::move(handler)),
                   1, life);
}

Animator* placePoint(DaggerState* state, Animator::Starter* s) {
  // The caller's starter is overwritten, so the point lands at the cursor whatever pose the event
  // gave.
  s->position = state->owner->input->cursor;
  state->addPoint(s);
  return nullptr;
}

Spawner bindTurningPoints(DaggerState* state, AnimatorMaker make, Animator* owner) {
  if (owner->input == nullptr)
    throw std::invalid_argument("addDaggerTurningPoint: the owner has no input");
  state->owner = owner;
  // Only empty slots are filled, so binding the same state again keeps the points already made.
  // The state's owner is always the latest binding's.
  for (Animator*& p : state->points)
    if (p == nullptr) p = make(owner);
  return curry(&placePoint, state);
}

struct Throw {
  DaggerState* state = nullptr;
  Spawner bullets;
};

Animator* throwAll(Throw* t, Animator::Starter* s) {
  DaggerState* state = t->state;
  // Example: with points in slots 0 and 2, bullets enter at current 0 and 2, and the last spawn
  // below runs with current equal to POINTS.
  state->current = 0;
  for (uint32_t i = 0; i < DaggerState::POINTS; ++i) {
    // A bullet reads the current point as it enters.
    if (state->currentPoint() != nullptr) t->bullets(s);
    state->current += 1;
  }
  return t->bullets(s);
}

Spawner bindThrow(DaggerState* state, DaggerBulletMaker make, Animator* owner) {
  if (owner->input == nullptr) throw std::invalid_argument("throwDagger: the owner has no input");
  state->owner = owner;
  auto t = wux::base::createStruct<Throw>([&](Throw* r) {
    r->state = state;
    // With one maker, this pool's spawner returns the entered bullet, which throwAll hands back.
    r->bullets = startFromPool({AnimatorMaker(curry(std::move(make), state))})(owner);
  });
  return curry(&throwAll, t);
}

}  // namespace

SpawnerFactory strike(StrikeEventSource* source, StrikerMaker createStriker) {
  if (source == nullptr) throw std::invalid_argument("strike: no strike source");
  if (!createStriker) throw std::invalid_argument("strike: no striker maker");
  if (!source->handlerFactory)
    throw std::invalid_argument("strike: the source has no handler factory");
  return curry(&bindStrike, source, std::move(createStriker));
}

SpawnerFactory addDaggerTurningPoint(DaggerState* state, AnimatorMaker createDaggerTurningPoint) {
  if (state == nullptr) return doesNothing();
  if (!createDaggerTurningPoint)
    throw std::invalid_argument("addDaggerTurningPoint: no turning point maker");
  return curry(&bindTurningPoints, state, std::move(createDaggerTurningPoint));
}

SpawnerFactory throwDagger(DaggerState* state, DaggerBulletMaker createDaggerBullet) {
  if (state == nullptr) return doesNothing();
  if (!createDaggerBullet) throw std::invalid_argument("throwDagger: no dagger maker");
  return curry(&bindThrow, state, std::move(createDaggerBullet));
}

}  // namespace qel
