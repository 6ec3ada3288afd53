/*
 * Turns a hit count over a beam's lifetime into a per-second rate, and builds beam animators.
 * createLaser and ColorLaser::create both go through buildLaser. createLaser fills only the
 * damage, hits and size fields of a ColorLaser, so it gets that struct's defaults for colour,
 * segments, hit-stop (0.4) and knock-back (6).
 */
#include "qel/players/lasers.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "qel/core/combinators.h"
#include "qel/players/effects.h"
#include "qel/updaters/attack.h"

namespace qel {

uint32_t laserHitRate(uint32_t hits, float time) {
  // Written as !(time > 0) so that NaN is refused along with zero and negatives.
  if (!(time > 0.0f))
    throw std::invalid_argument("laser: its time must be positive, not " + std::to_string(time));
  const double rate = double(hits) / double(time);
  if (rate >= double(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  // Truncated: 3 hits over 0.25 s gives 12, and 1 hit over 0.3 s gives 3.33, which becomes 3.
  return uint32_t(rate);
}

namespace {

Animator* buildLaser(const ColorLaser& r, Animator* parentArgument, Animator* parent) {
  const uint32_t rate = laserHitRate(r.hits, r.time);
  // parentArgument goes to create, and `parent` supplies the scene. createLaser passes nullptr
  // here and relies on the assignment below, while ColorLaser::create passes its parent both ways.
  Animator* a = Animator::create(*parent->scene, nullptr, parentArgument, "stand",
                                 beamPolyline(r.range, r.radius, r.time, r.segments, r.color),
                                 chargeShotMotion(r.range, r.radius, r.damage), multiAttack(rate),
                                 terminator(SpawnerFactory()));
  a->parent = parent;
  a->attack.freeze = r.freeze;
  a->attack.knockback = r.knock;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit2Effect());
  return a;
}

}  // namespace

Animator* createLaser(Fraction damage, uint32_t hits, float range, float radius, float time,
                      Animator* parent) {
  ColorLaser r;
  r.damage = damage;
  r.hits = hits;
  r.range = range;
  r.radius = radius;
  r.time = time;
  return buildLaser(r, nullptr, parent);
}

Animator* ColorLaser::create(Animator* parent) const { return buildLaser(*this, parent, parent); }

}  // namespace qel
