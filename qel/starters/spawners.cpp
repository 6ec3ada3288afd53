/*
 * Builds the generic starters: pooled spawns, sound plays and actions on the owner. Each public
 * function checks its arguments when the builder calls it and returns a factory that curries them.
 * Binding that factory to an owner runs bindPools or bindAction, which make the per-owner pieces
 * and return the spawner; for owner actions, runAction then calls the curried action at each
 * spawn.
 */
#include "qel/starters/spawners.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/pool.h"
#include "qel/core/soundspawner.h"
#include "qel/core/input.h"
#include "qel/updaters/movement.h"

namespace qel {

using wux::base::curry;

namespace {

struct Makers {
  std::vector<AnimatorMaker> list;
};

// Runs at each binding, so every owner gets fresh pools. Each pool's maker is the stored maker
// curried with this owner, and pack joins the pool spawners in the makers' order.
Spawner bindPools(Makers* makers, Animator* owner) {
  std::vector<Spawner> pools;
  pools.reserve(makers->list.size());
  for (const auto& m : makers->list) pools.push_back(boundPool(*owner, curry(m, owner)));
  return pack(std::span<const Spawner>(pools));
}

// The owner actions that read the cursor need an input to read it from.
Input& inputOf(Animator* owner, const char* starter) {
  // Checked at binding, so the cursor actions below read owner->input without a test at each
  // spawn.
  if (owner->input == nullptr)
    throw std::invalid_argument(std::string(starter) + ": the owner has no input");
  return *owner->input;
}

// The horizontal way from the owner to its cursor and its length.
double towardCursor(Animator* o, Vector3& d) {
  // Only reached for owners that passed inputOf at binding. Example: owner at (1,1,5) and cursor
  // at (4,5,0) give d = (3,4,0) and length 5.
  d = o->input->cursor - o->position;
  d.z = 0.0f;
  return double(d.length());
}

// What an owner action was given when its starter was called.
struct ActionParameters {
  float speed = 0.0f;
  Vector3* target = nullptr;
};
using Action = Animator* (*)(ActionParameters, Animator*);

Animator* terminateOwner(ActionParameters, Animator* o) {
  o->terminate();
  return o;
}

Animator* faceCursor(ActionParameters, Animator* o) {
  Vector3 d;
  double l = towardCursor(o, d);
  // Below 0.1 the direction is too short to normalise; a length of 5 gives the unit way (0.6, 0.8,
  // 0).
  if (!(l >= 0.1)) return o;  // also NaN
  o->orientation.lookat(d * float(1.0 / l));
  return o;
}

// The target was checked non-null at build time; it is written at every spawn, so it must outlive
// every binding.
Animator* copyCursor(ActionParameters p, Animator* o) {
  *p.target = o->input->cursor;
  return o;
}

Animator* impulse(ActionParameters p, Animator* o) {
  o->velocity = o->orientation.front * p.speed;
  return o;
}

Animator* lunge(ActionParameters p, Animator* o) {
  Vector3 d;
  double l = towardCursor(o, d);
  if (!(l >= 0.1)) return o;
  // d.z was set to 0 by towardCursor, so the velocity below has no vertical part.
  d = Vector3(float(d.x / l), float(d.y / l), float(d.z / l));
  o->orientation.lookat(d);
  double k = double(p.speed) * distance2velocity(l);  // none up to 1 unit, full from 1.5
  o->velocity = Vector3(float(d.x * k), float(d.y * k), float(d.z * k));
  return o;
}

// The pose is ignored: the action is the owner's.
Animator* runAction(Action action, ActionParameters p, Animator* o, Animator::Starter*) {
  return action(p, o);
}

Spawner bindAction(const char* name, bool needsInput, Action action, ActionParameters p,
                   Animator* owner) {
  // The result is dropped: the call only throws, naming the starter, when the owner has no input.
  if (needsInput) inputOf(owner, name);
  return curry(&runAction, action, p, owner);
}

SpawnerFactory ownerAction(const char* name, bool needsInput, Action action,
                           ActionParameters p = {}) {
  return curry(&bindAction, name, needsInput, action, p);
}

}  // namespace

SpawnerFactory startFromPool(std::span<const AnimatorMaker> makers) {
  if (makers.empty()) throw std::invalid_argument("startFromPool: no animator maker");
  for (const auto& m : makers)
    if (!m) throw std::invalid_argument("startFromPool: an animator maker is null");
  // The makers are copied because the span may point into an initializer list that ends with the
  // call.
  auto kept = wux::base::createStruct<Makers>(
      [&](Makers* m) { m->list.assign(makers.begin(), makers.end()); });
  return curry(&bindPools, kept);
}

SpawnerFactory play(wux::audio::Sound sound) {
  // The sound is moved into one shared object made here, so every owner bound to this factory
  // plays that same object.
  return pass(soundSpawner(std::make_shared<wux::audio::Sound>(std::move(sound))));
}

SpawnerFactory terminateMe() { return ownerAction("terminateMe", false, &terminateOwner); }
SpawnerFactory lookatCursor() { return ownerAction("lookatCursor", true, &faceCursor); }
SpawnerFactory copyCursorPosition(Vector3* target) {
  if (target == nullptr) throw std::invalid_argument("copyCursorPosition: the target is null");
  return ownerAction("copyCursorPosition", true, &copyCursor, {0.0f, target});
}
SpawnerFactory addFrontImpulse(float speed) {
  return ownerAction("addFrontImpulse", false, &impulse, {speed, nullptr});
}
SpawnerFactory addBackImpulse(float speed) {
  return ownerAction("addBackImpulse", false, &impulse, {-speed, nullptr});
}
SpawnerFactory addStrikeImpulse(float speed) {
  return ownerAction("addStrikeImpulse", true, &lunge, {speed, nullptr});
}

}  // namespace qel
