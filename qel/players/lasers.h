// qel.players lasers: straight beams that start at their animator, point
// along its facing, are drawn as textured ribbons and hurt everything along
// them several times while they last. createLaser has the fixed look and
// impact of the doll and enemy lasers; a ColorLaser record carries its own
// texture, ribbon count, hit-stop and knock-back. Users spawn them through
// pools at the firing pose; a laser follows nothing and ends with "stand".
#pragma once

#include <cstdint>
#include <limits>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "qel/renderers/beam.h"

namespace qel {

// Hits per second that give `hits` hits over a beam of `time` seconds,
// truncated and saturated to the uint32 range. A time that is not positive
// (or a rate that is not a number) is refused with std::invalid_argument:
// such a laser could not be built.
uint32_t laserHitRate(uint32_t hits, float time);

// A laser of range and radius living time seconds, hitting a target up to
// hits times, with damage × the parent's attack per hit; the parent is set
// after building.
Animator* createLaser(Fraction damage, uint32_t hits, float range, float radius, float time,
                      Animator* parent);

struct ColorLaser {
  BeamColor color = BeamColor::line;
  Fraction damage;
  float range = std::numeric_limits<float>::quiet_NaN();
  float radius = std::numeric_limits<float>::quiet_NaN();
  float time = 0.25f;
  uint32_t hits = 1;
  uint32_t segments = 1;
  float freeze = 0.4f;
  float knock = 6.0f;

  // The laser of this record, built with the parent.
  Animator* create(Animator* parent) const;
};

}  // namespace qel
