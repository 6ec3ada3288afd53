// qel.players explosions: one parameter record describes a large blast, a
// central flash that starts its fire and its damaging ring on the owner's
// clock, the fire starting a smoke cloud in the large layout. Users keep a
// static record and build the whole group with create; the returned flash
// is started (pooled) at the blast point and replays the group at every
// start. The record is read at build time only; each part ends by itself.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "wux/video/color.h"

namespace qel {

struct ExplosionSource {
  // The group the flash takes when the explosion hurts its owner's side too.
  static constexpr uint16_t ATTACK_ALL_GROUP = 0x20;

  float size = 4.0f;
  wux::video::Color smokeStart{128, 128, 128, 255};
  wux::video::Color smokeEnd{255, 255, 255, 255};
  wux::video::Color fireStart{255, 0, 0, 255};
  wux::video::Color fireEnd{255, 160, 64, 255};
  wux::video::Color ringStart{255, 255, 255, 255};
  wux::video::Color ringEnd{255, 255, 0, 255};
  wux::video::Color shineStart{255, 255, 0, 255};
  wux::video::Color shineEnd{255, 255, 192, 255};
  Fraction damage;
  uint32_t hits = 1;
  bool attacksAll = false;
  bool large = true;

  // The flash of a new explosion owned by parent (its sound linked).
  Animator* create(Animator* parent) const;

  Animator* createShine(Animator* parent) const;
  Animator* createFire(Animator* parent) const;
  Animator* createRing(Animator* parent) const;
  Animator* createSmoke(Animator* parent) const;
};

}  // namespace qel
