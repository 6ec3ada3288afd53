// qel.updaters, hit reactions: component structs (adapted by toComponent)
// that turn what the collision rule recorded in collision.result (hit,
// guarded, knocked out) and the push it wrote into velocity into animation
// changes: knock-back, super armour that shrugs off most hits, knock-out,
// and the end of an animator at its first contact. They write the context's
// position like the transitions combinator; the animator applies it after
// its updater. Nothing here allocates after create.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qel/core/animator.h"

namespace qel {

struct KnockbackTransition {
  std::string animation;
  float time = 0.0f;
  Vector3 savedVelocity{0.0f, 0.0f, 0.0f};
  int32_t index = 0;
  double start = 0.0;

  Animator::Updater create(Animator* a, const std::shared_ptr<KnockbackTransition>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Flinches only when the life has dropped armor × count below its maximum
// (compared as unsigned 32-bit numbers, as the table of enemies expects).
struct SuperArmorTransition {
  std::string animation;
  float time = 0.0f;
  int32_t armor = 0;
  int32_t count = 0;
  Vector3 savedVelocity{0.0f, 0.0f, 0.0f};
  int32_t index = 0;
  double start = 0.0;

  Animator::Updater create(Animator* a, const std::shared_ptr<SuperArmorTransition>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

struct KOTransition {
  std::string animation;
  float time = 0.0f;
  Animator::Event handler;  // may be null; called once per knock-out
  int32_t index = 0;
  double start = 0.0;

  Animator::Updater create(Animator* a, const std::shared_ptr<KOTransition>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

struct CollisionTerminator {
  Animator::Updater create(Animator* a, const std::shared_ptr<CollisionTerminator>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

}  // namespace qel
